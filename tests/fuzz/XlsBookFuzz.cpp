#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SheetBookFuzz.h"

// An .xls book: its compound document, workbook stream and cell records.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vqfuzz::QuietContext quiet;
    vqfuzz::ExerciseBook(vqfuzz::WriteInput(data, size, "book.xls"));
    return 0;
}
