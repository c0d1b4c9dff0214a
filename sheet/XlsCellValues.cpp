#include "sheet/XlsCellValues.h"

#include <cstring>

#include "sheet/Utf8Text.h"

namespace {

std::uint16_t U16(std::string_view data, std::size_t at) {
    if (at + 2 > data.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      static_cast<unsigned char>(data[at + 1]) << 8);
}

std::uint32_t U32(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(U16(data, at)) | static_cast<std::uint32_t>(U16(data, at + 2))
                                                           << 16;
}

double F64(std::string_view data, std::size_t at) {
    double value = 0;
    if (at + 8 <= data.size()) std::memcpy(&value, data.data() + at, 8);
    return value;
}

// ---- the compound document ----

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// The sectors of a compound document and the streams its directory names.
class CompoundFile {
public:
    explicit CompoundFile(std::string_view file) : file_(file) {}

    // The named stream of the root storage; empty when it is not there.
    std::string Stream(std::u16string_view wanted) {
        if (file_.size() < 512) return {};
        const std::uint16_t shift = U16(file_, 0x1E);
        miniShift_ = U16(file_, 0x20);
        if (shift < 9 || shift > 12 || miniShift_ > shift) return {};
        sector_ = std::size_t{1} << shift;
        ReadFat();
        const std::string directory = Chain(U32(file_, 0x30), fat_, false);
        std::string root;
        for (std::size_t at = 0; at + 128 <= directory.size(); at += 128) {
            const std::size_t nameBytes = std::min<std::size_t>(U16(directory, at + 0x40), 64);
            std::u16string name;
            for (std::size_t i = 0; i + 1 < nameBytes && U16(directory, at + i) != 0; i += 2) {
                name += static_cast<char16_t>(U16(directory, at + i));
            }
            const unsigned type = static_cast<unsigned char>(directory[at + 0x42]);
            const std::uint32_t start = U32(directory, at + 0x74);
            const std::uint64_t size = U32(directory, at + 0x78);
            if (type == 5) {
                root = Chain(start, fat_, false);
                miniStream_ = root;
                ReadMiniFat();
            } else if (type == 2 && name == wanted) {
                const bool mini = size < U32(file_, 0x38);
                std::string stream = Chain(start, mini ? miniFat_ : fat_, mini);
                if (stream.size() > size) stream.resize(static_cast<std::size_t>(size));
                return stream;
            }
        }
        return {};
    }

private:
    // The sector's bytes; empty past the file.
    std::string_view Sector(std::uint32_t n) const {
        const std::uint64_t at = (static_cast<std::uint64_t>(n) + 1) * sector_;
        if (at + sector_ > file_.size()) return {};
        return file_.substr(static_cast<std::size_t>(at), sector_);
    }

    void AddFatSector(std::uint32_t n) {
        const std::string_view bytes = Sector(n);
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) fat_.push_back(U32(bytes, i));
    }

    void ReadFat() {
        for (std::size_t i = 0; i < 109; ++i) {
            const std::uint32_t n = U32(file_, 0x4C + i * 4);
            if (n < kEndOfChain) AddFatSector(n);
        }
        std::uint32_t difat = U32(file_, 0x44);
        const std::size_t perSector = sector_ / 4 - 1;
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
        std::vector<bool> seen(table.size(), false);
        const std::size_t size = mini ? std::size_t{1} << miniShift_ : sector_;
        for (std::uint32_t n = start; n < table.size() && !seen[n]; n = table[n]) {
            seen[n] = true;
            if (mini) {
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
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kXf = 0x00E0,
    kNumber = 0x0203,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// Calls f(type, data) for each record from the offset until the end of the substream.
template <typename F>
void ForEachRecord(std::string_view stream, std::size_t at, F f) {
    while (at + 4 <= stream.size()) {
        const std::uint16_t type = U16(stream, at);
        const std::size_t length = U16(stream, at + 2);
        if (at + 4 + length > stream.size()) return;
        if (!f(type, stream.substr(at + 4, length))) return;
        at += 4 + length;
    }
}

// A BIFF8 string: 8- or 16-bit characters after the count and a flag byte (rich text and
// phonetic parts skipped). countBytes is 1 for the short form, 2 for the long.
std::string Unicode(std::string_view data, std::size_t at, int countBytes) {
    const std::size_t count = countBytes == 1
                                  ? static_cast<unsigned char>(at < data.size() ? data[at] : 0)
                                  : U16(data, at);
    at += static_cast<std::size_t>(countBytes);
    if (at >= data.size()) return {};
    const unsigned flags = static_cast<unsigned char>(data[at++]);
    if (flags & 0x08) at += 2;  // rich-text run count
    if (flags & 0x04) at += 4;  // phonetic size
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (flags & 0x01) {
            if (at + 2 > data.size()) break;
            text += static_cast<char16_t>(U16(data, at));
            at += 2;
        } else {
            if (at >= data.size()) break;
            text += static_cast<char16_t>(static_cast<unsigned char>(data[at++]));
        }
    }
    return Utf8(text);
}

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
        default:
            return "#N/A";
    }
}

CellValue Number(double number) {
    CellValue value;
    value.kind = CellValue::kNumber;
    value.number = number;
    return value;
}

std::uint32_t Key(std::uint16_t row, std::uint16_t column) {
    return static_cast<std::uint32_t>(row) << 8 | (column & 0xFF);
}

}  // namespace

bool XlsCellValues::Load(std::string_view file) {
    const std::string stream = CompoundFile(file).Stream(u"Workbook");
    if (stream.size() < 8 || U16(stream, 0) != kBof || U16(stream, 4) != 0x0600) return false;
    ReadGlobals(stream);
    for (const auto& [name, offset] : sheets_) ReadSheet(stream, offset, cells_[name]);
    return true;
}

void XlsCellValues::ReadGlobals(std::string_view stream) {
    ForEachRecord(stream, 0, [&](std::uint16_t type, std::string_view data) {
        if (type == kDateMode) {
            date1904_ = U16(data, 0) == 1;
        } else if (type == kFormat) {
            formats_[U16(data, 0)] = Unicode(data, 2, 2);
        } else if (type == kXf) {
            styleFormats_.push_back(U16(data, 2));
        } else if (type == kBoundSheet && data.size() >= 6) {
            sheets_.emplace_back(Unicode(data, 6, 1), U32(data, 0));
        }
        return type != kEof;
    });
}

void XlsCellValues::ReadSheet(std::string_view stream, std::size_t offset, Cells& cells) const {
    if (offset >= stream.size() || U16(stream, offset) != kBof) return;
    std::uint32_t pendingString = 0;  // the formula cell whose text result follows
    bool stringPending = false;
    ForEachRecord(stream, offset + 4 + U16(stream, offset + 2),
                  [&](std::uint16_t type, std::string_view data) {
                      const std::uint16_t row = U16(data, 0);
                      const std::uint16_t column = U16(data, 2);
                      const std::uint16_t style = U16(data, 4);
                      if (type == kNumber && data.size() >= 14) {
                          cells[Key(row, column)] = {Number(F64(data, 6)), style};
                      } else if (type == kRk && data.size() >= 10) {
                          cells[Key(row, column)] = {Number(FromRk(U32(data, 6))), style};
                      } else if (type == kMulRk && data.size() >= 6) {
                          for (std::size_t at = 4, c = column; at + 6 + 2 <= data.size();
                               at += 6, ++c) {
                              cells[Key(row, static_cast<std::uint16_t>(c))] = {
                                  Number(FromRk(U32(data, at + 2))), U16(data, at)};
                          }
                      } else if (type == kBoolErr && data.size() >= 8) {
                          CellValue value;
                          value.kind = data[7] ? CellValue::kError : CellValue::kBool;
                          value.number = data[6] ? 1 : 0;
                          if (data[7]) value.text = ErrorText(static_cast<unsigned char>(data[6]));
                          cells[Key(row, column)] = {value, style};
                      } else if (type == kFormula && data.size() >= 14) {
                          // A text result follows in a record of its own.
                          CellValue value;
                          stringPending = U16(data, 12) == 0xFFFF && data[6] == 0;
                          pendingString = Key(row, column);
                          if (U16(data, 12) != 0xFFFF) {
                              value = Number(F64(data, 6));
                          } else if (data[6] == 1 || data[6] == 2) {
                              value.kind = data[6] == 1 ? CellValue::kBool : CellValue::kError;
                              value.number = data[8] ? 1 : 0;
                              if (data[6] == 2)
                                  value.text = ErrorText(static_cast<unsigned char>(data[8]));
                          } else if (data[6] == 3) {
                              value.kind = CellValue::kText;  // an empty text
                          }
                          cells[Key(row, column)] = {value, style};
                      } else if (type == kString && stringPending) {
                          CellValue& value = cells[pendingString].value;
                          value.kind = CellValue::kText;
                          value.text = Unicode(data, 0, 2);
                          stringPending = false;
                      }
                      return type != kEof;
                  });
}

bool XlsCellValues::Find(const std::string& sheet, int row, int column, CellValue& value,
                         std::string& format) const {
    const auto found = cells_.find(sheet);
    if (found == cells_.end() || row < 1 || column < 1 || row > 65536 || column > 256) {
        return false;
    }
    const auto cell = found->second.find(
        Key(static_cast<std::uint16_t>(row - 1), static_cast<std::uint16_t>(column - 1)));
    if (cell == found->second.end() || cell->second.value.kind == CellValue::kEmpty) return false;
    value = cell->second.value;
    const std::uint16_t id =
        cell->second.style < styleFormats_.size() ? styleFormats_[cell->second.style] : 0;
    const auto custom = formats_.find(id);
    format = custom != formats_.end() ? custom->second : BuiltinNumberFormat(id);
    return true;
}
