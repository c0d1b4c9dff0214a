#pragma once

// The main program's command line: what the start-up routine decides from it before the main
// object exists.
//
//   Varnquil                      no file, default title, start picture
//   Varnquil /CHECK [anything]    start-up trace on, nothing opened, title "/CHECK"
//   Varnquil job.prb              batch run of the project (".prb" or ".PRB" exactly)
//   Varnquil job.Prb              the project opened in an ordinary window
//   Varnquil job.prj /FILE        the project opened, default title, no start picture
//   Varnquil sheet.csv            a project made from the sheet; a batch run when the settings
//                                 calculate sheets at once and show no window for them
//
// Only the first argument is ever opened; the window title is that argument as typed unless
// "/FILE" is last.

#include <optional>
#include <string>
#include <vector>

struct VarnquilCommand {
    // "/CHECK" came first: the check-mode trace is opened and the rest is ignored.
    bool checkMode = false;
    // The first argument names a project with the extension ".prb" or ".PRB".
    bool batchRequested = false;
    // "/FILE" was the last argument: the default title even when a file is opened.
    bool fileTitle = false;
    // The window title: the first argument as typed; none for the default title.
    std::optional<std::string> title;
    // The file to open through the open-file dispatch; none when nothing is opened.
    std::optional<std::string> file;
    // The arguments GLUT is initialised with, the program's path first ("/FILE" left out).
    std::vector<std::string> glutArguments;
};

// args: the process arguments, the program's path first.
VarnquilCommand ParseVarnquilCommand(const std::vector<std::string>& args);

// True when the first argument is an instruction sheet (".csv", or a ".xls"/".xlsx" book that
// Sheetreader turns into one) or a schedule (".SCHD"), in either case, and the settings file
// calculates a sheet at once without showing the window (CSV-AUTO-CALC 1, CSV-WINDOW 0): such a
// run has nothing to show and runs as a batch run.
bool SheetRunsWithoutWindow(const VarnquilCommand& command);
