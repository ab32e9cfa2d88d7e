#pragma once

#include <core/Error.h>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace core {

// The error side of an Expected, wrapped so that a value and an error of the same type stay apart.
template <typename E> class Unexpected {
public:
    explicit Unexpected(E error) : m_error(std::move(error)) {}

    const E& error() const& { return m_error; }
    E&& error() && { return std::move(m_error); }

private:
    E m_error;
};

template <typename E> Unexpected(E) -> Unexpected<E>;

// The usual failure: a core::Error with its code and message.
inline Unexpected<Error> failure(std::string code, std::string message) {
    return Unexpected<Error>(Error{std::move(code), std::move(message)});
}

namespace detail {

template <typename U> inline constexpr bool isUnexpected = false;
template <typename G> inline constexpr bool isUnexpected<Unexpected<G>> = true;

// What may become the value of an Expected: anything the value type is made from, except the Expected
// itself and an error.
template <typename U, typename T, typename Self>
concept ValueArgument = std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Self> &&
                        !isUnexpected<std::remove_cvref_t<U>>;

} // namespace detail

// The result of an operation whose failure has a reason: a value, or an error saying why there is none.
// (std::optional stays for "absent", where nothing went wrong.) Reading the value of an error, or the
// error of a value, is a programming fault and terminates.
template <typename T, typename E = Error> class Expected {
public:
    template <typename U = T>
    requires detail::ValueArgument<U, T, Expected> Expected(U&& value)
        : m_storage(std::in_place_index<0>, std::forward<U>(value)) {}
    template <typename G>
    Expected(Unexpected<G> error) : m_storage(std::in_place_index<1>, E(std::move(error).error())) {}

    bool hasValue() const { return m_storage.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & {
        expect(0);
        return *std::get_if<0>(&m_storage);
    }
    const T& value() const& {
        expect(0);
        return *std::get_if<0>(&m_storage);
    }
    T&& value() && {
        expect(0);
        return std::move(*std::get_if<0>(&m_storage));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& {
        expect(1);
        return *std::get_if<1>(&m_storage);
    }
    E&& error() && {
        expect(1);
        return std::move(*std::get_if<1>(&m_storage));
    }

    template <typename U> T valueOr(U&& fallback) const& {
        return hasValue() ? value() : static_cast<T>(std::forward<U>(fallback));
    }
    template <typename U> T valueOr(U&& fallback) && {
        return hasValue() ? std::move(*this).value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    void expect(std::size_t index) const {
        if (m_storage.index() != index)
            std::terminate();
    }

    std::variant<T, E> m_storage;
};

// An operation with no value to give back: success, or an error.
template <typename E> class Expected<void, E> {
public:
    Expected() = default;
    template <typename G> Expected(Unexpected<G> error) : m_error(std::move(error).error()), m_failed(true) {}

    bool hasValue() const { return !m_failed; }
    explicit operator bool() const { return hasValue(); }

    const E& error() const& {
        if (!m_failed)
            std::terminate();
        return m_error;
    }

private:
    E m_error{};
    bool m_failed{false};
};

} // namespace core
