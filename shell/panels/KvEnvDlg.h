#pragma once

// The environment window ("環境設定"): a tab control over the general page, the optimisation
// options page, the material page and the data conversion page. The settings pages show what
// was last loaded into them and store only with their own "更新"; closing the window loads
// them again, so edits that were not applied are dropped, and writes the material table.
//
// The material page edits the run's material table, which the main object reads at start-up.

#include <functional>
#include <string>

#include "foundation/KvDialogBase.h"
#include "foundation/KvMaterialTable.h"
#include "shell/panels/KvMaterialDlg.h"
#include "shell/panels/KvOptionCalcD.h"
#include "shell/panels/KvOptionDlg.h"
#include "shell/panels/KvOptionSet.h"

class KvParam;

struct KvEnvDlgEnv {
    // The main program's path: the conversion programs lie beside it.
    std::string mainProgram;
    // Keeps the windows drawn while the conversion client is waited for.
    std::function<void()> pump;
    // Tool reload and redisplay for the general page; its settings reload is the window's.
    KvOptionDlgHooks hooks;
};

class KvEnvDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 141;
    enum ControlId { kTabs = 1167 };
    enum Page { kGeneralPage = 0, kCalcPage = 1, kMaterialPage = 2, kOptionPage = 3, kPageCount };

    KvEnvDlg(KvParam& settings, KvMaterialTable& materials, KvEnvDlgEnv env,
             vq::Window* parent = nullptr);

    // Loads the three settings pages from the settings; the material page keeps its table.
    void LoadPages(KvParam& settings);
    // Selects tab n and shows page n only.
    void ShowPage(int n);
    int CurrentPage() const { return current_; }

    KvOptionDlg& GeneralPage() { return general_; }
    KvOptionCalcD& CalcPage() { return calc_; }
    KvMaterialDlg& MaterialPage() { return material_; }
    KvOptionSet& OptionPage() { return option_; }
    KvMaterialTable& Materials() { return materials_; }

    void NextControl() override;
    void PrevControl() override;

protected:
    void OnInitDialog() override;

private:
    vq::Dialog& Page(int n);
    void OnClose();

    KvParam& settings_;
    KvMaterialTable& materials_;
    KvOptionDlg general_;
    KvOptionCalcD calc_;
    KvMaterialDlg material_;
    KvOptionSet option_;
    int current_ = kGeneralPage;
};
