#pragma once

/*  strtod in the "C" locale, whatever locale the host process has set: the
    decimal point is always '.'. The one place where the systems' C
    libraries differ in how they offer that.
*/
double strtodInCLocale (const char* text) noexcept;
