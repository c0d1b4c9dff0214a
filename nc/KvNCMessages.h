#pragma once

// The texts the NC core shows or leaves for others to show. They are built-in texts only (the
// message catalogue has no entries for them); every text is taken from NcMessageText, so a
// catalogue lookup, should one be wanted, goes into that one function.

#include <initializer_list>
#include <string>
#include <string_view>

enum class NcMessage {
    // Interpretation; "%s" stands for the line, the word or the file as noted.
    kMacroLine,        // the line
    kSubCallRefused,   // the P word
    kNoHeadCode,       // the head code, the file
    kArcRadius,        // the file
    kArcCompensation,  // the file
    kTooManyPieces,    // the limit, the file
    // A block warning: the error report and the NC error list show it for the block.
    kInchUnits,
    // Loading, splitting and merging.
    kOutOfMemory,     // the file
    kTooManyParts,    // the limit, the file
    kMergedTooLarge,  // the limit ("256 MB"), the merged file
};

// The text of a message, with its placeholders unfilled.
std::string NcMessageText(NcMessage message);

// The text with its "%s" replaced by the arguments in order (never read as formats); a missing
// argument leaves its "%s" empty.
std::string FormatNcMessage(NcMessage message, std::initializer_list<std::string_view> arguments);
