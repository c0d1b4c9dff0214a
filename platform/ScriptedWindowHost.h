#pragma once

// The window host of tests. It keeps the created windows and the one activated last, and runs
// each modal dialog through the script a test queued for it: the script acts on the dialog
// through a DialogDriver and ends it. A modal dialog nobody expected, one of another template,
// a script that leaves its dialog open and an expectation left unused at destruction are
// reported to the failure handler (tests fail the test there); such dialogs end with IdCancel.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/DialogDriver.h"
#include "platform/Window.h"

namespace vq {

class ScriptedWindowHost : public WindowHost {
public:
    using FailureHandler = std::function<void(const std::string& problem)>;
    using Script = std::function<void(DialogDriver& ui)>;

    explicit ScriptedWindowHost(FailureHandler onFailure);
    ~ScriptedWindowHost() override;

    // The next modal dialog must come from this template; the script runs while it is open.
    void ExpectModal(int templateId, Script script);
    bool AllRun() const { return expected_.empty(); }

    // Windows created and not yet destroyed, in creation order.
    const std::vector<Window*>& Windows() const { return windows_; }
    Window* ActiveWindow() const { return active_; }
    // Template ids of the modal dialogs run so far.
    const std::vector<int>& ModalsRun() const { return modalsRun_; }

    void WindowCreated(Window& window) override;
    void WindowDestroyed(Window& window) override;
    void ActivateWindow(Window& window) override { active_ = &window; }
    void RunModal(Dialog& dialog) override;

private:
    struct Expectation {
        int templateId;
        Script script;
    };
    FailureHandler onFailure_;
    std::deque<Expectation> expected_;
    std::vector<Window*> windows_;
    Window* active_ = nullptr;
    std::vector<int> modalsRun_;
};

}  // namespace vq
