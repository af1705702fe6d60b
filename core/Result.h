#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tambrix::core {

/// What went wrong, in words a user can act on: names the file and the reason.
struct Error {
    std::string message;
};

/// A value or the error that kept it from being made. Nothing throws across a layer's edge.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_value(std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_value); }
    const T& value() const& { return std::get<0>(m_value); }
    T&& value() && { return std::get<0>(std::move(m_value)); }
    const Error& error() const { return std::get<1>(m_value); }

private:
    std::variant<T, Error> m_value;
};

/// The value of a successful operation that gives nothing else.
struct Ok {};
using Status = Result<Ok>;

} // namespace tambrix::core
