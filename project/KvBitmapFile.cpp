/*
 * Loads a picture in three steps: it measures the file, checks the headers against that length,
 * then reads the rows one at a time and drops their padding. The pixels gather in a local buffer
 * that moves into the caller's bitmap only after the last row has been read.
 */
#include "project/KvBitmapFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "geometry/ByteOrder.h"
#include "platform/FileIo.h"

namespace {

// The file header (14 bytes) and the information header of the classic form (40 bytes).
constexpr std::size_t kHeadersBytes = 54;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::uint32_t kUncompressed = 0;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Layout {
    int width = 0;
    int height = 0;
    std::uint32_t dataOffset = 0;
    std::uint64_t rowBytes = 0;
};

// The layout the headers describe, when it is one this reader takes and fits in the file.
bool ReadLayout(const std::uint8_t* head, std::uint64_t fileBytes, Layout& layout) {
    if (head[0] != 'B' || head[1] != 'M') return false;
    const auto dataOffset = vq::GetLe<std::uint32_t>(head + 10);
    const auto infoBytes = vq::GetLe<std::uint32_t>(head + 14);
    const auto width = vq::GetLe<std::int32_t>(head + 18);
    const auto height = vq::GetLe<std::int32_t>(head + 22);
    const auto bits = static_cast<std::uint16_t>(head[28] | head[29] << 8);
    const auto compression = vq::GetLe<std::uint32_t>(head + 30);
    if (infoBytes < kInfoHeaderBytes || bits != kBitsPerPixel || compression != kUncompressed) {
        return false;
    }
    // A negative height, which the BMP format uses for rows stored top first, is refused here too,
    // so the rows that are read always run bottom first.
    if (width < 1 || height < 1 || width > KvBitmap::kMaxSide || height > KvBitmap::kMaxSide) {
        return false;
    }
    // Rows are stored padded to a multiple of four bytes: a width of 3 has 9 pixel bytes and gives
    // (9 + 3) / 4 * 4 = 12.
    const std::uint64_t rowBytes = (std::uint64_t{3} * width + 3) / 4 * 4;
    // The offset is compared with the file length first, because the unsigned subtraction after it
    // would wrap round for an offset beyond the end.
    if (dataOffset < kHeadersBytes || dataOffset > fileBytes ||
        rowBytes * height > fileBytes - dataOffset) {
        return false;
    }
    layout = {width, height, dataOffset, rowBytes};
    return true;
}

}  // namespace

KvBitmapRead ReadBitmap24(const std::string& path, KvBitmap& bitmap) {
    std::unique_ptr<std::FILE, FileCloser> file(vq::OpenForReading(path));
    if (!file) return KvBitmapRead::kCannotOpen;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return KvBitmapRead::kRefused;
    const long size = std::ftell(file.get());
    std::uint8_t head[kHeadersBytes];
    Layout layout;
    // The order matters: ReadLayout may look at the header bytes only once all 54 have been read.
    // A failed ftell gives -1 and is refused by the size test.
    if (size < static_cast<long>(kHeadersBytes) || std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fread(head, 1, sizeof head, file.get()) != sizeof head ||
        !ReadLayout(head, static_cast<std::uint64_t>(size), layout) ||
        std::fseek(file.get(), static_cast<long>(layout.dataOffset), SEEK_SET) != 0) {
        return KvBitmapRead::kRefused;
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.width) * 3;
    std::vector<std::uint8_t> pixels(pixelBytes * layout.height);
    std::vector<std::uint8_t> row(layout.rowBytes);
    for (int r = 0; r < layout.height; ++r) {
        if (std::fread(row.data(), 1, row.size(), file.get()) != row.size()) {
            return KvBitmapRead::kRefused;
        }
        // Copies the pixel bytes alone, so rows lie in `pixels` without gaps, as Rgb expects.
        std::memcpy(pixels.data() + pixelBytes * r, row.data(), pixelBytes);
    }
    bitmap.width = layout.width;
    bitmap.height = layout.height;
    bitmap.pixels = std::move(pixels);
    return KvBitmapRead::kRead;
}
