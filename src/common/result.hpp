// A value or a small error kind, for operations whose failure the caller
// maps onto its own kinds.
#pragma once

#include <utility>
#include <variant>

namespace orv {

// Marks the error side so that a Result can be built from either side even
// when the two types convert into each other.
template <class E>
struct Err {
    E error;
};
template <class E>
Err(E) -> Err<E>;

// Success of an operation without a result.
struct Done {};

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Err<E> e) : state_(std::in_place_index<1>, std::move(e.error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // std::get throws on the wrong side, so a misuse is loud rather than undefined.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const { return std::get<1>(state_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> state_;
};

}  // namespace orv
