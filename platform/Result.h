#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// The error of a failed operation: the text a user is shown, with the system's reason
// (strerror, errorString) where there is one. It converts to a Result of any type, as
// std::unexpected does.
class Failure {
public:
    explicit Failure(QString text)
        : m_text(std::move(text))
    {
    }
    const QString &error() const & { return m_text; }
    QString &&error() && { return std::move(m_text); }

private:
    QString m_text;
};

inline Failure fail(QString text)
{
    return Failure(std::move(text));
}

// What an operation that can fail gives back: its value, or the error text. The interface is
// std::expected<T, QString>'s, which it becomes once every compiler of the build parses
// <expected>. Reaching for the value of a failure, or the error of a success, is a bug.
template <typename T = void>
class [[nodiscard]] Result {
    // Anything a T is made from is a success, as in std::expected; a Failure or Result is not.
    template <typename U>
    using IsOwn =
        std::disjunction<std::is_same<std::remove_cvref_t<U>, Failure>, std::is_same<std::remove_cvref_t<U>, Result>>;
    template <typename U>
    static constexpr bool kMakesValue = std::conjunction_v<std::is_constructible<T, U>, std::negation<IsOwn<U>>>;

public:
    using value_type = T;
    using error_type = QString;

    template <typename U = T, std::enable_if_t<kMakesValue<U>, int> = 0>
    Result(U &&value)
        : m_value(std::in_place, std::forward<U>(value))
    {
    }
    Result(Failure failure)
        : m_error(std::move(failure).error())
    {
    }

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }

    // value() of a failure ends the program, where std::expected throws; * and -> of one are
    // undefined, as there.
    T &value() &
    {
        requireValue();
        return *m_value;
    }
    const T &value() const &
    {
        requireValue();
        return *m_value;
    }
    T &&value() &&
    {
        requireValue();
        return std::move(*m_value);
    }
    T &operator*() & { return checked(); }
    const T &operator*() const & { return checked(); }
    T &&operator*() && { return std::move(checked()); }
    T *operator->() { return &checked(); }
    const T *operator->() const { return &checked(); }

    const QString &error() const
    {
        Q_ASSERT(!has_value());
        return m_error;
    }

private:
    void requireValue() const
    {
        if (!has_value())
            qFatal("platform::Result: value() of a failure: %s", qPrintable(m_error));
    }
    T &checked()
    {
        Q_ASSERT(has_value());
        return *m_value;
    }
    const T &checked() const
    {
        Q_ASSERT(has_value());
        return *m_value;
    }

    std::optional<T> m_value;
    QString m_error;
};

// Success without a value; made by Result<>{}.
template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;
    using error_type = QString;

    Result() = default;
    Result(Failure failure)
        : m_failed(true)
        , m_error(std::move(failure).error())
    {
    }

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    void value() const { Q_ASSERT(has_value()); }
    void operator*() const { Q_ASSERT(has_value()); }

    const QString &error() const
    {
        Q_ASSERT(m_failed);
        return m_error;
    }

private:
    bool m_failed = false;
    QString m_error;
};

} // namespace platform
