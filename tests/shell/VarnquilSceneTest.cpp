// The texts that report a failure while the 3-D view is drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <new>
#include <stdexcept>

#include "shell/view/VarnquilScene.h"

namespace {

// Wraps one exception of each kind in an exception_ptr and checks the text DrawingErrorText gives
// for it. Memory and file errors have texts of their own; another standard exception and a thrown
// int share the last one.
TEST(VarnquilScene, DrawingFailuresAreNamedByTheirKind) {
    const struct {
        // Both file exceptions derive from std::runtime_error, so they must be told apart before
        // the general case.
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(std::bad_alloc()), "OpenGL ドライバー ... メモリーエラー"},
        {std::make_exception_ptr(std::ios_base::failure("read")),
         "OpenGL ドライバー ... ファイルエラー"},
        {std::make_exception_ptr(std::filesystem::filesystem_error(
             "open", std::make_error_code(std::errc::no_such_file_or_directory))),
         "OpenGL ドライバー ... ファイルエラー"},
        {std::make_exception_ptr(std::runtime_error("driver")),
         "OpenGL ドライバー ... その他のエラー"},
        {std::make_exception_ptr(42), "OpenGL ドライバー ... その他のエラー"},
    };
    for (const auto& c : cases) EXPECT_EQ(DrawingErrorText(c.error), c.text);
}

}  // namespace
