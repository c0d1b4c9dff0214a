#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SheetBookFuzz.h"

// An .xlsx book: its zip archive, relationships, shared strings, styles and sheet parts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vqfuzz::QuietContext quiet;
    vqfuzz::ExerciseBook(vqfuzz::WriteInput(data, size, "book.xlsx"));
    return 0;
}
