#pragma once

// A short account of a finished calculation run, read back from the files it left: the
// project report (per step the program, its tool, the machining times of the program and of
// its optimised program, the blocks with errors) and the work Z-maps saved after the steps (the
// volume each step removed), together with what the project says of each step (its number, its
// moves, whether it is optimised or a work script, the sub-programs its program calls, what is
// checked). scripts/run prints it after a batch run.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Where the run's files are; the main object names them by the project's own rules.
struct VarnquilRunFiles {
    std::string project;
    std::string report;       // the project report CSV
    std::string errorReport;  // the run's error report
    // The stock the run started from; the work after step n (the step's own number, not its
    // row) is its numbered file "-NN".
    std::string work;
    // Per report row, the load report of its program.
    std::vector<std::string> loadReports;
};

// What the simulation of a step looks for besides the volume.
struct VarnquilStepChecks {
    bool shank = true;   // the shank touched: a cut beyond the cutting-edge length
    bool holder = true;  // the holder touched
    bool depth = false;  // a cut deeper than allowed
    bool airCutDeletion = false;
};

// What the project says of a step (report row). The report's rows are the project's programs in
// the order of their numbers, which may leave gaps (steps 1, 2, 4).
struct VarnquilStepPlan {
    int number = 0;          // the step's number in the project; 0: its row's place (1, 2, ...)
    int moves = 0;           // NC blocks that move the tool
    bool checkOnly = false;  // optimisation off: simulated and checked, never rewritten
    // A work script: it turns, checks, loads or adds the work and cuts nothing.
    bool workScript = false;
    // A sub-program: the row of the step whose program calls it, which cuts its volume, and its
    // time there, minutes over all calls.
    std::optional<std::size_t> calledBy;
    double minutesAsCalled = 0;
    VarnquilStepChecks checks;
};

struct VarnquilRunStep {
    int number = 0;       // as the project numbers it; the summary names the step by it
    std::string program;  // file name with extension
    std::string tool;
    std::string optimized;  // the optimised program's path; empty when none
    int moves = 0;
    bool checkOnly = false;
    bool workScript = false;  // removes nothing
    // Why the step offers no optimised program ("faulty", "check only: canned cycles"); empty
    // when it offers one or none was asked for.
    std::string state;
    // A sub-program's volume and time belong to the step of this row, which calls it.
    std::optional<std::size_t> partOf;
    // mm^3; none when no work was saved after the step or the work it started from is not
    // known; 0 for a work script.
    std::optional<double> removed;
    // Rapid + cutting time of the program, with the sub-programs it calls.
    double minutesBefore = 0;
    std::optional<double> minutesAfter;  // likewise, of the optimised program
    int errorBlocks = 0;
    VarnquilStepChecks checks;
};

struct VarnquilRunSummary {
    VarnquilRunFiles files;
    std::vector<VarnquilRunStep> steps;
    // What the cutting steps removed together (a turned work starts again from its stock
    // block, so the stock less the last work is not it); none without the stock or any saved
    // work, or when what a step cut is in no saved work.
    std::optional<double> totalRemoved;
    // The error report's errors that belong to no block (a work that could not be read, a file
    // that could not be written): the table's error blocks do not count them.
    std::vector<std::string> runErrors;
};

// Reads the report and what it points to (the error report's own errors too); plans has one entry
// per report row (missing ones count as plain steps). None, with the reason in error, when the
// report cannot be read or holds no NC-COUNT; work maps that are missing leave their volumes empty.
std::optional<VarnquilRunSummary> ReadRunSummary(const VarnquilRunFiles& files,
                                                 const std::vector<VarnquilStepPlan>& plans,
                                                 std::string& error);

// The summary as printed: what was checked, one line per step, the totals, and where the
// outputs lie.
std::string FormatRunSummary(const VarnquilRunSummary& summary);
