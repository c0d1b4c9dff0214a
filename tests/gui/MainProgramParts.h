#pragma once

// The main program's window as it composes it, for GUI tests that look at its panels: its
// settings with the sample project's tools, holders and machine in the tool folder, and the
// window's parts as main() makes them (host of the test's size with menu bar, status bar and
// tool bar, the 3-D view, the panels lined up against the right edge).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/gui/GuiHost.h"
#include "shell/KvGLMenu.h"
#include "shell/VarnquilGL.h"
#include "shell/window/VarnquilWindowParts.h"
#include "tests/support/TempFolder.h"

namespace vqtest {

class MainProgramParts {
public:
    MainProgramParts(const std::string& title, int width, int height)
        : main(context, Env(), false),
          opened(Open(title, width, height)),
          host(*window.Host()),
          menu(window.Menu()) {}
    ~MainProgramParts() {
        window.CloseWindow();
        main.SetView(nullptr);
    }
    MainProgramParts(const MainProgramParts&) = delete;
    MainProgramParts& operator=(const MainProgramParts&) = delete;

    TempFolder folder;
    ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    vq::AppContext context;
    vq::ScopedContext scope{context};
    vq::BatchMessageService quiet;
    VarnquilGL main;
    VarnquilWindowParts window{context};
    VarnquilView* opened;
    vq::GuiHost& host;
    KvGLMenu* menu;

private:
    // What the panels say while they are made (no project yet) is not what is looked at.
    VarnquilView* Open(const std::string& title, int width, int height) {
        vq::MessageService& shown = context.Messages();
        context.SetMessages(&quiet);
        VarnquilView* view = window.OpenWindow(main, title, width, height, {});
        context.SetMessages(&shown);
        if (!view) ADD_FAILURE() << "the window did not open";
        main.SetView(view);
        return view;
    }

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
