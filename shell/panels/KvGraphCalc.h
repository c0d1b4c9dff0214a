#pragma once

// The recalculation behind the load graph's slider: the proposed level becomes the cut volume
// per tooth of the process's tool ("工具の変更"), and with "NC 再計算" the process is optimised
// again with the feed limits shown. This is the dialog's logic; the window only shows and
// reads these members.

#include <string>

#include "tooling/KvToolRecord.h"

class KvNCData;
class KvToolLibrary;

// What the recalculation reaches outside itself; the shell implements it, tests hand in fakes.
class KvGraphCalcServices {
public:
    virtual ~KvGraphCalcServices() = default;
    // Replaces the library tool of the record's name; false when the library has none.
    virtual bool UpdateToolByName(const KvToolRecord& tool) = 0;
    // Writes the tool file; false when it could not be written.
    virtual bool SaveToolFile() = 0;
    // Optimises the one program (0-based process) again, appending what it finds to the run's
    // error report rather than replacing it, writes the result report when the settings ask
    // for it, and returns the name of the optimised NC file.
    virtual std::string OptimizeProcess(int process, KvNCData& nc) = 0;
};

// Copies the library tool of the process's tool name into the graph's record. Without such a
// tool the record is emptied, so that it never keeps the tool of a process drawn before (the
// recalculation would otherwise store the new volume into that other tool).
void TakeGraphTool(KvToolLibrary& library, const std::string& name, KvToolRecord& record);

// The value rounded to the given number of significant digits, with at most nine decimals.
double RoundSignificant(double value, int digits);

class KvGraphCalc {
public:
    enum Result { kNothing = 0, kToolFile = 1, kRecalculated = 2 };

    // Fills the members for the graph's tool record, the proposed volume and the program.
    void Setup(KvToolRecord* tool, double newVolume, KvNCData* nc, int process);

    // "工具の変更": true when the dialog closes.
    bool ChangeTool(KvGraphCalcServices& services);
    // "NC 再計算": true when the dialog closes.
    bool Recalculate(KvGraphCalcServices& services);

    int result = kNothing;
    // The controls.
    std::string toolName;
    int autoCv = 0;
    double currentVolume = 0;
    double newVolume = 0;
    int feedMode = 0;
    int feedZero = 0;
    int feedMax = 0;
    int feedOrig = 0;
    int feedMin = 0;
    int feedOrigMin = 0;
    int edgeMode = 0;
    int edgeFeed = 0;

private:
    // The tool update both buttons share; false (with its message) when it was refused.
    bool StoreTool(KvGraphCalcServices& services);

    KvToolRecord* tool_ = nullptr;
    KvNCData* nc_ = nullptr;
    int process_ = -1;
};
