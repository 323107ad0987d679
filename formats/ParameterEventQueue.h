#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Parameter gestures and values made in the editor, on their way to the host.
// One thread pushes (the message thread), one thread pops (whichever thread is
// inside process or flush); neither side locks or allocates.
class ParameterEventQueue
{
public:
    enum class Type : uint8_t { gestureBegin, value, gestureEnd };

    struct Event
    {
        Type type = Type::value;
        int parameterIndex = 0;
        float normalisedValue = 0.0f;
    };

    // False when the queue is full; the event is dropped.
    bool push (const Event& event) noexcept
    {
        const auto write = writePosition.load (std::memory_order_relaxed);
        const auto next = (write + 1) % capacity;

        if (next == readPosition.load (std::memory_order_acquire))
            return false;

        events[write] = event;
        writePosition.store (next, std::memory_order_release);
        return true;
    }

    // The oldest event, left in the queue until pop() is called.
    bool peek (Event& event) const noexcept
    {
        const auto read = readPosition.load (std::memory_order_relaxed);

        if (read == writePosition.load (std::memory_order_acquire))
            return false;

        event = events[read];
        return true;
    }

    void pop() noexcept
    {
        const auto read = readPosition.load (std::memory_order_relaxed);

        if (read != writePosition.load (std::memory_order_acquire))
            readPosition.store ((read + 1) % capacity, std::memory_order_release);
    }

private:
    static constexpr size_t capacity = 2048;

    std::array<Event, capacity> events {};
    std::atomic<size_t> writePosition { 0 };
    std::atomic<size_t> readPosition { 0 };
};
