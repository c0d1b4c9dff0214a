#pragma once

// Key tables of the records that the key-value files store (the settings, the calculation
// blocks, the work alteration block, the sheet column keys, the tool records). One row per key
// names the member, its default and the owner's own marks; construction, reading and writing go
// through the rows, so a key is listed once.
//
//   constexpr KvKeyRow<Rec> kKeys[] = {{"ALTER-VIEW", &Rec::view, 0}, {"ALTER-TOL", &Rec::tol}};
//   ReadKeyBlock(in, rec, std::span(kKeys));           // after the "SEGMENT ..." line
//   WriteKeyBlock(out, rec, std::span(kKeys), "SEGMENT ALTER");
//
// KvKeyRow is the row of plain ints, doubles and texts. A record with members of its own kinds
// keeps a row type of its own with a `key`, and declares beside it, where the engine finds them,
//   void SetKeyDefault(Owner&, const Row&);
//   bool ReadKeyValue(Owner&, const Row&, std::string_view value);
//   int WriteKeyValue(const Owner&, const Row&, KvTextFile&);

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"

template <class Owner>
struct KvKeyRow {
    using Member = std::variant<int Owner::*, double Owner::*, std::string Owner::*>;

    const char* key;
    Member member;
    double defaultValue = 0;       // ints and doubles start with it
    const char* defaultText = "";  // texts start with it
    unsigned flags = 0;            // marks of the owner's own

    bool Has(unsigned flag) const { return (flags & flag) != 0; }
};

// A value as the files hold it: an int by "%d", a double by "%lf", a text as it stands. The
// member changes only when the value scans; true then. Doubles must be finite as well: no
// length, tolerance, position or colour band of the suite may be "nan" or "inf".
bool ReadKeyText(std::string_view value, int& member);
bool ReadKeyText(std::string_view value, double& member);
bool ReadKeyText(std::string_view value, std::string& member);

// Echoes a line read from a file to the check-mode trace: stamped tag, then the line.
void TraceReadLine(std::string_view tag, std::string_view line);

template <class Owner>
void SetKeyDefault(Owner& owner, const KvKeyRow<Owner>& row) {
    std::visit(
        [&](auto member) {
            auto& m = owner.*member;
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, std::string>) {
                m = row.defaultText;
            } else {
                m = static_cast<T>(row.defaultValue);
            }
        },
        row.member);
}

template <class Owner>
bool ReadKeyValue(Owner& owner, const KvKeyRow<Owner>& row, std::string_view value) {
    return std::visit([&](auto member) { return ReadKeyText(value, owner.*member); }, row.member);
}

// "KEY = value" (or "KEY,value" on a CSV writer) through the file's own writer of the kind; 1
// when written.
inline int WriteKeyText(KvTextFile& out, std::string_view key, int value) {
    return out.WriteInt(key, value);
}
inline int WriteKeyText(KvTextFile& out, std::string_view key, double value) {
    return out.WriteDouble(key, value);
}
inline int WriteKeyText(KvTextFile& out, std::string_view key, const std::string& value) {
    return out.WriteString(key, value);
}

template <class Owner>
int WriteKeyValue(const Owner& owner, const KvKeyRow<Owner>& row, KvTextFile& out) {
    return std::visit([&](auto member) { return WriteKeyText(out, row.key, owner.*member); },
                      row.member);
}

// The row whose key the line begins with ("KEY = "), its value in `value`; null when none.
template <class Row, std::size_t N>
const Row* FindKeyRow(std::span<const Row, N> rows, std::string_view line,
                      std::string_view& value) {
    for (const Row& row : rows) {
        if (auto matched = MatchKey(line, row.key)) {
            value = *matched;
            return &row;
        }
    }
    return nullptr;
}

// The row of exactly that key, or null.
template <class Row, std::size_t N>
const Row* FindKeyNamed(std::span<const Row, N> rows, std::string_view key) {
    for (const Row& row : rows) {
        if (key == row.key) return &row;
    }
    return nullptr;
}

template <class Owner, class Row, std::size_t N>
void SetKeyDefaults(Owner& owner, std::span<const Row, N> rows) {
    for (const Row& row : rows) SetKeyDefault(owner, row);
}

// Reads a block from a reader positioned after its "SEGMENT" line up to "SEGMENT END" or the end
// of the file. Lines of other keys are ignored; a malformed value leaves its member unchanged.
// With a trace tag every line is echoed to the check-mode trace.
template <class Owner, class Row, std::size_t N>
void ReadKeyBlock(KvTextReader& in, Owner& owner, std::span<const Row, N> rows,
                  std::string_view traceTag = {}) {
    std::string line;
    while (in.Next(line)) {
        if (!traceTag.empty()) TraceReadLine(traceTag, line);
        if (IsSegmentEnd(line)) return;
        std::string_view value;
        if (const Row* row = FindKeyRow(rows, line, value)) ReadKeyValue(owner, *row, value);
    }
}

// One line per row, outside any segment; 1 when every line was written.
template <class Owner, class Row, std::size_t N>
int WriteKeyRows(KvTextFile& out, const Owner& owner, std::span<const Row, N> rows) {
    int ok = 1;
    for (const Row& row : rows) ok = WriteKeyValue(owner, row, out) && ok;
    return ok;
}

// The segment line, one line per row, "SEGMENT END"; 1 when every line was written.
template <class Owner, class Row, std::size_t N>
int WriteKeyBlock(KvTextFile& out, const Owner& owner, std::span<const Row, N> rows,
                  std::string_view segmentLine) {
    int ok = out.WriteText(std::string(segmentLine) + "\n");
    ok = WriteKeyRows(out, owner, rows) && ok;
    return out.WriteText("SEGMENT END\n") && ok;
}
