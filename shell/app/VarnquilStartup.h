#pragma once

// The start-up routine of the main program: the command line, the main object, the usage
// agreement, the file named on the command line, then either the batch run or the window's loop.
// Every ending goes through the main object's ExitProgram.

#include <string>
#include <vector>

#include "shell/app/VarnquilGL.h"

namespace vq {
class AppContext;
}

// The window side of the program; none in batch mode.
class VarnquilWindowSide {
public:
    virtual ~VarnquilWindowSide() = default;
    // Opens the main window with its menu, whose commands go to the main object; none when it
    // cannot be opened (the reason already told).
    virtual VarnquilView* OpenWindow(VarnquilGL& main, const std::string& title, int width,
                                     int height, const std::vector<std::string>& glutArguments) = 0;
    // The start picture, modal until OK.
    virtual void ShowStartPicture() = 0;
    // The message loop; its end code.
    virtual int RunMainLoop(VarnquilGL& main) = 0;
    // The main object is about to end: the window's parts that reach it go first.
    virtual void CloseWindow() {}
};

struct VarnquilStartup {
    VarnquilEnv env;
    VarnquilWindowSide* window = nullptr;
};

// The texts of the start-up's own messages.
constexpr const char* kCannotShowFileType = "表示できないファイルタイプです。";
constexpr const char* kAgreementMissingText =
    "Varnquil: the usage agreement has not been accepted. Start Varnquil once with a window and "
    "accept it before running projects in batch mode.";

// args: the process arguments, the program's path first. Returns the exit code when the
// program's end did not end the process (tests).
int RunVarnquil(vq::AppContext& context, const std::vector<std::string>& args,
                VarnquilStartup startup);
