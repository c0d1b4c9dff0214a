#pragma once

// Blankmaker's run: which mode the command line asks for, and the mode carried out.
//
//   Blankmaker                     the dialog on the settings file beside the program
//   Blankmaker block.prm           the stock of a parameter file (the file is only read)
//   Blankmaker grid.ruz [out.zmp]  a .ruz grid as a .zmp file (default: grid.zmp)
//   ... tol=0.5                    last: the thinning tolerance of the .ruz conversion
//
// The result is the status of the mode, which the program ends with.

#include <span>
#include <string>

#include "blankmaker/RuzConversion.h"

struct BlankmakerCommand {
    enum class Mode { kInteractive, kParameterFile, kRuz };

    Mode mode = Mode::kInteractive;
    std::string input;   // the parameter file or the .ruz file
    std::string output;  // the .zmp file of a conversion; empty: beside the .ruz file
    double tolerance = kRuzDefaultTolerance;
};

// The command of the arguments after the program's name. A last argument "tol=x" or "TOL=x"
// whose x scans as a number gives the tolerance and counts no further.
BlankmakerCommand ParseBlankmakerCommand(std::span<const std::string> args);

// Interactive: 1 when the dialog is cancelled, else the status of CreateZmap. Parameter file:
// the status of CreateZmap. Conversion: the result of ConvertRuz.
int RunBlankmaker(const BlankmakerCommand& command, const std::string& programPath);
