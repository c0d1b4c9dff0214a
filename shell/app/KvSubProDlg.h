#pragma once

// The small modeless window that shows which sub-programs the loaded NC programs call but that
// are not loaded yet ("サブプロ確認"), so that the user can load them or give up. The main
// object creates it once, hidden, on the run's registry (KvNCState::subPrograms); after loading
// in sub-program mode it rebuilds the list and shows the window, or confirms it at once when no
// call waits.

#include <string>

#include "foundation/KvDialogBase.h"
#include "nc/program/KvSubProRegistry.h"
#include "shell/app/KvSubProShellServices.h"

class KvSubProDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 155;
    enum ControlId { kMappingText = 1035 };

    // The shell recomputes, clears, fits and redraws when the window ends.
    KvSubProDlg(KvSubProRegistry& registry, KvSubProShellServices& shell,
                vq::Window* parent = nullptr);

    KvSubProRegistry& Registry() { return registry_; }
    // Rebuilds the mapping text from the waiting calls and shows it.
    void UpdateList();
    const std::string& MappingText() const { return mappingText_; }

    // OK (also called by the main object when loading ends with no call waiting): with calls
    // still waiting, asks whether loading ends anyway and stays on No; then the start positions
    // are recomputed, the view fitted and redrawn, and the window closes.
    void OnOK() override;
    // Cancel: asks whether to clear the NC programs; on Yes all programs are closed, the view
    // fitted and redrawn and the window closes; on No nothing happens.
    void OnCancel() override;

protected:
    void OnInitDialog() override;

private:
    // Recomputes, fits and redraws through the shell, then hides the window.
    void Finish(int code);

    KvSubProRegistry& registry_;
    KvSubProShellServices& shell_;
    std::string mappingText_;
};
