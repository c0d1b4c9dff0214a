#pragma once

// Where the instruction-sheet import finds the values of a tool and of the write-back in a
// spreadsheet, and a few texts and limits of that import: the block "SEGMENT COLUMN" of the
// settings file, kept by hand and never written by the program. Cells are given as spreadsheet
// column names ("C", "AB12", "(D3)" for a fixed cell) and held as cell codes
// (KvParam::ParseColumnName); -1 is none. What each value does is the import's business.

#include <span>
#include <string>
#include <string_view>

#include "foundation/KvKeyTable.h"

class KvColumnKeys {
public:
    // Marks of the key table: the int is a cell, read from a column name.
    enum Flag : unsigned { kCell = 1 };

    // Every cell and the holder count -1 (none), texts empty, the two lengths 0.
    KvColumnKeys();

    static std::span<const KvKeyRow<KvColumnKeys>> Keys();
    // Takes one line of the block; false when it holds none of the keys.
    bool ReadLine(std::string_view line);

    int csvTaperAng;
    int csvTaperDiam;
    int csvShankAng;
    int csvShankDiam;
    int csvTaperNoseLen;
    int csvToolOffset;
    int csvNcFolder;
    std::string csvNcExt;  // extension of the NC files
    int csvToolEdgeLen;
    int csvToolUseLen;
    int csvToolOrigLen;
    int csvShankLen;
    int csvShankStart;
    int csvShankTdiam;
    int csvHolderName;
    int csvHolderData;
    int csvHolderData2;
    int csvHolderCount;  // number of holder data (a count, not a cell)
    int csvToolAngle1;
    int csvToolAngle2;
    std::string csvQuilName;
    std::string csvExtHolder;
    int csvTotalTime;  // receives the total time when results are written back
    int csvSaveCell;
    double csvToolMinlen;   // shortest tool length, mm
    double csvToolMinedge;  // shortest cutting-edge length, mm
    std::string dataCsv;
};
