/*
 * Evaluates the input as a calculator expression, decoded leniently from CP932 first so that
 * malformed bytes still reach the parser; the result is ignored.
 */
#include <string_view>

#include "foundation/KvCalcExpr.h"
#include "platform/Encoding.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    const std::string text =
        vq::Cp932ToUtf8Lenient(std::string_view(reinterpret_cast<const char*>(data), size));
    KvCalcExpr expr(10, 1, 30, 0.5, 2);
    double value = 0;
    expr.Evaluate(text, value, true);
    return 0;
}
