#pragma once

// The one number scanner and formatter of the suite. Numbers in files are written and read in
// the C locale whatever the user's locale is, with the printf/scanf forms the suite's files
// have always used; exponents of two and of three digits ("1.5e-04", "1.5e-004") both read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace vq {

// printf "%.*f" (fixed, `digits` decimals) and "%.*e" (exponent of at least two digits).
std::string FormatFixed(double value, int digits = 6);
std::string FormatExponent(double value, int digits = 6);

// A line of text built piece by piece in one buffer that it keeps from line to line: the
// writers of long reports put a line's numbers straight into it.
//
//     vq::TextLine line;
//     line.Fixed(time, 3);
//     line.Char(',');
//     line.Int(feed);
//     file.WriteLine(line.View());
//     line.Clear();
class TextLine {
public:
    void Clear() { size_ = 0; }
    // Keeps the first `size` bytes (no more than it holds).
    void Truncate(std::size_t size) { size_ = std::min(size, size_); }
    void Char(char c) {
        *Room(1) = c;
        ++size_;
    }
    void Text(std::string_view text) {
        if (text.empty()) return;
        std::memcpy(Room(text.size()), text.data(), text.size());
        size_ += text.size();
    }
    // Text of `size` bytes whose source may be read for `readable` bytes (at least `size`): a
    // short one goes in one fixed copy, a store rather than a call.
    void TextWithin(const char* data, std::size_t size, std::size_t readable) {
        if (size <= kShortText && readable >= kShortText) {
            std::memcpy(Room(kShortText), data, kShortText);
            size_ += size;
            return;
        }
        Text({data, size});
    }
    // FormatFixed's text.
    void Fixed(double value, int digits);
    // FormatFixed's text of a float's value, the cheaper way when digits <= 8.
    void FixedOfFloat(float value, int digits);
    // The integer in decimal.
    void Int(long long value);
    // FormatFixed's text of thousandths / 1000.0 with 3 to 9 decimals, from the integer alone:
    // that quotient lies so close to a multiple of 0.001 that printf's text is the integer's
    // digits with the point three places from the end and zeros after them.
    void Thousandths(std::int32_t thousandths, int digits);
    std::string_view View() const { return {buffer_.data(), size_}; }

private:
    friend class RepeatedNumber;

    // Room for a sign, 20 digits and the point: a number on the fast route takes no more.
    static constexpr std::size_t kFixedRoom = 24;
    static constexpr std::size_t kShortText = 16;

    // Where `room` more bytes may go.
    char* Room(std::size_t room) {
        if (buffer_.size() - size_ < room) return Grow(room);
        return buffer_.data() + size_;
    }
    char* Grow(std::size_t room);

    std::string buffer_;
    std::size_t size_ = 0;
};

// The text of a number that mostly stays the same from one line to the next (the feeds of a run
// of pieces, the Y of a raster's line): the same value takes the text written last, copied
// instead of formatted again.
//
//     vq::RepeatedNumber feed;
//     feed.Append(line, f, [&] { line.Int(f); });
class RepeatedNumber {
public:
    // `write` appends the text of `value` to the line; the text depends on the value alone.
    template <class Write>
    void Append(TextLine& line, std::int64_t value, Write write) {
        if (size_ > 0 && value == value_) {
            // The whole room in one fixed copy, a store rather than a call; the size says how
            // much of it is the text.
            std::memcpy(line.Room(kRoom), text_, kRoom);
            line.size_ += size_;
            return;
        }
        const std::size_t start = line.size_;
        line.Room(kRoom);
        write();
        // The buffer only grows: the room taken before the text is still there after it.
        const std::size_t size = line.size_ - start;
        size_ = size <= kRoom ? size : 0;
        std::memcpy(text_, line.buffer_.data() + start, kRoom);
        value_ = value;
    }

private:
    static constexpr std::size_t kRoom = TextLine::kFixedRoom;

    char text_[kRoom] = {};
    std::size_t size_ = 0;  // 0: no text kept (none yet, or one longer than the room)
    std::int64_t value_ = 0;
};

// scanf "%d": leading white space, an optional sign and at least one digit; what follows the
// digits is ignored. False (out unchanged) when there is no number or it does not fit an int.
bool ScanInt(std::string_view text, int& out);
// ScanInt that also tells how many characters the number took, leading white space included;
// 0 (out unchanged) when there is none.
std::size_t ScanIntPrefix(std::string_view text, int& out);

// scanf "%lf": leading white space, then a decimal number with optional exponent, "inf" or
// "nan"; what follows is ignored. A magnitude beyond the double range reads as an infinity, one
// below it as zero, as scanf reads them. False (out unchanged) when there is no number.
bool ScanDouble(std::string_view text, double& out);
// ScanDouble that also tells how many characters the number took, leading white space included,
// so that a caller can go on after it as scanf does ("%lf,%lf"). 0 (out unchanged) when there
// is no number.
std::size_t ScanDoublePrefix(std::string_view text, double& out);
// scanf "%f": as ScanDouble, the number rounded once to a float as scanf rounds it (a double
// narrowed afterwards can differ in the last bit).
bool ScanFloat(std::string_view text, float& out);
std::size_t ScanFloatPrefix(std::string_view text, float& out);

// Reads a line's fields one after another as one scanf format reads them ("%d %d %lf %lf",
// "%lf,%lf,%s"): every number after optional white space, literal characters where the format
// has them. The first field that does not read stops the scanner: it and every later call fail.
class NumberScanner {
public:
    explicit NumberScanner(std::string_view text) : rest_(text) {}

    bool Int(int& out);
    bool Double(double& out);
    bool Float(float& out);
    // Fills the values in order; how many were read before the first that did not.
    int Ints(std::span<int> out);
    int Doubles(std::span<double> out);
    // The character itself, at once (no white space skipped before it), as a format's literal.
    bool Literal(char c);
    // "%s": white space skipped, then the characters up to the next white space (empty at the
    // end of the text).
    std::string_view Word();

    bool Stopped() const { return stopped_; }

private:
    bool Take(std::size_t used);

    std::string_view rest_;
    bool stopped_ = false;
};

}  // namespace vq
