#include "Vst3StateTrailer.h"

#include "PluginProcessor.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr char marker[] = "JUCEPrivateData";
constexpr size_t markerBytes = sizeof (marker) - 1;
constexpr size_t sizeFieldBytes = 8;
constexpr size_t zeroFieldBytes = 8;

// The value tree's own markers for the types of a stored value.
enum ValueType : uint8_t { intValue = 1, trueValue = 2, falseValue = 3, doubleValue = 4, int64Value = 6 };

uint64_t readLittleEndian (const unsigned char* bytes, size_t numBytes) noexcept
{
    uint64_t value = 0;

    for (size_t i = numBytes; i > 0; --i)
        value = (value << 8) | bytes[i - 1];

    return value;
}

// The tree's bytes, read front to back; every read checks what is left first.
class PrivateDataReader
{
public:
    PrivateDataReader (const void* data, size_t numBytes) noexcept
        : p (static_cast<const unsigned char*> (data)), end (p + numBytes) {}

    // A zero-terminated name; empty if none ends inside the data.
    bool readName (const char*& name, size_t& length) noexcept
    {
        const auto* zero = static_cast<const unsigned char*> (std::memchr (p, 0, (size_t) (end - p)));

        if (zero == nullptr)
            return false;

        name = reinterpret_cast<const char*> (p);
        length = (size_t) (zero - p);
        p = zero + 1;
        return true;
    }

    // A count as the stream writes it: one byte holding the number of
    // little-endian bytes that follow (at most four) and the sign in its top bit.
    bool readCount (int64_t& count) noexcept
    {
        if (p == end)
            return false;

        const auto sizeByte = *p++;
        const auto numBytes = (size_t) (sizeByte & 0x7f);

        if (numBytes > 4 || (size_t) (end - p) < numBytes)
            return false;

        const auto magnitude = (int64_t) readLittleEndian (p, numBytes);
        p += numBytes;
        count = (sizeByte & 0x80) != 0 ? -magnitude : magnitude;
        return true;
    }

    bool take (size_t numBytes, const unsigned char*& start) noexcept
    {
        if ((size_t) (end - p) < numBytes)
            return false;

        start = p;
        p += numBytes;
        return true;
    }

    size_t remaining() const noexcept { return (size_t) (end - p); }

private:
    const unsigned char* p;
    const unsigned char* end;
};

// A stored value as the framework turns it into a bool; nothing if it is no bool or number.
std::optional<bool> readStoredBool (const unsigned char* value, size_t numBytes) noexcept
{
    if (numBytes == 0)
        return false; // an empty value, which reads as false

    const auto type = value[0];
    const auto* payload = value + 1;
    const auto payloadBytes = numBytes - 1;

    if ((type == trueValue || type == falseValue) && payloadBytes == 0)
        return type == trueValue;

    if (type == intValue && payloadBytes == 4)
        return readLittleEndian (payload, 4) != 0;

    if (type == int64Value && payloadBytes == 8)
        return readLittleEndian (payload, 8) != 0;

    if (type == doubleValue && payloadBytes == 8)
    {
        const auto bits = readLittleEndian (payload, 8);
        double number;
        std::memcpy (&number, &bits, sizeof (number));
        return number != 0.0;
    }

    return {};
}
} // namespace

std::optional<bool> readVst3PrivateBypass (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    PrivateDataReader reader (data, numBytes);

    const char* name = nullptr;
    size_t nameLength = 0;
    int64_t numProperties = 0;

    if (! reader.readName (name, nameLength) || nameLength == 0 || ! reader.readCount (numProperties))
        return {};

    // Every property takes at least three bytes: a name character, its end and a size.
    if (numProperties < 0 || (uint64_t) numProperties > reader.remaining() / 3)
        return {};

    auto bypass = false;

    for (int64_t i = 0; i < numProperties; ++i)
    {
        int64_t valueBytes = 0;
        const unsigned char* value = nullptr;

        if (! reader.readName (name, nameLength) || nameLength == 0
            || ! reader.readCount (valueBytes) || valueBytes < 0
            || ! reader.take ((size_t) valueBytes, value))
            return {};

        if (nameLength == 6 && std::memcmp (name, "Bypass", 6) == 0)
        {
            const auto stored = readStoredBool (value, (size_t) valueBytes);

            if (! stored.has_value())
                return {};

            bypass = *stored;
        }
    }

    return bypass;
}

std::optional<Vst3StateParts> splitVst3State (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);
    Vst3StateParts parts;

    if (numBytes < markerBytes + sizeFieldBytes || std::memcmp (bytes + numBytes - markerBytes, marker, markerBytes) != 0)
    {
        parts.processorBytes = numBytes;
        return parts;
    }

    const auto framingBytes = markerBytes + sizeFieldBytes + zeroFieldBytes;

    if (numBytes < framingBytes)
        return {};

    const auto privateBytes = readLittleEndian (bytes + numBytes - markerBytes - sizeFieldBytes, sizeFieldBytes);

    // The size comes from the block: compared before anything is subtracted from it.
    if (privateBytes > numBytes - framingBytes)
        return {};

    parts.processorBytes = numBytes - framingBytes - (size_t) privateBytes;
    const auto* zeroField = bytes + parts.processorBytes;

    if (parts.processorBytes == 0 || readLittleEndian (zeroField, zeroFieldBytes) != 0)
        return {};

    if (privateBytes > 0)
    {
        parts.bypass = readVst3PrivateBypass (zeroField + zeroFieldBytes, (size_t) privateBytes);

        if (! parts.bypass.has_value())
            return {};
    }

    return parts;
}

bool loadProcessorBlock (juce::AudioProcessor& processor, const void* data, size_t numBytes)
{
    if (numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    if (auto* ours = dynamic_cast<PluginProcessor*> (&processor))
        return ours->loadStateBlock (data, (int) numBytes);

    processor.setStateInformation (data, (int) numBytes);
    return true;
}
