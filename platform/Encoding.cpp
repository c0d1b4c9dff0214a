/*
 * Converts text between CP932 and UTF-8 through iconv, and measures or cuts UTF-8 text by the
 * CP932 bytes it takes. The four conversions hand pure ASCII back unchanged and pass the rest to
 * this thread's converter for that direction, whose Run loop serves strict and lenient callers
 * alike. Measuring and cutting rest on the lenient conversion, so a character CP932 lacks counts
 * as one '?'.
 */
#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace vq {
namespace {

// "CP932", not "SHIFT_JIS": the two map characters such as U+FF5E and U+FF0D differently, and
// Windows machines write CP932.
constexpr const char* kCp932 = "CP932";
constexpr const char* kUtf8 = "UTF-8";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the input; on an invalid sequence either fails or, when lenient, writes '?' and
    // skips what could not be converted (one byte, or one UTF-8 character).
    std::optional<std::string> Run(std::string_view in, bool lenient, bool inputIsUtf8) {
        // The converter is reused and an earlier strict call may have stopped half way, so its
        // state is reset first.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        // Only a first guess: a half-width katakana byte becomes three UTF-8 bytes, so E2BIG below
        // may have to double the buffer.
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t used = 0;
        while (srcLeft > 0) {
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            // Even a failed call moves src and dst past what it converted, so that part is kept.
            used = out.size() - dstLeft;
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (truncated sequence at the end).
            if (!lenient) return std::nullopt;
            size_t skip = inputIsUtf8 ? Utf8SequenceLength(static_cast<unsigned char>(*src)) : 1;
            // For a character cut off at the end, such as E3 81, the length 3 is trimmed to the 2
            // bytes left, giving one '?'.
            if (skip > srcLeft) skip = srcLeft;
            src += skip;
            srcLeft -= skip;
            if (out.size() - used < 1) out.resize(out.size() * 2);
            out[used++] = '?';
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

// One per thread, because a descriptor carries conversion state; it is opened on first use.
Converter& ToUtf8() {
    thread_local Converter c(kUtf8, kCp932);
    return c;
}

Converter& ToCp932() {
    thread_local Converter c(kCp932, kUtf8);
    return c;
}

}  // namespace

// Eight bytes at a time: whole NC files go through it.
bool IsAscii(std::string_view bytes) {
    // Collects the top bits of all bytes and tests them once at the end; empty input counts as
    // ASCII.
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        high |= word;
    }
    for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(bytes[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

std::size_t Utf8SequenceLength(unsigned char c) {
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    return 4;
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
    if (IsAscii(cp932)) return std::string(cp932);
    return ToUtf8().Run(cp932, false, false);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return ToCp932().Run(utf8, false, true);
}

std::string Cp932ToUtf8Lenient(std::string_view cp932) {
    if (IsAscii(cp932)) return std::string(cp932);
    // Run gives nullopt only when not lenient, so there is a value here.
    return *ToUtf8().Run(cp932, true, false);
}

std::string Utf8ToCp932Lenient(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return *ToCp932().Run(utf8, true, true);
}

std::size_t Cp932ByteLength(std::string_view utf8) {
    return Utf8ToCp932Lenient(utf8).size();
}

// Adds up whole characters and stops at the first that does not fit, even if a narrower one
// follows: "あbc" cut to 3 bytes gives "あb" (2 + 1), cut to 1 byte an empty text.
std::string CutToCp932Bytes(std::string_view utf8, std::size_t maxBytes) {
    std::size_t bytes = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(utf8[pos]));
        if (len > utf8.size() - pos) len = utf8.size() - pos;
        std::size_t width = len == 1 ? 1 : Cp932ByteLength(utf8.substr(pos, len));
        if (bytes + width > maxBytes) break;
        bytes += width;
        pos += len;
    }
    return std::string(utf8.substr(0, pos));
}

}  // namespace vq
