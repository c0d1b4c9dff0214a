#pragma once

// The cells of one sheet part of an .xlsx book, read as a stream: the part is parsed only as
// far as the rows asked for. Rows passed over on the way are not kept, and rows kept are dropped
// once they take more memory than a budget; asking for such a row parses the part again from
// its start. Rows must come in ascending
// order, as every office program writes them; a sheet whose rows go back is damaged.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class XlsxArchive;

// A cell as the part stores it, before its shared string or number format is looked up.
struct StoredCell {
    enum Type : std::uint8_t { kNumber, kShared, kString, kInline, kBool, kError, kDate };
    Type type = kNumber;
    bool formula = false;
    bool hasValue = false;  // a <v> or inline text was there, even an empty one
    std::uint32_t style = 0;
    std::string value;

    // A formula whose result the book does not hold (books written by scripts store none).
    bool LacksResult() const {
        return formula && (!hasValue || (value.empty() && type != kString));
    }
};

class XlsxSheetReader {
public:
    // Rows passed over are kept while they take less than this.
    static constexpr std::size_t kKeptBytes = 32u << 20;
    // The longest cell text taken: an office program stores at most 32767 characters.
    static constexpr std::size_t kMaxCellTextBytes = 32767 * 4;

    XlsxSheetReader(const XlsxArchive& archive, std::string part);
    ~XlsxSheetReader();

    // The cell, or null when the sheet has none there. Throws WorkbookError when the part is
    // broken or past a limit.
    const StoredCell* Find(int row, int column);

    struct Pass;

private:
    void Restart();

    const XlsxArchive& archive_;
    std::string part_;
    std::unique_ptr<Pass> pass_;
};
