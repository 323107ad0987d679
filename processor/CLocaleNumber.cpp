#include "CLocaleNumber.h"

#include <cstdlib>
#include <locale.h>

#if defined (_WIN32)

// MinGW's C runtime has no strtod_l or locale_t; the runtime's own locale
// objects serve.
double strtodInCLocale (const char* text) noexcept
{
    static const _locale_t cLocale = _create_locale (LC_ALL, "C");
    return _strtod_l (text, nullptr, cLocale);
}

#else

double strtodInCLocale (const char* text) noexcept
{
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
    return strtod_l (text, nullptr, cLocale);
}

#endif
