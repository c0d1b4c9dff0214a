#pragma once

// The project's tool changer as the calculation dialog lets the user review it ("プロジェクト
// (工具)"): an ATC page over a table of the panel's own, and "加工機に登録", which registers that
// table in the machine and saves the machine file. The calculation dialog copies the project's
// table in before running the panel and takes it back after OK; Cancel leaves the project's
// table alone. The panel and its table live as long as the calculation dialog; each run makes
// the windows anew.

#include "foundation/KvMachineATC.h"
#include "platform/Dialog.h"

class KvMachineDlg;
class KvToolProjectServices;

class KvCalcTool : public vq::Dialog {
public:
    static constexpr int kTemplateId = 199;
    // Pockets of the panel's table before the project's table is copied in.
    static constexpr int kPockets = 100;
    enum ControlId { kRegisterMachine = 2431 };

    // The project names the machine the table is registered in; the picker names the pockets'
    // tools.
    KvCalcTool(KvMachineDlg& machine, const KvToolProjectServices& project, KvToolPicker* picker,
               vq::Window* parent = nullptr);

    KvMachineATC& AtcPage() { return atcPage_; }

    // OK: the page's controls and its shown tab go into the table, and the dialog ends.
    void OnOK() override;
    void OnCancel() override;
    // Registers the table in the machine named by the project and saves its machine file.
    void OnRegisterMachine();

protected:
    void OnInitDialog() override;

private:
    KvMachineDlg& machine_;
    const KvToolProjectServices& project_;
    KvAtcTable table_;
    KvMachineATC atcPage_;
};
