#pragma once

// Clampconv's run: the holder shape files named on the command line (dropped on its icon)
// become holders, merged into the holder file beside the program, which the main program then
// imports with the tool file of the same name:
//
//   <program folder>/Clampconv.tld   tools, passed through (written even when it holds none)
//   <program folder>/Clampconv.hld   holders: one per shape file, replaced when dropped again
//
// The run ends with one message box: the counts, or that the holder file could not be saved,
// followed by each shape file that gave no holder with why (not read, or no point). When none
// gave a holder both files stay as they were. Without shape files it shows how to use it and
// writes nothing.

#include <span>
#include <string>
#include <vector>

#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

class ClampconvApp {
public:
    // New holders are taken while the holder file holds fewer than this; a file with more is
    // read and written whole.
    static constexpr int kMaxHolders = 256;
    // Exit codes.
    static constexpr int kExitDone = 0;      // saved, or the usage shown
    static constexpr int kExitNotSaved = 1;  // the holder file could not be written
    static constexpr int kExitNoHolder = 2;  // no shape file gave a holder; nothing written

    struct Counts {
        int added = 0;
        int replaced = 0;
    };
    // What the shape files gave.
    struct Import {
        Counts counts;
        int holders = 0;  // shape files that gave a holder, taken or not
        // Per shape file that gave none: why, and the file ("reason\n[ file ]").
        std::vector<std::string> passedOver;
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
    // Merges the holder of every shape file, in order; a file that cannot be read or holds no
    // point is passed over and named.
    Import ImportShapeFiles(std::span<const std::string> shapeFiles);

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
// The shape files passed over, each as its reason and "[ file ]" on lines of their own, below a
// heading; empty when there are none.
std::string ClampconvPassedOverText(const std::vector<std::string>& passedOver);
inline constexpr const char* kClampconvNotSavedText = "ファイルに保存できません。";
inline constexpr const char* kClampconvNoHolderText =
    "ホルダーに変換できたファイルがありません。（保存データは変更していません）";
inline constexpr const char* kClampconvNoPointText = "ホルダー形状の点（半径 高さ）がありません。";
inline constexpr const char* kClampconvTitle = "Clampconv";
