#pragma once

// printf-style message texts filled safely. The suite's texts carry C placeholders ("%d",
// "%6.3lf", "[ %s ]", "%X", "%%"); a catalogue file may replace them, so a text is never handed
// to printf as it stands. Each placeholder is parsed, checked against the kind of its argument
// and formatted on its own in the C locale. Widths and precisions of "%s" count CP932 bytes, as
// the columns of the suite's texts always have.

#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// One argument of a message: an integer, a floating-point number or a text (UTF-8). Texts are
// viewed, not copied: the argument lives only for the call it is passed to.
class MsgArg {
public:
    template <std::integral T>
    requires(!std::same_as<T, bool>) MsgArg(T value)
        : value_(static_cast<long long>(value)), wide_(sizeof(T) > 4) {}
    template <std::floating_point T>
    MsgArg(T value) : value_(static_cast<double>(value)) {}
    MsgArg(const char* text) : value_(std::string_view(text)) {}
    MsgArg(std::string_view text) : value_(text) {}
    MsgArg(const std::string& text) : value_(std::string_view(text)) {}

    const std::variant<long long, double, std::string_view>& Value() const { return value_; }
    // An integer of more than 32 bits: "%u", "%x" and "%o" show a negative one in 64 bits, a
    // narrower one in 32 as printf did with an int.
    bool IsWide() const { return wide_; }

private:
    std::variant<long long, double, std::string_view> value_;
    bool wide_ = false;
};

// The text with its placeholders filled by the arguments in order and "%%" made "%". Throws
// std::invalid_argument when the text holds a placeholder that is not supported (such as "%n",
// "%p", "%c", a "*" width, a width or precision over 999, a lone "%") or when the arguments do
// not fit the placeholders in number and kind. Supported: flags "-+ #0", width, precision, the
// length letters h hh l ll L j z t (ignored; the argument's own type counts) and the
// conversions d i u o x X (integer), f F e E g G a A (floating point) and s (text).
std::string FormatText(std::string_view format, std::span<const MsgArg> args);
inline std::string FormatText(std::string_view format, std::initializer_list<MsgArg> args) {
    return FormatText(format, std::span<const MsgArg>(args.begin(), args.size()));
}

// True when both texts parse and their placeholders take the same kinds of argument in the same
// order (widths, precisions and flags may differ).
bool SamePlaceholders(std::string_view text, std::string_view reference);
