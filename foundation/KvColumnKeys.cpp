/*
 * Fills the column settings from one key table, which serves both the defaults and the reading.
 * The constructor sets the members from the rows, then ReadLine takes the block line by line,
 * finds the row for each line and stores the value in that row's member. A later line with the
 * same key replaces the earlier value.
 */
#include "foundation/KvColumnKeys.h"

#include "foundation/KvParam.h"

namespace {

using K = KvColumnKeys;
// Steers a row's value through ParseColumnName in ReadLine; a new cell key without this mark would
// go to ReadKeyValue like an ordinary int.
constexpr unsigned kCell = K::kCell;

// clang-format off
constexpr KvKeyRow<K> kColumnKeyRows[] = {
    {"CSV-TAPER-ANG",      &K::csvTaperAng,     -1, "", kCell},
    {"CSV-TAPER-DIAM",     &K::csvTaperDiam,    -1, "", kCell},
    {"CSV-SHANK-ANG",      &K::csvShankAng,     -1, "", kCell},
    {"CSV-SHANK-DIAM",     &K::csvShankDiam,    -1, "", kCell},
    {"CSV-TAPER-NOSE-LEN", &K::csvTaperNoseLen, -1, "", kCell},
    {"CSV-TOOL-OFFSET",    &K::csvToolOffset,   -1, "", kCell},
    {"CSV-NC-FOLDER",      &K::csvNcFolder,     -1, "", kCell},
    {"CSV-NC-EXT",         &K::csvNcExt},
    {"CSV-TOOL-EDGE-LEN",  &K::csvToolEdgeLen,  -1, "", kCell},
    {"CSV-TOOL-USE-LEN",   &K::csvToolUseLen,   -1, "", kCell},
    {"CSV-TOOL-ORIG-LEN",  &K::csvToolOrigLen,  -1, "", kCell},
    {"CSV-SHANK-LEN",      &K::csvShankLen,     -1, "", kCell},
    {"CSV-SHANK-START",    &K::csvShankStart,   -1, "", kCell},
    {"CSV-SHANK-TDIAM",    &K::csvShankTdiam,   -1, "", kCell},
    {"CSV-HOLDER-NAME",    &K::csvHolderName,   -1, "", kCell},
    {"CSV-HOLDER-DATA",    &K::csvHolderData,   -1, "", kCell},
    {"CSV-HOLDER-DATA2",   &K::csvHolderData2,  -1, "", kCell},
    {"CSV-HOLDER-COUNT",   &K::csvHolderCount,  -1},
    {"CSV-TOOL-ANGLE1",    &K::csvToolAngle1,   -1, "", kCell},
    {"CSV-TOOL-ANGLE2",    &K::csvToolAngle2,   -1, "", kCell},
    {"CSV-QUIL-NAME",      &K::csvQuilName},
    {"CSV-EXT-HOLDER",     &K::csvExtHolder},
    {"CSV-TOTAL-TIME",     &K::csvTotalTime,    -1, "", kCell},
    {"CSV-SAVE-CELL",      &K::csvSaveCell,     -1, "", kCell},
    {"CSV-TOOL-MINLEN",    &K::csvToolMinlen},
    {"CSV-TOOL-MINEDGE",   &K::csvToolMinedge},
    {"DATA-CSV",           &K::dataCsv},
};
// clang-format on

}  // namespace

KvColumnKeys::KvColumnKeys() {
    // The int and double members have no initialisers of their own, so a member without a table
    // row would start with an indeterminate value.
    SetKeyDefaults(*this, std::span(kColumnKeyRows));
}

std::span<const KvKeyRow<KvColumnKeys>> KvColumnKeys::Keys() {
    return kColumnKeyRows;
}

bool KvColumnKeys::ReadLine(std::string_view line) {
    std::string_view value;
    const KvKeyRow<K>* row = FindKeyRow(std::span(kColumnKeyRows), line, value);
    if (!row) return false;
    // The mark may stand only on rows whose member is an int, since std::get fails for another
    // member type. CSV-HOLDER-COUNT is an int without it, so its value takes the other branch.
    if (row->Has(kCell)) {
        // A value that is no column name clears the cell.
        this->*std::get<int K::*>(row->member) = KvParam::ParseColumnName(value);
    } else {
        ReadKeyValue(*this, *row, value);
    }
    // True says only that the key was known, even when its value was no column name.
    return true;
}
