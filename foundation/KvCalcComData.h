#pragma once

// The few calculation settings common to all steps of a project: the tool's start position,
// the ball-centre convention, work files and errors per step and colour clearing. Stored as a
// "SEGMENT COMMON" block in the settings file (the defaults of new projects) and in the project
// file. The members start with the settings' defaults.

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"

class KvCalcComData {
public:
    // "SEGMENT COMMON", the eight keys, "SEGMENT END". 1 when every line was written.
    int Write(KvTextFile& out) const;
    // Reads from a reader positioned after the "SEGMENT COMMON" line up to "SEGMENT END" or the
    // end of the file, echoing every line to the check-mode trace; a malformed value leaves its
    // member unchanged. Returns 1.
    int Read(KvTextReader& in);

    bool operator==(const KvCalcComData&) const = default;

    double toolInitX = 0;  // start position of the tool for all steps, mm
    double toolInitY = 0;
    double toolInitZ = 0;
    int ballCenter = 0;  // NC programs of ball tools give the ball centre
    int initSepa = 0;    // each step has its own start position (0: TOOL-INIT-X/Y/Z for all)
    int workSave = 1;    // write a work file for every step
    int addError = 0;    // add the errors of every step
    int clearColor = 0;  // clear the colours when a calculation starts
};
