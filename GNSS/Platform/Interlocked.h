#pragma once
// Interlocked operations on plain 32-bit words, also on words inside memory shared between processes.
// Each is one atomic read-modify-write with full ordering; sums wrap around, signed words too.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace plat {

template <class T>
concept InterlockedWord = std::is_integral_v<T> && sizeof(T) == 4;

// The new value.
template <InterlockedWord T>
T InterlockedIncrement(T* word)
{
    return static_cast<T>(static_cast<uint32_t>(std::atomic_ref<T>(*word).fetch_add(1)) + 1u);
}

// The new value.
template <InterlockedWord T>
T InterlockedDecrement(T* word)
{
    return static_cast<T>(static_cast<uint32_t>(std::atomic_ref<T>(*word).fetch_sub(1)) - 1u);
}

// The old value.
template <InterlockedWord T>
T InterlockedExchangeAdd(T* word, T value)
{
    return std::atomic_ref<T>(*word).fetch_add(value);
}

// The old value.
template <InterlockedWord T>
T InterlockedExchange(T* word, T value)
{
    return std::atomic_ref<T>(*word).exchange(value);
}

// Stores `exchange` when the word equals `comparand`; returns the old value either way.
template <InterlockedWord T>
T InterlockedCompareExchange(T* word, T exchange, T comparand)
{
    std::atomic_ref<T>(*word).compare_exchange_strong(comparand, exchange);
    return comparand;
}

} // namespace plat
