// Internal precondition failures. A violated precondition aborts the current
// call by throwing `AbortError`; the Python binding turns it into its
// internal-error exception and reports the failure on standard error, with
// the source position. The message says in words what failed, with the
// values involved; the texts of the lane layer, the kernels' length checks,
// the lifting length rule and the drivers' entry checks are part of the
// module's behaviour and keep their exact wording.
#pragma once

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorl {

class AbortError : public std::runtime_error {
public:
    AbortError(std::string message, const char* file, int line)
        : std::runtime_error(std::move(message)), file_(file), line_(line) {}
    const char* file() const noexcept { return file_; }
    int line() const noexcept { return line_; }

private:
    const char* file_;
    int line_;
};

namespace detail {

template <class T>
void put(std::ostringstream& os, const T& v) {
    os << v;
}
template <class T>
void put(std::ostringstream& os, const std::vector<T>& v) {
    os << '[';
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (k) os << ", ";
        os << v[k];
    }
    os << ']';
}
inline void put(std::ostringstream& os, std::uint8_t v) { os << unsigned(v); }
inline void put(std::ostringstream& os, std::int8_t v) { os << int(v); }

// Formats `fmt`, replacing each "{}" with the next argument in turn.
inline void format_into(std::ostringstream& os, const char* fmt) { os << fmt; }
template <class A, class... Rest>
void format_into(std::ostringstream& os, const char* fmt, const A& a, const Rest&... rest) {
    for (const char* p = fmt; *p; ++p) {
        if (p[0] == '{' && p[1] == '}') {
            put(os, a);
            format_into(os, p + 2, rest...);
            return;
        }
        os << *p;
    }
}

}  // namespace detail

template <class... A>
std::string format(const char* fmt, const A&... args) {
    std::ostringstream os;
    detail::format_into(os, fmt, args...);
    return os.str();
}

[[noreturn]] inline void abort_call(std::string message, const char* file, int line) {
    throw AbortError(std::move(message), file, line);
}

// "assertion `left == right` failed: <message>\n  left: <l>\n right: <r>"
template <class L, class R>
[[noreturn]] void abort_compare(const char* op, const L& l, const R& r, const std::string& message,
                                const char* file, int line) {
    std::ostringstream os;
    os << "assertion `left " << op << " right` failed";
    if (!message.empty()) os << ": " << message;
    os << "\n  left: ";
    detail::put(os, l);
    os << "\n right: ";
    detail::put(os, r);
    abort_call(os.str(), file, line);
}

}  // namespace vorl

#define VORL_ABORT(...) ::vorl::abort_call(::vorl::format(__VA_ARGS__), __FILE__, __LINE__)
#define VORL_CHECK(cond, ...)               \
    do {                                    \
        if (!(cond)) VORL_ABORT(__VA_ARGS__); \
    } while (0)
#define VORL_ASSERT_EQ(l, r, ...)                                                                 \
    do {                                                                                          \
        const auto& vorl_l_ = (l);                                                                \
        const auto& vorl_r_ = (r);                                                                \
        if (!(vorl_l_ == vorl_r_))                                                                \
            ::vorl::abort_compare("==", vorl_l_, vorl_r_, ::vorl::format("" __VA_ARGS__), __FILE__, \
                                  __LINE__);                                                      \
    } while (0)
#define VORL_ASSERT_NE(l, r, ...)                                                                 \
    do {                                                                                          \
        const auto& vorl_l_ = (l);                                                                \
        const auto& vorl_r_ = (r);                                                                \
        if (!(vorl_l_ != vorl_r_))                                                                \
            ::vorl::abort_compare("!=", vorl_l_, vorl_r_, ::vorl::format("" __VA_ARGS__), __FILE__, \
                                  __LINE__);                                                      \
    } while (0)

namespace vorl {

// A transformed shape whose extent does not fit in 64 bits.
class ShapeOverflow : public std::overflow_error {
public:
    ShapeOverflow() : std::overflow_error("transformed shape does not fit in 64 bits") {}
};

}  // namespace vorl
