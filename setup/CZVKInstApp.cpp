/*
 * Chooses between building a package and the interactive installer; the installer dialog is shown
 * only after OpenPackage has prepared its state and returned 0.
 */
#include "setup/CZVKInstApp.h"

#include "platform/MessageService.h"
#include "setup/CZVKInstDlg.h"
#include "setup/KvPackageBuilder.h"
#include "setup/ZVKFolder.h"

int CZVKInstApp::InitInstance(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1) return BuildPackage(arguments[0]) > 0 ? 0 : 1;
    ZVKFolder start(env_);
    if (start.DoModal() != vq::IdOk) return 0;
    CZVKInstDlg installer(env_);
    if (installer.OpenPackage() != 0) return -1;
    installer.DoModal();
    return 0;
}
