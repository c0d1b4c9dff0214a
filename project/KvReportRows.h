#pragma once

// The rows a calculation's results are reported with: one per valid program of slots 0..299 in
// slot order (row numbers are not slot numbers when slots are empty), with the values of its
// optimised program beside it. The report writes them out; the sheet write-back copies them
// into the sheet or schedule the project was imported from.

#include <span>
#include <string>
#include <vector>

#include "nc/reports/KvNCReportRow.h"

// The optimised program's values of a row (none: empty texts and zeros), and why a step has
// no optimised program to offer.
struct KvOptimizedRow {
    std::string file, name;
    double g00Length = 0, g00Time = 0, g01Length = 0, g01Time = 0;
    int blocks = 0;
    std::string state;

    bool HasProgram() const { return !file.empty(); }
};

struct KvReportRows {
    KvNCReportColumns table;
    std::vector<KvOptimizedRow> optimized;

    int Count() const { return static_cast<int>(optimized.size()); }
    std::span<const KvNCReportRow> Programs() const {
        return {table.programs.data(), optimized.size()};
    }
};
