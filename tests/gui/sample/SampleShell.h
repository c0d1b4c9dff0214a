#pragma once

// The sample's main window: a 3-D area cleared to kViewColor with a triangle in it, a main menu,
// three status panes, the sample panel at the right, a key hook that moves the panel's focus
// as the dialog manager does, and the quit question on closing. It records what reached the
// 3-D area.

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/GuiHost.h"
#include "tests/gui/sample/SamplePanel.h"

namespace vqsample {

class SampleShell {
public:
    enum Command {
        kOpenCommand = 32796,
        kQuitCommand = 32784,
        kPanelCommand = 32807,
        kAboutCommand = 32781
    };

    explicit SampleShell(vq::GuiHost& host);

    SamplePanel panel;
    std::vector<vq::KeyEvent> viewKeys;
    std::vector<vq::MouseEvent> viewMouse;
    int wheelSteps = 0;
    int closeRequests = 0;
    std::vector<int> commands;
    std::vector<std::string> dropped;
    // Called at every frame, nested loops included (tests act on dialogs that are open then).
    std::function<void()> everyFrame;

private:
    void OnCommand(int command);
    bool OnKey(const vq::KeyEvent& key);
    void OnClose();

    vq::GuiHost& host_;
};

}  // namespace vqsample
