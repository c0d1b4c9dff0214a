#pragma once

// The names of the ten holder parts of a holder file. Every holder row belongs to one part;
// when a part touches the work, the error texts name it through MaskToText.
//
// Text form at the start of the holder file:
//
//   NUMNAME = 3
//   DATA = チャック
//   DATA = ナット
//   DATA = ホルダ
//   # (END OF SEGMENT)

#include <array>
#include <cstdint>
#include <string>

#include "foundation/KvErrorCause.h"

class KvTextFile;
class KvTextReader;

class KvPartNames : public KvHolderPartNames {
public:
    static constexpr int kPartCount = 10;
    // The tenth name when a file leaves it empty.
    static constexpr const char* kDefaultTenth = "センター部";

    // Reads from the start of the file: NUMNAME (at most ten names are kept) restarts the
    // names, each DATA line is the next name; the block ends after the count-th name, at a
    // DATA line met before any NUMNAME, at NUMNAME 0 or at the end of the file. An empty tenth
    // name then becomes kDefaultTenth.
    void Read(KvTextReader& in);
    // NUMNAME, one DATA line per counted name, "# (END OF SEGMENT)"; 1 when written.
    int Write(KvTextFile& out) const;
    // Empties the names.
    void Clear();

    // Appends the name of every counted part whose bit (firstBit shifted left by its index) is
    // set in flags, each followed by a blank; the number of names appended.
    int MaskToText(std::uint32_t flags, std::uint32_t firstBit, std::string& text) const override;

    int count = 0;  // NUMNAME: names in use, 0..10
    std::array<std::string, kPartCount> names;
};
