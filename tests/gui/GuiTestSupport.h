#pragma once

// Helpers of the GUI tests: pictures written by the host's snapshot hook, and real X input sent
// with xdotool while the host's loop keeps running.

#include <stb/stb_image.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/gui/GuiHost.h"
#include "tests/support/TempFolder.h"

namespace vqtest {

// How long a test waits for what it expects before it gives up. Only a guard against a test
// that would hang: the wait ends the moment the awaited thing happens, and a machine under load
// (the sanitizer build, every test at once) may take many times longer than an idle one.
constexpr int kGuardSeconds = 120;

// The screen's resolution as the host reads it (VARNQUIL_GUI_DPI), set before the window opens:
// a test fixture's first base.
class ScreenDpi {
protected:
    explicit ScreenDpi(int dpi) : dpi_("VARNQUIL_GUI_DPI", std::to_string(dpi)) {}

private:
    ScopedEnv dpi_;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline Rgb RgbOf(vq::ColorRef c) {
    return {vq::RedOf(c), vq::GreenOf(c), vq::BlueOf(c)};
}

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class Picture {
public:
    explicit Picture(const std::string& path) {
        int channels = 0;
        pixels_.reset(stbi_load(path.c_str(), &width_, &height_, &channels, 3));
    }
    bool Loaded() const { return pixels_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const {
        const unsigned char* p = pixels_.get() + (static_cast<std::size_t>(y) * width_ + x) * 3;
        return {p[0], p[1], p[2]};
    }
    // Pixels of the rectangle darker than the threshold in every channel (text strokes).
    int DarkPixels(const vq::Rect& r, int threshold = 80) const {
        int count = 0;
        for (int y = r.y; y < r.Bottom(); ++y) {
            for (int x = r.x; x < r.Right(); ++x) {
                const Rgb c = At(x, y);
                count += c.r < threshold && c.g < threshold && c.b < threshold;
            }
        }
        return count;
    }

private:
    struct Free {
        void operator()(unsigned char* p) const { stbi_image_free(p); }
    };
    std::unique_ptr<unsigned char, Free> pixels_;
    int width_ = 0;
    int height_ = 0;
};

// Sends real pointer and key events to the host's window with xdotool (through the X test
// extension, as a user's devices would), one command at a time, while the host runs frames.
class XInput {
public:
    static constexpr const char* kXdotool = "/usr/bin/xdotool";

    explicit XInput(vq::GuiHost& host) : host_(host) {}
    // A command still running is let finish, not ended: ended between a key's press and its
    // release, it would leave the key held down in the server for the tests after it, which
    // then lose that key's next press.
    ~XInput() { Settle(); }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // Starts xdotool with the arguments; "%w" stands for the host's window.
    bool Start(std::vector<std::string> args) {
        std::vector<std::string> argv{kXdotool};
        for (std::string& a : args)
            argv.push_back(a == "%w" ? std::to_string(host_.NativeWindow()) : a);
        child_ = std::make_unique<vq::ChildProcess>();
        return child_->Start(argv);
    }
    // Runs frames until xdotool has ended and the window has handled what it sent; false
    // when it failed or never ended.
    bool Finish() {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kGuardSeconds);
        host_.RunUntil(
            [&] { return child_->Wait(0) || std::chrono::steady_clock::now() > deadline; });
        if (!child_->Ended() || child_->ExitCode() != 0) return false;
        host_.CatchUpWithServer();
        return true;
    }
    bool Run(std::vector<std::string> args) { return Start(std::move(args)) && Finish(); }
    bool Started() const { return child_ != nullptr; }
    void Reset() {
        Settle();
        child_.reset();
    }

    // A click at the point of the window's client area.
    bool Click(int x, int y) {
        return Run(
            {"mousemove", "--window", "%w", std::to_string(x), std::to_string(y), "click", "1"});
    }
    bool ClickCentre(const vq::Rect& r) { return Click(r.x + r.width / 2, r.y + r.height / 2); }
    bool Type(const std::string& text) { return Run({"type", "--delay", "30", text}); }
    bool Key(const std::string& key) { return Run({"key", key}); }

private:
    // xdotool needs nothing of the window to go on: no frames are run meanwhile.
    void Settle() {
        if (child_ && child_->Running()) child_->Wait(kGuardSeconds * 1000);
    }

    vq::GuiHost& host_;
    std::unique_ptr<vq::ChildProcess> child_;
};

// Sends the window manager's close request (the close box) to the X window.
bool SendCloseRequest(unsigned long window);

// Pastes from the X CLIPBOARD selection as another program would, asking for the target type
// ("UTF8_STRING"); none when the owner refused or nobody answered.
std::optional<std::string> ReadClipboard(vq::GuiHost& host, const std::string& target);

// Runs frames until done() or the time is up; true when done.
inline bool RunUntil(vq::GuiHost& host, const std::function<bool()>& done,
                     int seconds = kGuardSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    host.RunUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; });
    return done();
}

}  // namespace vqtest
