#pragma once

// The main program's window as it composes it, for GUI tests that look at its panels: its
// settings with the sample project's tools, holders and machine in the tool folder, a host of
// the test's size with the menu bar and the status bar, and the panels lined up against the
// right edge.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/gui/GuiHost.h"
#include "shell/KvGLMenu.h"
#include "shell/KvMainMenu.h"
#include "shell/KvView.h"
#include "shell/VarnquilGL.h"
#include "tests/support/TempFolder.h"

namespace vqtest {

class MainProgramParts {
public:
    MainProgramParts(const std::string& title, int width, int height)
        : main(context, Env(), false), host(context, {title, width, height}) {
        // What the panels say while they are made (no project yet) is not what is looked at.
        vq::MessageService& shown = context.Messages();
        context.SetMessages(&quiet);
        KvGLMenuEnv env;
        env.focusMainWindow = [this] { host.FocusView(); };
        env.view = &view;
        env.textMeasure = &host;
        menu = std::make_unique<KvGLMenu>(main, main.Settings(), env);
        context.SetMessages(&shown);
        host.SetMenu(BuildMainMenu(main.Settings(), [](int) { return true; }),
                     [this](int command) { menu->OnMenuCommand(command); });
        host.SetStatusPanes({0, 120, 160});
        menu->MoveAllWnd(host.WorkArea().Right(), host.WorkArea());
    }

    TempFolder folder;
    ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    vq::AppContext context;
    vq::ScopedContext scope{context};
    vq::BatchMessageService quiet;
    VarnquilGL main;
    vq::GuiHost host;
    KvView view{main.Settings()};
    std::unique_ptr<KvGLMenu> menu;

private:
    VarnquilEnv Env() {
        for (const char* file : {"Varnquil.tld", "Varnquil.hld", "sample.mcn"}) {
            std::filesystem::copy_file(std::string(VARNQUIL_SAMPLE_DIR) + "/tools/" + file,
                                       folder.File(file));
        }
        EXPECT_TRUE(vq::WriteFileAtomically(
            folder.File("Varnquil.ini"), "#\r\n# Parameter File\r\n#\r\nTOOL-FOLDER = " +
                                             folder.Path() + "\r\nMACHINE-FILE = sample.mcn\r\n"));
        VarnquilEnv env;
        env.exitProgram = [](int) {};
        env.settingsFile = folder.File("Varnquil.ini");
        env.programFolder = folder.Path();
        return env;
    }
};

}  // namespace vqtest
