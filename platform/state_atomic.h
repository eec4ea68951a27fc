// An atomic that a subsystem's state struct can hold and still be put back whole by one
// assignment (`State = {}`): copying it reads one value and stores it. Each access stays atomic on
// its own; a struct is reset or copied only while no other thread uses it (between runs, in a
// test's SetUp).
#pragma once
#include <atomic>

template <class T> class StateAtomic : public std::atomic<T> {
public:
    constexpr StateAtomic(T value = T{}) noexcept : std::atomic<T>(value) {}
    StateAtomic(const StateAtomic &other) noexcept : std::atomic<T>(other.load()) {}
    StateAtomic &operator=(const StateAtomic &other) noexcept {
        this->store(other.load());
        return *this;
    }
    using std::atomic<T>::operator=;
};
