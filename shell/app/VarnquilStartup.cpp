#include "shell/app/VarnquilStartup.h"

#include <cstdio>
#include <string>

#include "foundation/KvCheckLog.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/MessageService.h"
#include "platform/ProgramFailure.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/VarnquilCommandLine.h"

namespace {

void Trace(const char* text) {
    WriteCheckLog(text, true);
    WriteCheckLog("\n", false);
}

// Whether the program may go on: asks when the agreement was not accepted before. A run without
// a window cannot ask and stops.
bool CheckAgreement(VarnquilGL& main) {
    if (IsAgreementAccepted()) return true;
    if (main.IsBatch()) {
        std::fprintf(stderr, "%s\n", kAgreementMissingText);
        main.ExitProgram(1);
        return false;
    }
    switch (AskAgreement(main.DocumentOpener())) {
        case AgreementAnswer::kAccepted:
            AcceptAgreement();
            return true;
        case AgreementAnswer::kLater:
            return true;
        case AgreementAnswer::kDeclined:
            break;
    }
    vq::ShowMessage(MsgText(MsgOf("SYSTEM-MSG", "TERMINATE")));
    main.ExitProgram(0);
    return false;
}

// Opens the command line's file; false when the program ended.
bool OpenCommandLineFile(VarnquilGL& main, const std::string& file, int& exitCode) {
    const int result = main.OpenFile(file, true, VarnquilGL::kReportCheck, true);
    if (result == VarnquilGL::kOpenDone) return true;
    if (result == VarnquilGL::kOpenMissing) {
        exitCode = 1;
    } else if (result == VarnquilGL::kOpenCannotShow) {
        vq::ShowMessage(kCannotShowFileType);
        if (!main.IsBatch()) return true;
        exitCode = 1;
    } else {
        // 0: the dispatch has said why, or a panel carries on; nothing more to show. A batch
        // run of a project that could not be used has nothing to calculate.
        if (!main.IsBatch()) return true;
        std::fprintf(stderr, "Varnquil: %s was not opened; nothing was calculated.\n",
                     file.c_str());
        exitCode = 1;
    }
    main.ExitProgram(exitCode);
    return false;
}

// From the window's opening to the end of the batch run or the window's loop; stage names
// what is under way for the message of a failure.
int RunWithMain(VarnquilGL& main, const VarnquilCommand& command, VarnquilStartup& startup,
                std::string& stage) {
    const bool batch = main.IsBatch();
    if (!batch) {
        stage = "opening the window";
        const auto size = main.WindowSize();
        VarnquilView* view =
            startup.window->OpenWindow(main, command.title.value_or(VarnquilGL::kDefaultTitle),
                                       size[0], size[1], command.glutArguments);
        if (!view) {
            main.ExitProgram(1);
            return 1;
        }
        main.SetView(view);
    }

    // A run on the defaults in place of the user's refused settings would pass for a run on
    // them.
    if (batch && main.Settings().FileRefused()) {
        std::fprintf(stderr, "Varnquil: the settings file was refused; nothing was calculated.\n");
        main.ExitProgram(1);
        return 1;
    }
    stage = "the start-up";
    if (!CheckAgreement(main)) return main.IsBatch() ? 1 : 0;
    if (command.file) {
        stage = "opening " + *command.file;
        int exitCode = 0;
        if (!OpenCommandLineFile(main, *command.file, exitCode)) return exitCode;
    }
    Trace("SetLight");

    if (batch) {
        stage = "the calculation of " + command.file.value_or("the project");
        // No window, so no timer: the run follows at once, in the same order of events.
        if (!main.RunCalculation()) return 1;
        main.ExitProgram(0);
        return 0;
    }
    stage = "the work in the window";
    if (!command.file) startup.window->ShowStartPicture();
    Trace("MainLoop");
    return startup.window->RunMainLoop(main);
}

}  // namespace

int RunVarnquil(vq::AppContext& context, const std::vector<std::string>& args,
                VarnquilStartup startup) {
    const VarnquilCommand command = ParseVarnquilCommand(args);
    if (command.checkMode) OpenCheckLog(context, true);
    const bool batch = command.batchRequested || SheetRunsWithoutWindow(command);
    if (!batch && !startup.window) {
        std::fprintf(stderr, "Varnquil: a window is needed unless a .prb project is given.\n");
        return 1;
    }

    VarnquilGL main(context, startup.env, batch);
    // Ends before the main object on every return.
    struct WindowCloser {
        VarnquilWindowSide* window;
        ~WindowCloser() {
            if (window) window->CloseWindow();
        }
    } closer{batch ? nullptr : startup.window};
    std::string stage = "the start-up";
    try {
        return RunWithMain(main, command, startup, stage);
    } catch (...) {
        // No input may end the program with an abort: the stack is unwound (the outputs under
        // way drop their temporaries), the reason is told and the error report put in place.
        main.EndAfterFailure(stage + " failed: " + vq::CurrentExceptionText());
        return vq::kExitAfterFailure;
    }
}
