#pragma once

// The lines of a work script ("WORK TURN", "WORK CHECK", "WORK LOAD", "WORK ADD",
// "WORK MIRROR"), which a script program runs in place of a simulation to turn, compare, load,
// add and mirror the work between steps. A line is split into words, so short lines and extra
// blanks read safely; a malformed line is reported and changes nothing, and so is a line that
// cannot be run (a file that cannot be read or written, a work that cannot be added). A line
// that memory fails throws std::bad_alloc, which ends the run: the steps after it would cut a
// work the line did not make.

#include <string>
#include <string_view>

#include "nc/simulation/KvNCSimulation.h"

class KvZmap2;

// What the project gives the script lines.
class KvWorkScriptHost {
public:
    virtual ~KvWorkScriptHost() = default;
    virtual KvZmap2& Work() = 0;
    virtual KvZmap2& Scratch() = 0;
    // The project's work file and folder.
    virtual std::string WorkPath() const = 0;
    virtual std::string ProjectFolder() const = 0;
    // Keeps the path of the turned work (and clears the project's flag beside it).
    virtual void SetTurnedWorkPath(const std::string& path) = 0;
    // Compares the work with the scratch map (the shape comparison of the work editor) and
    // shows the work as a comparison.
    virtual void CompareWorkWithScratch() = 0;
    // A line that could not be run, for the run's error report (the text names the step).
    virtual void ReportScriptError(const std::string& text) = 0;
};

class KvWorkScript : public KvSimScript {
public:
    // Outcome of one line.
    enum Result { kIgnored = 0, kDone = 1, kMalformed = -1, kFailed = -2 };

    explicit KvWorkScript(KvWorkScriptHost& host) : host_(host) {}

    void RunScriptLine(KvNCData& program, int stepIndex, const std::string& line) override;
    Result Run(std::string_view line);

private:
    Result Turn(int axis, double px, double py, double pz);
    Result Load(KvZmap2& map, const std::string& path);
    // Merges the scratch map, read from the path, into the work.
    Result Add(const std::string& path);
    // Tells the host, naming the step.
    void Report(const char* format, std::string_view subject);

    KvWorkScriptHost& host_;
    int step_ = 0;
};
