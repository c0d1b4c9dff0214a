#pragma once

// The runtime-installer dialog: buttons that run the runtime installers shipped beside setup.
// They are looked for in setup's own folder only, never on the search path, so a program of
// that name elsewhere is never started. setup waits for each without redrawing, as the
// installers are short and modal themselves.

#include <string>

#include "platform/Dialog.h"

class ZVKDriverDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 143;
    enum ControlId { kRuntime64 = 1015 };
    // The 32-bit installer's button is IdOk; it is hidden, so only the Enter key reaches it.
    static constexpr const char* kRuntime64Name = "install-runtime-x64.sh";
    static constexpr const char* kRuntime32Name = "install-runtime-x86.sh";

    explicit ZVKDriverDlg(std::string setupFolder);

    // Whether a runtime installer lies in the folder: without one the dialog has nothing to run,
    // so setup does not offer it.
    static bool HasInstaller(const std::string& setupFolder);

    void OnRuntime64();
    void OnRuntime32();

private:
    void RunInstaller(const char* name);

    std::string setupFolder_;
};
