#pragma once

// What the tool window and its pages ask of the shell, answered by the dialog manager from the
// main object's project, the view's display state and the panels. The manager hands it to the
// tool window and to the calculation panel's tool picker when it makes them.

#include <string>

#include "foundation/KvMachinePages.h"
#include "shell/menu/KvGLMenu.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolShellServices.h"

class KvGLMenu::ToolServices : public KvToolWindowServices, public KvToolShellServices {
public:
    explicit ToolServices(KvGLMenu& menu);
    ToolServices(const ToolServices&) = delete;
    ToolServices& operator=(const ToolServices&) = delete;

    KvCalcSetData* GetProgramBlock(int slot) override;
    std::string GetProgramHolderName(int slot) const override;
    void SetTool(int slot, const KvToolRecord& tool, int flag) override;
    int GetRadiusCentre() const override;
    double GetHeadAngle(double angle) const override;
    int GetProgramVisible(int slot) const override;
    void SetProgramVisible(int slot, int visible) override;
    void SetOnOffToolName(const std::string& name) override;
    void SetDisplayFlags(int work, int product, int nc, int toolPreview) override;
    void Redraw() override;

    void ActivatePrevious() override;
    void RefreshCalcDialogs(int flag) override;

private:
    KvGLMenu& menu_;
};

// The holders' names as the machine panel's head list asks for them.
class KvGLMenu::HeadNames : public KvHolderNameSource {
public:
    explicit HeadNames(KvGLMenu& menu);
    HeadNames(const HeadNames&) = delete;
    HeadNames& operator=(const HeadNames&) = delete;

    std::vector<std::string> HolderNames() const override;

private:
    KvGLMenu& menu_;
};
