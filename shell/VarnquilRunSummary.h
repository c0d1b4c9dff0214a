#pragma once

// A short account of a finished calculation run, read back from the files it left: the
// project report (per step the program, its tool, the machining times of the program and of
// its optimised program, the blocks with errors), each step's load report (one line per move)
// and the work Z-maps saved after the steps (the volume each step removed). scripts/run prints
// it after a batch run.

#include <optional>
#include <string>
#include <vector>

// Where the run's files are; the main object names them by the project's own rules.
struct VarnquilRunFiles {
    std::string project;
    std::string report;       // the project report CSV
    std::string errorReport;  // the run's error report
    // The stock the run started from; the work after step n is its numbered file "-NN".
    std::string work;
    // Per step (report row), the load report of its program.
    std::vector<std::string> loadReports;
};

struct VarnquilRunStep {
    std::string program;  // file name with extension
    std::string tool;
    std::string optimized;  // the optimised program's path; empty when none
    // Why the step offers no optimised program ("faulty", "check only: canned cycles"); empty
    // when it offers one or none was asked for.
    std::string state;
    std::optional<int> moves;            // lines of the load report
    std::optional<double> removed;       // mm^3; none when no work was saved after the step
    double minutesBefore = 0;            // rapid + cutting time of the program
    std::optional<double> minutesAfter;  // of the optimised program
    int errorBlocks = 0;
};

struct VarnquilRunSummary {
    VarnquilRunFiles files;
    std::vector<VarnquilRunStep> steps;
    // The stock's volume less the last saved work's; none without both.
    std::optional<double> totalRemoved;
};

// Reads the report and what it points to. None, with the reason in error, when the report
// cannot be read or holds no NC-COUNT; load reports and work maps that are missing leave
// their values empty.
std::optional<VarnquilRunSummary> ReadRunSummary(const VarnquilRunFiles& files, std::string& error);

// The summary as printed: one line per step, the totals, and where the outputs lie.
std::string FormatRunSummary(const VarnquilRunSummary& summary);
