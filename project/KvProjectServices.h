#pragma once

// What the project calls of the shell's panels (the calculation dialog, the tool window, the
// machine panel and the status bar). The shell implements it and hands it to the project when
// it creates it; tests hand in a fake. Without one, the project changes its own data only.

#include <string>

class KvProjectShellServices {
public:
    virtual ~KvProjectShellServices() = default;

    // The calculation dialog shows the process's tool and head in its row when the process lies
    // on the page it shows.
    virtual void ShowProcessTool(int process) = 0;
    // The calculation dialog takes its rows again from the project's processes.
    virtual void RefreshCalcDialog() = 0;
    // Attaches the project to the calculation dialog and starts the run over the selected
    // processes.
    virtual void StartCalculation() = 0;
    // Reloads the tool library, the holders and their links from where the project now says
    // they live; 0 when that fails.
    virtual int ReloadToolLibrary() = 0;
    // After a reload: the tool lists refilled, the calculation dialog's tool and holder copies and
    // the machine file read again.
    virtual void RefreshToolsAndMachine() = 0;
    // A text in a pane of the main window's status bar (0 transient messages).
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    // The main window's title (the project's path after a save); nothing without a window.
    virtual void SetMainTitle(const std::string& title) { (void)title; }
};
