// The dialog manager's side of the stock made without a model: the stock box and cylinder panel
// with its menu command, and the reverse-side work dialog of the project panel.

#include <memory>
#include <string>

#include "project/KvModelToZmap.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvAlterWorkDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvZmpDlg.h"

void KvGLMenu::CreateStockBoxPanel() {
    KvZmpDlgEnv env{
        .settings = settings_,
        .materials = main_.Materials(),
        .project = main_.Project(),
        .workMap = main_.WorkMap(),
        .zmpPath =
            [this](const std::string& name) { return main_.ModelToZmap().BuildZmpPath(name); },
        .openWork =
            [this](const std::string& path) {
                return main_.OpenFile(path, true, VarnquilGL::kReportCheck, false) ==
                       VarnquilGL::kOpenDone;
            },
        .closePanel = [this] { ClosePanelToPrevious(); },
    };
    InstallPanel(KvPanel::kStockBox, std::make_unique<KvZmpDlg>(std::move(env)));
}

KvZmpDlg* KvGLMenu::StockBoxPanel() const {
    return dynamic_cast<KvZmpDlg*>(Panel(KvPanel::kStockBox));
}

void KvGLMenu::OnWorkNew(int) {
    ActivateSlot(KvPanel::kStockBox);
}

int KvGLMenu::RunReverseSide() {
    KvAlterWorkDlg dialog(main_.Project(), settings_, main_.WorkMap());
    KvDialogBase* owner = ProjectPanel();
    return owner ? owner->RunModalChild(dialog) : dialog.DoModal();
}

void KvGLMenu::ClosePanelToPrevious() {
    if (Previous()) {
        ActivatePrevious();
    } else {
        Activate(nullptr, false);
    }
}
