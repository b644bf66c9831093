// An atomic that copies as a value: loads the source and stores it. Flags
// shared between threads are grouped into plain structs (the run's stop
// requests, the window procedure's requests, the frame driver's counters),
// and a struct of these copies as a whole, so a snapshot or a reset to the start values
// (`g_X = {}`) is one assignment. A copy is field by field, not one atomic
// step over the struct: only for moments when no other thread writes.
#pragma once
#include <atomic>

template <typename T>
struct AtomicValue : std::atomic<T> {
  constexpr AtomicValue(T value = T()) noexcept : std::atomic<T>(value) {}
  AtomicValue(const AtomicValue& other) noexcept : std::atomic<T>(other.load()) {}
  AtomicValue& operator=(const AtomicValue& other) noexcept {
    this->store(other.load());
    return *this;
  }
  using std::atomic<T>::operator=;
};
