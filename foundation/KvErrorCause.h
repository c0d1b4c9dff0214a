#pragma once

// The words for the interference and error bits that a move's check sets, shown by the NC
// error list and the error report.

#include <cstdint>
#include <string>

// Names of the holder parts, kept by the holder library of the tool window and handed to those
// that write the causes (the error report, the error list).
class KvHolderPartNames {
public:
    virtual ~KvHolderPartNames() = default;
    // Appends the name of every part whose bit (firstBit shifted left by the part's index) is
    // set in flags, each followed by a blank; returns the number of names appended.
    virtual int MaskToText(std::uint32_t flags, std::uint32_t firstBit,
                           std::string& text) const = 0;
};

// Interference bits of the holder parts start here, part 0 first.
inline constexpr std::uint32_t kHolderPartFirstBit = 0x20000;

// The text of a move's error flags: the parts that interfered ("シャンク ホルダ が干渉しました。"),
// the notes for a rapid move turned into a cutting one and for a depth error, or
// "エラーコード [%X]" when no bit is known. Without holder part names (null) the part bits add
// nothing.
std::string GetErrorCauseText(std::uint32_t flags, const KvHolderPartNames* partNames);
