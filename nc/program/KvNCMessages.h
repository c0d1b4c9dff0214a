#pragma once

// The texts the NC core shows or leaves for others to show. They are built-in texts only (the
// message catalogue has no entries for them); every text is taken from NcMessageText, so a
// catalogue lookup, should one be wanted, goes into that one function.

#include <cstdint>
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
    // Block warnings: the error report and the NC error list show them for the block.
    kDataSetting,
    kArcRadiusLimit,
    // Loading, splitting and merging.
    kOutOfMemory,     // the file
    kTooManyParts,    // the limit, the file
    kMergedTooLarge,  // the limit ("256 MB"), the merged file
    kFileTooLarge,    // the limit ("128 MB"), the file
    kTooManyLines,    // the limit, the file
    kNoNcData,        // the file
    kMergeTooDeep,    // the limit, the merged file
    // The calculation run.
    kProgramRefused,    // the step number, the file
    kArcRadiusRefused,  // the limit, the step number, the line
};

// The text of a message, with its placeholders unfilled.
std::string NcMessageText(NcMessage message);

// A size for a message: whole mebibytes as "256 MB", anything else in bytes.
std::string ByteSizeText(std::uint64_t bytes);

// The text with its "%s" replaced by the arguments in order (never read as formats); a missing
// argument leaves its "%s" empty.
std::string FormatNcMessage(NcMessage message, std::initializer_list<std::string_view> arguments);
