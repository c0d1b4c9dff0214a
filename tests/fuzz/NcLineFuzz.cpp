/*
 * Splits the input, decoded leniently from CP932, into NC words under dialects 0 and 1, with an
 * empty word list for each.
 */
#include <string_view>

#include "nc/program/KvNCTokenizer.h"
#include "platform/Encoding.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    const std::string text =
        vq::Cp932ToUtf8Lenient(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int dialect : {0, 1}) {
        KvNCWords words;
        TokenizeLine(words, dialect, text);
    }
    return 0;
}
