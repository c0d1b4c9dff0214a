#pragma once

// The sample project in a run folder as scripts/run prepares one (the data folder with the
// default settings and the machine they name, the usage agreement accepted, the project with its
// own tools and holders beside it), and the main program's window on it as main() composes it:
// the host with its menu bar, status bar and tool bar, the 3-D view, the panels lined up against
// the right edge.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxDialog.h"
#include "platform/MessageService.h"
#include "platform/Timer.h"
#include "platform/gui/GuiHost.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/window/VarnquilWindowParts.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempFolder.h"

namespace vqtest {

// The run folder in the temporary folder; the path of the sample's project file. The settings
// lines (CRLF ends) are added to the default settings.
inline std::string PrepareSampleRunFolder(TempFolder& folder, const std::string& settings = {}) {
    const std::string data = folder.File("data");
    std::filesystem::create_directory(data);
    const KvParam defaults(KvParam::DefaultsOnly{});
    EXPECT_EQ(defaults.WriteFile(data + "/Varnquil.ini"), 1);
    if (!settings.empty()) {
        std::ofstream(data + "/Varnquil.ini", std::ios::app | std::ios::binary) << settings;
    }
    EXPECT_EQ(KvMachineSettings().SaveFile(KvMachineSettings::MakeFilePath(data, "default")), 1);
    SetSystemFolder(data);
    AcceptAgreement();
    const std::string project = folder.File("sample");
    std::filesystem::copy(VARNQUIL_SAMPLE_DIR, project, std::filesystem::copy_options::recursive);
    return project + "/sample.prj";
}

// The message boxes the window shows, answered from a timer of the host (timers tick inside the
// boxes' own loops): each box's text is kept and the box ends with the answer.
class BoxAnswers {
public:
    BoxAnswers(vq::GuiHost& host, int answer) : answer(answer), host_(host) {
        timer_ = host_.Timers().SetTimer(50, [this] {
            for (vq::Window* window : host_.Windows()) {
                auto* box = dynamic_cast<vq::MessageBoxDialog*>(window);
                if (!box || !box->IsVisible() || box->HasEnded()) continue;
                texts.push_back(box->Item(vq::MessageBoxDialog::kText).Text());
                box->UserCommand(this->answer);
            }
        });
    }
    ~BoxAnswers() { host_.Timers().KillTimer(timer_); }
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    int answer;
    std::vector<std::string> texts;

private:
    vq::GuiHost& host_;
    int timer_ = 0;
};

class SampleWindowParts {
public:
    SampleWindowParts(const std::string& title, int width, int height,
                      const std::string& settings = {})
        : project(PrepareSampleRunFolder(folder, settings)),
          main(context, Env(), false),
          opened(Open(title, width, height)),
          host(*window.Host()),
          menu(window.Menu()),
          x(host) {}
    ~SampleWindowParts() {
        window.CloseWindow();
        main.SetView(nullptr);
    }
    SampleWindowParts(const SampleWindowParts&) = delete;
    SampleWindowParts& operator=(const SampleWindowParts&) = delete;

    // The sample opened as the command line opens a project, and the window settled.
    bool OpenSample() {
        const bool opened = main.OpenFile(project, true, VarnquilGL::kReportCheck, false) == 1;
        Frames(5);
        return opened;
    }
    void Frames(int count) {
        int frames = 0;
        host.RunUntil([&] { return ++frames > count; });
    }

    TempFolder folder;
    ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    std::string project;
    vq::AppContext context;
    vq::ScopedContext scope{context};
    // The codes the program ended with (it goes on running in the test).
    std::vector<int> exitCodes;
    VarnquilGL main;
    VarnquilWindowParts window{context};
    VarnquilView* opened;
    vq::GuiHost& host;
    KvGLMenu* menu;
    XInput x;

private:
    VarnquilEnv Env() {
        VarnquilEnv env;
        env.exitProgram = [this](int code) { exitCodes.push_back(code); };
        return env;
    }
    // The host's message boxes from here on: the tests answer them in the window.
    VarnquilView* Open(const std::string& title, int width, int height) {
        VarnquilView* view = window.OpenWindow(main, title, width, height, {});
        if (!view) ADD_FAILURE() << "the window did not open";
        main.SetView(view);
        return view;
    }
};

}  // namespace vqtest
