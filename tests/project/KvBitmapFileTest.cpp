/*
 * Checks a reader of 24-bit BMP files against pictures built in memory and written to a temporary
 * folder. The pixel colours encode their own row and column, so a swapped or shifted pixel shows
 * up as a wrong value. For the refusals, a good picture is damaged in one way per case, and the
 * bitmap read earlier must survive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/FileIo.h"
#include "project/KvBitmapFile.h"
#include "tests/support/BitmapFiles.h"
#include "tests/support/TempFolder.h"

namespace {

using vqtest::PutLe32;

// A 24-bit picture of width x height whose pixel (row, column) is (row, column, 7) as red,
// green, blue.
std::string Picture(int width, int height) {
    return vqtest::Bitmap24(width, height, [](int row, int column) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(row),
                                           static_cast<std::uint8_t>(column), 7};
    });
}

TEST(BitmapFile, ReadsAPaddedPictureBottomRowFirst) {
    vqtest::TempFolder folder;
    // Three pixels take 9 bytes and BMP rows are padded to a multiple of 4, so a row fills 12; a
    // reader that ignored the 3 padding bytes would go wrong from the second stored row on.
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("p.bmp"), Picture(3, 2)));
    KvBitmap bitmap;
    ASSERT_EQ(ReadBitmap24(folder.File("p.bmp"), bitmap), KvBitmapRead::kRead);
    EXPECT_EQ(bitmap.width, 3);
    EXPECT_EQ(bitmap.height, 2);
    EXPECT_EQ(bitmap.Rgb(1, 2), (std::array<std::uint8_t, 3>{1, 2, 7}));
    EXPECT_EQ(bitmap.Rgb(0, 0), (std::array<std::uint8_t, 3>{0, 0, 7}));
}

TEST(BitmapFile, RefusesWhatItCannotShowAndKeepsThePictureItHad) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
    };
    // The offsets are those of the BMP headers: 10 data offset, 14 header size, 18 width, 22
    // height, 28 bits per pixel, 30 compression. A height of 3 asks for 36 bytes of rows where the
    // picture has 24.
    const Case cases[] = {
        {"not a BMP", [](std::string& b) { b[0] = 'X'; }},
        {"8 bits per pixel", [](std::string& b) { b[28] = 8; }},
        {"32 bits per pixel", [](std::string& b) { b[28] = 32; }},
        {"run-length compressed", [](std::string& b) { PutLe32(b, 30, 1); }},
        {"zero width", [](std::string& b) { PutLe32(b, 18, 0); }},
        {"negative width", [](std::string& b) { PutLe32(b, 18, static_cast<std::uint32_t>(-3)); }},
        {"top-down rows", [](std::string& b) { PutLe32(b, 22, static_cast<std::uint32_t>(-2)); }},
        {"huge height", [](std::string& b) { PutLe32(b, 22, 0x7fffffff); }},
        {"rows past the end", [](std::string& b) { PutLe32(b, 22, 3); }},
        {"data offset inside the headers", [](std::string& b) { PutLe32(b, 10, 20); }},
        {"data offset past the end", [](std::string& b) { PutLe32(b, 10, 0xfffffff0); }},
        {"cut short", [](std::string& b) { b.resize(b.size() - 1); }},
        {"headers only", [](std::string& b) { b.resize(40); }},
        {"core header", [](std::string& b) { PutLe32(b, 14, 12); }},
    };
    vqtest::TempFolder folder;
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("good.bmp"), Picture(3, 2)));
    KvBitmap bitmap;
    ASSERT_EQ(ReadBitmap24(folder.File("good.bmp"), bitmap), KvBitmapRead::kRead);
    for (const Case& c : cases) {
        // Built anew for each case, so the damage does not add up.
        std::string bytes = Picture(3, 2);
        c.spoil(bytes);
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File("bad.bmp"), bytes));
        EXPECT_EQ(ReadBitmap24(folder.File("bad.bmp"), bitmap), KvBitmapRead::kRefused) << c.what;
        EXPECT_EQ(bitmap.width, 3) << c.what;
    }
    EXPECT_EQ(ReadBitmap24(folder.File("none.bmp"), bitmap), KvBitmapRead::kCannotOpen);
}

}  // namespace
