// The main program. With a .prb (or .PRB) project it runs the project without a window: no X
// connection, no GL, message boxes on standard error, the exit code the run's outcome.
// Otherwise it opens its window in the GUI host.

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/Dialog.h"
#include "platform/Path.h"
#include "platform/gui/GuiHost.h"
#include "shell/VarnquilCommandLine.h"
#include "shell/VarnquilStartup.h"
#include "shell/window/VarnquilGuiView.h"

namespace {

constexpr int kQuitCommand = 32784;
constexpr int kStartPictureImage = 153;
constexpr int kStartPictureWidth = 240;
constexpr int kStartPictureHeight = 120;

// The start picture: a milled pocket seen from above, in the program's colours.
std::vector<std::uint32_t> StartPicturePixels() {
    std::vector<std::uint32_t> pixels(kStartPictureWidth * kStartPictureHeight);
    for (int y = 0; y < kStartPictureHeight; ++y) {
        for (int x = 0; x < kStartPictureWidth; ++x) {
            const bool pocket = x > 40 && x < 200 && y > 25 && y < 95;
            const bool path = pocket && (y - 25) % 14 == 7;
            const std::uint32_t r = path ? 230 : pocket ? 90 : 40;
            const std::uint32_t g = path ? 60 : pocket ? 110 : 70 + y / 4;
            const std::uint32_t b = path ? 40 : pocket ? 140 : 120 + y / 2;
            pixels[static_cast<std::size_t>(y * kStartPictureWidth + x)] =
                r | (g << 8) | (b << 16) | (0xFFu << 24);
        }
    }
    return pixels;
}

class GuiWindowSide : public VarnquilWindowSide {
public:
    explicit GuiWindowSide(vq::AppContext& context) : context_(context) {}

    VarnquilView* OpenWindow(VarnquilGL& main, const std::string& title, int width, int height,
                             const std::vector<std::string>& glutArguments) override {
        try {
            host_ = std::make_unique<vq::GuiHost>(
                context_, vq::GuiHostOptions{title, width, height, glutArguments});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Varnquil: %s\n", e.what());
            return nullptr;
        }
        host_->SetMenu(
            {vq::MenuItem::Submenu("ファイル(F)", {vq::MenuItem::Command("終了", kQuitCommand)})},
            [&main](int command) {
                if (command == kQuitCommand) main.ConfirmQuit();
            });
        host_->SetCloseHandler([&main] { main.ConfirmQuit(); });
        host_->SetDropHandler([&main](const std::vector<std::string>& paths) {
            for (const std::string& path : paths) {
                main.OpenFile(path, true, VarnquilGL::kReportCheck, false);
            }
        });
        host_->SetStatusPanes({0, 180, 220});
        host_->SetImage(kStartPictureImage, kStartPictureWidth, kStartPictureHeight,
                        StartPicturePixels());
        view_ = std::make_unique<VarnquilGuiView>(*host_, main);
        return view_.get();
    }

    void ShowStartPicture() override {
        using vq::ControlKind;
        const vq::DialogTemplate picture{
            152,
            "",
            170,
            110,
            {
                {kStartPictureImage,
                 ControlKind::Picture,
                 "",
                 {5, 5, 160, 80},
                 0,
                 kStartPictureImage},
                {vq::IdOk, ControlKind::PushButton, "OK", {60, 90, 50, 14}, vq::DefaultButton},
            }};
        vq::Dialog dialog(picture);
        dialog.DoModal();
    }

    int RunMainLoop(VarnquilGL&) override { return host_->Run(); }

private:
    vq::AppContext& context_;
    std::unique_ptr<vq::GuiHost> host_;
    std::unique_ptr<VarnquilGuiView> view_;
};

// The primary screen's size, read once before the window is made so that it can be clamped to
// it; 0 x 0 when there is no display.
void ReadScreenSize(vq::AppContext& context) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const int screen = DefaultScreen(display);
    context.screenWidth = DisplayWidth(display, screen);
    context.screenHeight = DisplayHeight(display, screen);
    XCloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv) {
    vq::AppContext context;
    vq::ScopedContext installed(context);
    InstallProgramVersion(context, vq::RunningProgramPath());
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        KvVersionInfo version;
        version.Load(vq::RunningProgramPath());
        std::printf("%s %s\n", version.GetString("ProductName").c_str(),
                    version.GetString("FileVersion").c_str());
        return 0;
    }

    const std::vector<std::string> args(argv, argv + argc);
    VarnquilStartup startup;
    startup.env.programFolder = vq::FolderOf(vq::RunningProgramPath());
    GuiWindowSide window(context);
    if (!ParseVarnquilCommand(args).batchRequested) {
        ReadScreenSize(context);
        startup.window = &window;
    }
    return RunVarnquil(context, args, startup);
}
