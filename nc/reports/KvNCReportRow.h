#pragma once

// The columns of the project report that each program fills (FillReportRow in KvNCReports.h): one
// row per main program with its texts, integer and double columns, and a shorter row per
// sub-program. The project's report writer owns the table and writes it out.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct KvNCReportRow {
    static constexpr int kIntColumns = 27;
    static constexpr int kDoubleColumns = 25;

    std::string path;      // the program file, full path
    std::string fileName;  // without its folder
    std::string toolName;
    // programNo, toolNo, firstToolNo, firstSlot, blockCount, spindle, teeth, blocks with
    // errors, 0, 0, then the calculation keys OPT-CALC-MODE .. AIRCUT-APP-FEED and the two flags
    // of the step's tool settings.
    std::array<std::int32_t, kIntColumns> ints{};
    // Rapid length and time, feed length and time, start X, Y, Z, the stick-out needed, the
    // neck result, 0, then the calculation keys G01-DIVIDE .. TOOLX-TOL, 0, 0 and the five
    // values of the step's tool settings.
    std::array<double, kDoubleColumns> doubles{};
};

struct KvNCSubReportRow {
    std::string path;
    std::string fileName;
    double rapidLength = 0.0;  // mm
    double rapidTime = 0.0;    // minutes
    double feedLength = 0.0;
    double feedTime = 0.0;
    std::int32_t blockCount = 0;
};

struct KvNCReportColumns {
    static constexpr int kMainRows = 300;
    // Report indices from here on name sub-program rows (1000 + the sub-program's number).
    static constexpr int kFirstSubIndex = 1000;

    std::vector<KvNCReportRow> programs = std::vector<KvNCReportRow>(kMainRows);
    // As many as the report keeps; the report sizes it.
    std::vector<KvNCSubReportRow> subPrograms;
};

// What a program's row takes from its step besides the program.
struct KvNCReportStep {
    double toolRealLength = 0.0;  // REAL_LEN of the step's tool, mm
    double workPitchX = 0.0;      // X pitch of the work Z-map, mm
    // The step's tool settings, as the project keeps them for the step.
    std::array<std::int32_t, 2> toolFlags{};
    std::array<double, 5> toolValues{};
};
