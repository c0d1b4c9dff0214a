#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/FileIo.h"
#include "project/KvBitmapFile.h"
#include "tests/support/TempFolder.h"

namespace {

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// A 24-bit picture of width x height whose pixel (row, column) is (row, column, 7) as red,
// green, blue; rows padded to four bytes, the bottom row first.
std::string Picture(int width, int height) {
    const std::size_t row = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
    std::string bytes(54 + row * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, static_cast<std::uint32_t>(width));
    Put32(bytes, 22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const std::size_t at = 54 + row * r + 3 * c;
            bytes[at] = 7;
            bytes[at + 1] = static_cast<char>(c);
            bytes[at + 2] = static_cast<char>(r);
        }
    }
    return bytes;
}

TEST(BitmapFile, ReadsAPaddedPictureBottomRowFirst) {
    vqtest::TempFolder folder;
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
    const Case cases[] = {
        {"not a BMP", [](std::string& b) { b[0] = 'X'; }},
        {"8 bits per pixel", [](std::string& b) { b[28] = 8; }},
        {"32 bits per pixel", [](std::string& b) { b[28] = 32; }},
        {"run-length compressed", [](std::string& b) { Put32(b, 30, 1); }},
        {"zero width", [](std::string& b) { Put32(b, 18, 0); }},
        {"negative width", [](std::string& b) { Put32(b, 18, static_cast<std::uint32_t>(-3)); }},
        {"top-down rows", [](std::string& b) { Put32(b, 22, static_cast<std::uint32_t>(-2)); }},
        {"huge height", [](std::string& b) { Put32(b, 22, 0x7fffffff); }},
        {"rows past the end", [](std::string& b) { Put32(b, 22, 3); }},
        {"data offset inside the headers", [](std::string& b) { Put32(b, 10, 20); }},
        {"data offset past the end", [](std::string& b) { Put32(b, 10, 0xfffffff0); }},
        {"cut short", [](std::string& b) { b.resize(b.size() - 1); }},
        {"headers only", [](std::string& b) { b.resize(40); }},
        {"core header", [](std::string& b) { Put32(b, 14, 12); }},
    };
    vqtest::TempFolder folder;
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("good.bmp"), Picture(3, 2)));
    KvBitmap bitmap;
    ASSERT_EQ(ReadBitmap24(folder.File("good.bmp"), bitmap), KvBitmapRead::kRead);
    for (const Case& c : cases) {
        std::string bytes = Picture(3, 2);
        c.spoil(bytes);
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File("bad.bmp"), bytes));
        EXPECT_EQ(ReadBitmap24(folder.File("bad.bmp"), bitmap), KvBitmapRead::kRefused) << c.what;
        EXPECT_EQ(bitmap.width, 3) << c.what;
    }
    EXPECT_EQ(ReadBitmap24(folder.File("none.bmp"), bitmap), KvBitmapRead::kCannotOpen);
}

}  // namespace
