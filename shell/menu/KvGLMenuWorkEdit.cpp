// The dialog manager's side of the work-edit panel: creating it with what it reaches of the main
// object, its menu command and the project panel's "編集".

#include <memory>
#include <string>

#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvZMapEdit.h"

// The open-file dispatch shows the edited work; the view redraws; closing brings the previous
// panel back.
class KvGLMenu::WorkEditHost : public KvZMapEditHost {
public:
    explicit WorkEditHost(KvGLMenu& menu) : menu_(menu) {}

    bool OpenWorkFile(const std::string& path) override {
        return menu_.main_.OpenFile(path, false, VarnquilGL::kSilentCheck, false) ==
               VarnquilGL::kOpenDone;
    }
    void Redraw() override { menu_.main_.RedrawView(); }
    void ClosePanel() override {
        if (menu_.Previous()) {
            menu_.ActivatePrevious();
        } else {
            menu_.Activate(nullptr, false);
        }
    }

private:
    KvGLMenu& menu_;
};

void KvGLMenu::DeleteWorkEditHost(WorkEditHost* host) {
    delete host;
}

void KvGLMenu::CreateWorkEditPanel() {
    workEditHost_.reset(new WorkEditHost(*this));
    InstallPanel(KvPanel::kWorkEdit,
                 std::make_unique<KvZMapEdit>(settings_, main_.Project(),
                                              KvZMapEditMaps{main_.WorkMap(), main_.ProductMap()},
                                              main_.Materials(), *workEditHost_));
}

KvZMapEdit* KvGLMenu::WorkEditPanel() const {
    return dynamic_cast<KvZMapEdit*>(Panel(KvPanel::kWorkEdit));
}

KvZMapEditRange* KvGLMenu::WorkEditRange() const {
    return WorkEditPanel();
}

void KvGLMenu::OnWorkEdit(int) {
    ShowWorkEdit(true);
}

int KvGLMenu::ShowWorkEdit(bool remember) {
    KvZMapEdit* panel = WorkEditPanel();
    if (!panel || !panel->InitFromWork()) return 0;
    Activate(panel, remember);
    return 1;
}
