/*
 * Finds the workbook stream inside an .xls compound document and turns its records into cell
 * values. Load copies the stream out, then reads the global records: code page, date system,
 * formats, styles, sheet offsets and shared texts. Find reads a sheet's records at the first
 * request for it, sorts the cells by a row-and-column key and answers by binary search. Cells
 * refer to styles and shared texts by index, so the globals must be in place before a sheet is
 * read. The little-endian readers give 0 past the end and a record walk stops at a cut record, so
 * cut input tends to end as missing values.
 */
#include "sheet/XlsCellValues.h"

#include <algorithm>
#include <cstring>

#include "platform/Encoding.h"
#include "sheet/Utf8Text.h"
#include "sheet/WorkbookError.h"

namespace {

// The casts through unsigned char keep a byte of 0x80 or more from being sign-extended into the
// high half. The bytes 34 12 give 0x1234.
std::uint16_t U16(std::string_view data, std::size_t at) {
    if (at + 2 > data.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      static_cast<unsigned char>(data[at + 1]) << 8);
}

// Each half is checked for itself, so a value with only its first two bytes in range keeps its low
// half and gets 0 for the high one.
std::uint32_t U32(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(U16(data, at)) | static_cast<std::uint32_t>(U16(data, at + 2))
                                                           << 16;
}

// The eight bytes are copied as they lie, which relies on a little-endian host with IEEE doubles;
// memcpy also allows an unaligned offset.
double F64(std::string_view data, std::size_t at) {
    double value = 0;
    if (at + 8 <= data.size()) std::memcpy(&value, data.data() + at, 8);
    return value;
}

std::uint8_t U8(std::string_view data, std::size_t at) {
    return at < data.size() ? static_cast<std::uint8_t>(data[at]) : 0;
}

// ---- the compound document ----

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// The sectors of a compound document and the streams its directory names.
class CompoundFile {
public:
    // Only a view is kept, so the file's bytes must outlive this object. The stream it returns is
    // a copy and does not depend on them.
    explicit CompoundFile(std::string_view file) : file_(file) {}

    // The workbook stream of the root storage: "Workbook" (BIFF8), else "Book" (BIFF5 and
    // BIFF7); empty when there is neither.
    std::string WorkbookStream() {
        // The header takes 512 bytes, and the fixed offsets read from it here and in ReadFat all
        // lie inside them.
        if (file_.size() < 512) return {};
        const std::uint16_t shift = U16(file_, 0x1E);
        miniShift_ = U16(file_, 0x20);
        // Sectors of 512 to 4096 bytes are taken (shifts 9 to 12). The bounds also keep the shifts
        // below from overflowing and sector_ from being zero, by which ReadFat divides.
        if (shift < 9 || shift > 12 || miniShift_ > shift) return {};
        sector_ = std::size_t{1} << shift;
        // The sector table must be filled first, since following the directory's chain already
        // needs it.
        ReadFat();
        const std::string directory = Chain(U32(file_, 0x30), fat_, false);
        std::size_t workbook = directory.size();
        std::size_t book = directory.size();
        for (std::size_t at = 0; at + 128 <= directory.size(); at += 128) {
            // The length counts bytes, and the name field holds at most 64. The loop below also
            // stops at the terminating zero, so it does not matter whether the length includes it.
            const std::size_t nameBytes = std::min<std::size_t>(U16(directory, at + 0x40), 64);
            std::u16string name;
            for (std::size_t i = 0; i + 1 < nameBytes && U16(directory, at + i) != 0; i += 2) {
                name += static_cast<char16_t>(U16(directory, at + i));
            }
            const unsigned type = U8(directory, at + 0x42);
            // The root entry's chain holds the small streams packed together. It is read with the
            // ordinary table, and the mini table along with it, before the workbook entry is
            // opened after the loop.
            if (type == 5 && miniStream_.empty()) {
                miniStream_ = Chain(U32(directory, at + 0x74), fat_, false);
                ReadMiniFat();
            } else if (type == 2 && name == u"Workbook" && workbook == directory.size()) {
                workbook = at;
            } else if (type == 2 && name == u"Book" && book == directory.size()) {
                book = at;
            }
        }
        // The directory's size stands for "not found" in both offsets, so "Workbook" wins wherever
        // it lies in the directory, and without either name the next line returns empty.
        const std::size_t entry = workbook < directory.size() ? workbook : book;
        if (entry >= directory.size()) return {};
        const std::uint64_t size = U32(directory, entry + 0x78);
        // Streams shorter than the header's cutoff live in the mini stream and are chained through
        // the mini table. With a cutoff of 4096, one of 4095 bytes is mini and one of 4096 is not.
        const bool mini = size < U32(file_, 0x38);
        std::string stream = Chain(U32(directory, entry + 0x74), mini ? miniFat_ : fat_, mini);
        // A chain yields whole sectors, so the padding after the stream's end is cut off. A chain
        // that broke off early stays shorter than the recorded size.
        if (stream.size() > size) stream.resize(static_cast<std::size_t>(size));
        return stream;
    }

private:
    // The sector's bytes; empty past the file.
    std::string_view Sector(std::uint32_t n) const {
        // The header fills the first sector-sized slot, hence the plus one: with 512-byte sectors,
        // sector 0 is bytes 512 to 1023. The 64-bit product cannot wrap for a large sector number.
        const std::uint64_t at = (static_cast<std::uint64_t>(n) + 1) * sector_;
        if (at + sector_ > file_.size()) return {};
        return file_.substr(static_cast<std::size_t>(at), sector_);
    }

    // The table's position is the sector number it describes, so its sectors have to be appended
    // in the order in which they are listed.
    void AddFatSector(std::uint32_t n) {
        const std::string_view bytes = Sector(n);
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) fat_.push_back(U32(bytes, i));
    }

    void ReadFat() {
        // The header lists the first 109 table sectors itself, from 0x4C up to its end at byte
        // 512. Unused slots hold marks at or above kEndOfChain and are passed over.
        for (std::size_t i = 0; i < 109; ++i) {
            const std::uint32_t n = U32(file_, 0x4C + i * 4);
            if (n < kEndOfChain) AddFatSector(n);
        }
        std::uint32_t difat = U32(file_, 0x44);
        // The last number of each list sector points to the next one, so a 512-byte sector lists
        // 127 table sectors and not 128.
        const std::size_t perSector = sector_ / 4 - 1;
        // The guard allows no more steps than the file has sectors, so a list that links back to
        // itself still ends.
        for (std::size_t guard = 0; difat < kEndOfChain && guard < file_.size() / sector_;
             ++guard) {
            const std::string_view bytes = Sector(difat);
            if (bytes.empty()) break;
            for (std::size_t i = 0; i < perSector; ++i) {
                const std::uint32_t n = U32(bytes, i * 4);
                if (n < kEndOfChain) AddFatSector(n);
            }
            difat = U32(bytes, perSector * 4);
        }
    }

    void ReadMiniFat() {
        const std::string table = Chain(U32(file_, 0x3C), fat_, false);
        for (std::size_t i = 0; i + 4 <= table.size(); i += 4) miniFat_.push_back(U32(table, i));
    }

    // A chain's bytes, each sector taken at most once.
    std::string Chain(std::uint32_t start, const std::vector<std::uint32_t>& table, bool mini) {
        std::string out;
        // The marks make a chain that loops end at its first repeated sector. An end mark or a bad
        // number falls outside the table and ends it as well; the bytes gathered until then are
        // returned.
        std::vector<bool> seen(table.size(), false);
        const std::size_t size = mini ? std::size_t{1} << miniShift_ : sector_;
        for (std::uint32_t n = start; n < table.size() && !seen[n]; n = table[n]) {
            seen[n] = true;
            if (mini) {
                // Mini sectors are counted from the start of the mini stream, without the header
                // slot that Sector adds. With 64-byte units, number 3 starts at byte 192.
                const std::size_t at = static_cast<std::size_t>(n) * size;
                if (at + size > miniStream_.size()) break;
                out.append(miniStream_, at, size);
            } else {
                const std::string_view bytes = Sector(n);
                if (bytes.empty()) break;
                out.append(bytes);
            }
        }
        return out;
    }

    std::string_view file_;
    std::size_t sector_ = 512;
    std::uint16_t miniShift_ = 6;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::string miniStream_;
};

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The high half gives the upper ten bits and the low half the lower ten. D83D DE00
            // becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment steps over the low half,
            // so it is not read again as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// ---- records ----

enum Record : std::uint16_t {
    // These are the record types acted on here; a record of another type is stepped over by its
    // length.
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// BIFF7 books carry the same version number as BIFF5, so two values cover the three formats.
constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr unsigned kWorksheet = 0;
constexpr unsigned kJapaneseCodePage = 932;

// Calls f(type, data, next) for each record from the offset until the end of the substream;
// next is the offset of the record after it.
template <typename F>
void ForEachRecord(std::string_view stream, std::size_t at, F f) {
    // Four bytes of type and length stand before each body. A record that runs past the stream
    // ends the walk without reaching f, and f ends it by returning false.
    while (at + 4 <= stream.size()) {
        const std::uint16_t type = U16(stream, at);
        const std::size_t length = U16(stream, at + 2);
        if (at + 4 + length > stream.size()) return;
        if (!f(type, stream.substr(at + 4, length), at + 4 + length)) return;
        at += 4 + length;
    }
}

// A record's body and the CONTINUE records after it, read as one run of bytes, except that the
// characters of a text go on after a continuation behind a new flag byte (bit 0: 16-bit).
class ContinuedRecord {
public:
    // The next offset must be that of the record header right after the body, for that is where
    // NextPart looks for a continuation.
    ContinuedRecord(std::string_view stream, std::string_view body, std::size_t next)
        : stream_(stream), part_(body), next_(next) {}

    bool Byte(std::uint8_t& out) {
        if (!Ready()) return false;
        out = static_cast<std::uint8_t>(part_[pos_++]);
        return true;
    }

    // Built from single bytes because a continuation may begin between the two halves; U32 rests
    // on this in the same way.
    bool U16(std::uint16_t& out) {
        std::uint8_t low = 0, high = 0;
        if (!Byte(low) || !Byte(high)) return false;
        out = static_cast<std::uint16_t>(low | high << 8);
        return true;
    }

    bool U32(std::uint32_t& out) {
        std::uint16_t low = 0, high = 0;
        if (!U16(low) || !U16(high)) return false;
        out = low | static_cast<std::uint32_t>(high) << 16;
        return true;
    }

    bool Skip(std::uint64_t n) {
        while (n > 0) {
            if (!Ready()) return false;
            // Each round takes what the current part still holds and lets Ready fetch the next.
            // Skipping 10 bytes with 4 left takes 4 here and 6 from the continuation.
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(n, part_.size() - pos_));
            pos_ += step;
            n -= step;
        }
        return true;
    }

    bool Chars(std::size_t count, bool wide, std::u16string& out) {
        // The count comes from the file, so the memory set aside is held to the size of the part
        // at hand; the string still grows if the text goes on.
        out.reserve(std::min<std::size_t>(count, part_.size()));
        while (count > 0) {
            // Ready is not used here because it would hand over the continuation's flag byte as a
            // character. The width can change at that point: of 5 characters, 3 may come as single
            // bytes and the last 2 as 16-bit ones.
            if (pos_ >= part_.size()) {
                if (!NextPart() || pos_ >= part_.size()) return false;
                wide = (part_[pos_++] & 0x01) != 0;
                continue;
            }
            const std::size_t width = wide ? 2 : 1;
            const std::size_t fit = std::min(count, (part_.size() - pos_) / width);
            if (fit == 0) return false;  // a character cut in two
            for (std::size_t i = 0; i < fit; ++i, pos_ += width) {
                out += wide ? static_cast<char16_t>(::U16(part_, pos_))
                            : static_cast<char16_t>(static_cast<unsigned char>(part_[pos_]));
            }
            count -= fit;
        }
        return true;
    }

private:
    // True when a byte is there to read, in this part or a following one.
    bool Ready() {
        // A loop, since a continuation may have an empty body and the next one must then be tried.
        while (pos_ >= part_.size()) {
            if (!NextPart()) return false;
        }
        return true;
    }

    // Only a CONTINUE record directly after the current part is taken. On failure nothing changes,
    // so the reader stays at the end of its data.
    bool NextPart() {
        if (next_ + 4 > stream_.size() || ::U16(stream_, next_) != kContinue) return false;
        const std::size_t length = ::U16(stream_, next_ + 2);
        if (next_ + 4 + length > stream_.size()) return false;
        part_ = stream_.substr(next_ + 4, length);
        pos_ = 0;
        next_ += 4 + length;
        return true;
    }

    std::string_view stream_;
    std::string_view part_;
    std::size_t pos_ = 0;
    std::size_t next_;
};

// A BIFF8 text: 8- or 16-bit characters after the count and a flag byte, rich-text runs and
// phonetic parts skipped. countBytes is 1 for the short form, 2 for the long. False when the
// records end before it does.
bool ReadBiff8Text(ContinuedRecord& in, int countBytes, std::string& out) {
    std::uint16_t count = 0;
    std::uint8_t shortCount = 0;
    std::uint8_t flags = 0;
    // The fields lie in a fixed order: count, flags, number of formatting runs, size of the
    // phonetic part, characters, runs, phonetic part. The two sizes are present only when their
    // flag bit is set.
    if (countBytes == 1 ? !in.Byte(shortCount) : !in.U16(count)) return false;
    if (countBytes == 1) count = shortCount;
    if (!in.Byte(flags)) return false;
    std::uint16_t runs = 0;
    std::uint32_t phonetic = 0;
    if ((flags & 0x08) && !in.U16(runs)) return false;
    if ((flags & 0x04) && !in.U32(phonetic)) return false;
    std::u16string chars;
    if (!in.Chars(count, (flags & 0x01) != 0, chars)) return false;
    // The text is stored before the tail is skipped, so a caller that ignores the result still
    // gets it when only the tail is cut. The skip puts the reader at the next shared text; two
    // runs take 8 bytes.
    out = Utf8(chars);
    return in.Skip(std::uint64_t{4} * runs) && in.Skip(phonetic);
}

// The same from one record's body at the offset, without continuations; empty when cut short.
std::string Biff8Text(std::string_view data, std::size_t at, int countBytes) {
    if (at > data.size()) return {};
    // With an empty stream NextPart finds no continuation, so reading stays within this one
    // record.
    ContinuedRecord in({}, data.substr(at), 0);
    std::string text;
    ReadBiff8Text(in, countBytes, text);
    return text;
}

// Unpacks a number stored in 32 bits. Bit 1 marks a signed 30-bit integer, otherwise the upper 30
// bits are the top of a double; bit 0 means divided by 100. 0x4D3 is 308 with both bits set, hence
// 3.08, and 0x3FF00000 is 1.0.
double FromRk(std::uint32_t rk) {
    double value = 0;
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
    }
    return rk & 0x01 ? value / 100 : value;
}

const char* ErrorText(unsigned code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        // Codes not listed above also show as #N/A.
        default:
            return "#N/A";
    }
}

// The column must be below kMaxColumns to stay in the low eight bits. Row 2 and column 3 give 515,
// and keys sort by row first and then by column.
std::uint32_t Key(std::uint16_t row, std::uint16_t column) {
    return static_cast<std::uint32_t>(row) << 8 | column;
}

constexpr std::size_t kMaxColumns = 256;

}  // namespace

// Only the end of each text is stored. Adding "ab", an empty text and "cde" gives the ends 2, 2
// and 5, so At(2) returns characters 2 to 4.
std::uint32_t XlsCellValues::Texts::Add(std::string_view text) {
    chars_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(chars_.size()));
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

std::string_view XlsCellValues::Texts::At(std::uint32_t index) const {
    if (index >= ends_.size()) return {};
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    // The view points into chars_, and a later Add may move that buffer, so it should be used or
    // copied before then.
    return std::string_view(chars_).substr(begin, ends_[index] - begin);
}

// Results of an earlier load are not cleared, so an object is meant to load one book.
XlsCellValues::LoadResult XlsCellValues::Load(std::string_view file) {
    stream_ = CompoundFile(file).WorkbookStream();
    // The stream must begin with a BOF record, whose version follows its four header bytes. An
    // empty stream gives 0 here and is turned away below.
    const std::uint16_t version = U16(stream_, 4);
    if (stream_.size() < 8 || U16(stream_, 0) != kBof || (version != kBiff8 && version != kBiff5)) {
        return kNoWorkbook;
    }
    biff8_ = version == kBiff8;
    return ReadGlobals() ? kLoaded : kEncrypted;
}

std::string XlsCellValues::CodePageText(std::string_view bytes) const {
    if (codePage_ == kJapaneseCodePage) return vq::Cp932ToUtf8Lenient(bytes);
    std::string out;
    // Each byte becomes the code point of the same number, so 0xE9 gives U+00E9.
    for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

bool XlsCellValues::ReadGlobals() {
    bool encrypted = false;
    ForEachRecord(stream_, 0, [&](std::uint16_t type, std::string_view data, std::size_t next) {
        if (type == kFilePass) {
            // The records after it are scrambled.
            encrypted = true;
            return false;
        } else if (type == kCodePage) {
            // Must be known before the names and formats of an older book are read, since
            // CodePageText converts them at once with the value set so far.
            codePage_ = U16(data, 0);
        } else if (type == kDateMode) {
            date1904_ = U16(data, 0) == 1;
        } else if (type == kFormat) {
            // After the two-byte id, BIFF8 has a text with a two-byte count; the older books have
            // a one-byte count and then the characters.
            formats_[U16(data, 0)] = biff8_ ? Biff8Text(data, 2, 2)
                                            : CodePageText(data.substr(3).substr(0, U8(data, 2)));
        } else if (type == kXf) {
            // Cells name a style by its position among these records, so each one is kept, even
            // where its format repeats.
            styleFormats_.push_back(U16(data, 2));
        } else if (type == kBoundSheet && data.size() >= 7 && U8(data, 5) == kWorksheet) {
            // Charts and other sheets that are not worksheets were left out by the condition
            // above, so a sheet index counts worksheets alone.
            if (sheets_.size() >= kMaxSheets) {
                throw WorkbookError(WorkbookError::kTooLarge, std::to_string(kMaxSheets) + " 枚");
            }
            Sheet& sheet = sheets_.emplace_back();
            sheet.offset = U32(data, 0);
            sheet.name = biff8_ ? Biff8Text(data, 6, 1)
                                : CodePageText(data.substr(7).substr(0, U8(data, 6)));
        } else if (type == kSst && biff8_) {
            // Passes the offset of the record's own header, reckoned back from the next record,
            // because the table usually runs on into CONTINUE records that only a reader of the
            // whole stream can follow.
            ReadSharedStrings(next - data.size() - 4);
        }
        return type != kEof;
    });
    return !encrypted;
}

// Must run while texts_ is still empty: a cell's index into the shared table is used as it stands
// as an index into texts_.
void XlsCellValues::ReadSharedStrings(std::size_t at) {
    const std::size_t length = U16(stream_, at + 2);
    ContinuedRecord in(stream_, std::string_view(stream_).substr(at + 4, length), at + 4 + length);
    std::uint32_t total = 0;
    std::uint32_t unique = 0;
    // The first number counts the uses in the book and is read only to get past it; the second
    // counts the texts stored.
    if (!in.U32(total) || !in.U32(unique)) return;
    // Each text takes at least three bytes, so the records end the loop long before a hostile
    // count would.
    std::string text;
    for (std::uint32_t i = 0; i < unique && ReadBiff8Text(in, 2, text); ++i) {
        texts_.Add(text);
    }
    // In a table that breaks off, the texts before the break stay usable. The limit keeps a bad
    // index from reaching a text that a cell added later.
    sharedCount_ = texts_.Count();
}

void XlsCellValues::ReadSheet(Sheet& sheet) {
    // Set before the checks, so a sheet whose offset leads to no BOF record is not tried again and
    // simply stays empty.
    sheet.read = true;
    const std::size_t offset = sheet.offset;
    if (offset >= stream_.size() || U16(stream_, offset) != kBof) return;
    std::vector<Cell>& cells = sheet.cells;
    auto add = [&](std::uint16_t row, std::uint16_t column, Cell cell) {
        // A larger column would spill into the row bits of the key and land on another cell.
        if (column >= kMaxColumns) return;
        if (cells.size() >= kMaxSheetRecords) {
            throw WorkbookError(WorkbookError::kTooLarge, sheet.name);
        }
        cell.key = Key(row, column);
        cells.push_back(cell);
    };
    auto text = [&](std::string_view value) { return texts_.Add(value); };
    std::size_t pendingString = 0;  // the formula cell whose text result follows, plus one
    ForEachRecord(
        stream_, offset + 4 + U16(stream_, offset + 2),
        [&](std::uint16_t type, std::string_view data, std::size_t next) {
            // The sheets of a sound book lie one after the other; sheets that share their records
            // would make each reading walk the whole stream again.
            walked_ += 4 + data.size();
            if (walked_ > stream_.size()) throw WorkbookError(WorkbookError::kDamaged, sheet.name);
            // Cell records begin with row, column and style. They are read here for every type,
            // but only the branches for cell records use them.
            const std::uint16_t row = U16(data, 0);
            const std::uint16_t column = U16(data, 2);
            const std::uint16_t style = U16(data, 4);
            if (type == kNumber && data.size() >= 14) {
                add(row, column, {0, 0, F64(data, 6), style, CellValue::kNumber});
            } else if (type == kRk && data.size() >= 10) {
                add(row, column, {0, 0, FromRk(U32(data, 6)), style, CellValue::kNumber});
            } else if (type == kMulRk && data.size() >= 6) {
                // Consecutive cells of one row: after the first column come six bytes per cell,
                // two of style and four of number, then two bytes with the last column. A body of
                // 18 bytes therefore holds (18 - 4 - 2) / 6 = 2 cells.
                for (std::size_t at = 4, c = column; at + 6 + 2 <= data.size() && c < kMaxColumns;
                     at += 6, ++c) {
                    add(row, static_cast<std::uint16_t>(c),
                        {0, 0, FromRk(U32(data, at + 2)), U16(data, at), CellValue::kNumber});
                }
            } else if (type == kBoolErr && data.size() >= 8) {
                // Byte 7 tells an error from a truth value, and byte 6 holds the error code or the
                // truth value. Find turns the code into its text.
                const bool error = data[7] != 0;
                add(row, column,
                    {0, 0,
                     static_cast<double>(error     ? U8(data, 6)
                                         : data[6] ? 1
                                                   : 0),
                     style,
                     static_cast<std::uint8_t>(error ? CellValue::kError : CellValue::kBool)});
            } else if (type == kLabelSst && data.size() >= 10) {
                const std::uint32_t index = U32(data, 6);
                if (index < sharedCount_) add(row, column, {0, index, 0, style, CellValue::kText});
            } else if ((type == kLabel || type == kRString) && data.size() >= 8) {
                const std::string value =
                    biff8_ ? Biff8Text(data, 6, 2)
                           : CodePageText(data.substr(8).substr(0, U16(data, 6)));
                add(row, column, {0, text(value), 0, style, CellValue::kText});
            } else if (type == kFormula && data.size() >= 14) {
                Cell cell{0, 0, 0, style, CellValue::kEmpty};
                // The result takes bytes 6 to 13. With FFFF in the last two it is no number, and
                // byte 6 tells the kind: 0 a text that follows, 1 a truth value, 2 an error, 3 an
                // empty text.
                const bool special = U16(data, 12) == 0xFFFF;
                if (!special) {
                    cell.kind = CellValue::kNumber;
                    cell.number = F64(data, 6);
                } else if (data[6] == 1 || data[6] == 2) {
                    cell.kind = data[6] == 1 ? CellValue::kBool : CellValue::kError;
                    cell.number = data[6] == 1 ? (data[8] ? 1 : 0) : U8(data, 8);
                } else if (data[6] == 3) {
                    cell.kind = CellValue::kText;  // an empty text
                    cell.text = text({});
                }
                // The size is compared because add drops a cell with too large a column; a
                // following text must then not go to the cell before it. When the cell becomes the
                // seventh, pendingString is 7 and the text goes to cells[6].
                const std::size_t before = cells.size();
                add(row, column, cell);
                // A text result follows in a record of its own.
                pendingString = special && data[6] == 0 && cells.size() > before ? cells.size() : 0;
            } else if (type == kString && pendingString > 0) {
                std::string value;
                if (biff8_) {
                    // Given the whole stream and the next offset, since a long formula result may
                    // go on in CONTINUE records.
                    ContinuedRecord in(stream_, data, next);
                    ReadBiff8Text(in, 2, value);
                } else {
                    value = CodePageText(data.substr(2).substr(0, U16(data, 0)));
                }
                Cell& cell = cells[pendingString - 1];
                cell.kind = CellValue::kText;
                cell.text = text(value);
                pendingString = 0;
            }
            return type != kEof;
        });
    // A cell written twice keeps its last record.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.key < b.key; });
    // The stable sort left records with equal keys in file order, so overwriting keeps the later
    // one. Keys 5, 5, 9 shrink to two cells, the first holding the second record for key 5.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (kept > 0 && cells[kept - 1].key == cells[i].key) {
            cells[kept - 1] = cells[i];
        } else {
            cells[kept++] = cells[i];
        }
    }
    cells.resize(kept);
}

bool XlsCellValues::Find(int sheet, int row, int column, CellValue& value, std::string& format) {
    // The limits must be checked before the casts to 16 bits below, which would otherwise wrap row
    // 65537 round to row 1.
    if (sheet < 0 || sheet >= SheetCount() || row < 1 || column < 1 || row > 65536 ||
        column > static_cast<int>(kMaxColumns)) {
        return false;
    }
    Sheet& found = sheets_[static_cast<std::size_t>(sheet)];
    if (!found.read) ReadSheet(found);
    const std::uint32_t key =
        Key(static_cast<std::uint16_t>(row - 1), static_cast<std::uint16_t>(column - 1));
    const auto cell = std::lower_bound(found.cells.begin(), found.cells.end(), key,
                                       [](const Cell& c, std::uint32_t k) { return c.key < k; });
    // A formula whose announced text never came still has the kind kEmpty and counts as an empty
    // cell.
    if (cell == found.cells.end() || cell->key != key || cell->kind == CellValue::kEmpty) {
        return false;
    }
    value = CellValue{};
    value.kind = static_cast<CellValue::Kind>(cell->kind);
    value.number = cell->number;
    if (value.kind == CellValue::kText) value.text = texts_.At(cell->text);
    // The cell keeps only the error's code in its number; the caller gets the text instead, and a
    // number of 0.
    if (value.kind == CellValue::kError) {
        value.text = ErrorText(static_cast<unsigned>(cell->number));
        value.number = 0;
    }
    // Goes from the cell's style to a format id and from there to a code, where the book's own
    // definition comes before the built-in one. An unknown style falls back to id 0.
    const std::uint16_t id = cell->style < styleFormats_.size() ? styleFormats_[cell->style] : 0;
    const auto custom = formats_.find(id);
    format = custom != formats_.end() ? custom->second : BuiltinNumberFormat(id);
    return true;
}
