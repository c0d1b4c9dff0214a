#pragma once

// The GUI host of an instruction-sheet program, for its message boxes and dialogs; none
// without a display, and the program then runs in batch mode (messages to standard error, a
// dialog counts as cancelled). Included by the programs' entry files only, so that the
// library and its tests stay free of the window system.

#include <exception>
#include <memory>

#include "platform/AppContext.h"
#include "platform/gui/GuiHost.h"

inline std::unique_ptr<vq::GuiHost> OpenSheetProgramWindow(vq::AppContext& context,
                                                           const char* title, int width, int height,
                                                           const char* programName) {
    try {
        return std::make_unique<vq::GuiHost>(
            context, vq::GuiHostOptions{title, width, height, {programName}});
    } catch (const std::exception&) {
        context.batchMode = true;
        return nullptr;
    }
}
