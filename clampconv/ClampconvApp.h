#pragma once

// Clampconv's run: the holder shape files named on the command line (dropped on its icon)
// become holders, merged into the holder file beside the program, which the main program then
// imports with the tool file of the same name:
//
//   <program folder>/Clampconv.tld   tools, passed through (written even when it holds none)
//   <program folder>/Clampconv.hld   holders: one per shape file, replaced when dropped again
//
// The run ends with one message box: the counts, or that the holder file could not be saved.
// Without shape files it shows how to use it and writes nothing.

#include <span>
#include <string>

#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

class ClampconvApp {
public:
    // New holders are taken while the holder file holds fewer than this; a file with more is
    // read and written whole.
    static constexpr int kMaxHolders = 256;
    // Exit codes.
    static constexpr int kExitDone = 0;      // saved, nothing to save, or the usage shown
    static constexpr int kExitNotSaved = 1;  // the holder file could not be written

    struct Counts {
        int added = 0;
        int replaced = 0;
    };

    explicit ClampconvApp(const std::string& programPath);

    // The whole run; the exit code.
    int Run(std::span<const std::string> shapeFiles);

    // Which files may be written back: those read and those not there yet.
    struct Loaded {
        bool tools = false;
        bool holders = false;
    };
    // Loads both files; a file that is missing or cannot be read leaves its library empty and
    // one that cannot be read is kept as it is (the holder file then counts as not saved).
    Loaded OpenLibraries();
    // Merges the holder of every shape file, in order; a file that cannot be opened or holds no
    // point is passed over.
    Counts ImportShapeFiles(std::span<const std::string> shapeFiles);

    const std::string& ToolFilePath() const { return toolFile_; }
    const std::string& HolderFilePath() const { return holderFile_; }
    const KvHolderLibrary& Holders() const { return holders_; }

private:
    // The tool file, also without tools; false when it could not be written.
    bool WriteToolFile() const;

    std::string toolFile_;
    std::string holderFile_;
    KvToolLibrary tools_;
    KvHolderLibrary holders_;
};

// Replaces the first holder of the same name by a copy (1); else appends a copy (0) unless the
// library already holds ClampconvApp::kMaxHolders holders (-1, nothing changed).
int MergeHolder(KvHolderLibrary& library, const KvHolder& holder);

// The texts of the message box.
std::string ClampconvUsageText();
std::string ClampconvResultText(const ClampconvApp::Counts& counts, int holdersSaved);
inline constexpr const char* kClampconvNotSavedText = "ファイルに保存できません。";
inline constexpr const char* kClampconvTitle = "Clampconv";
