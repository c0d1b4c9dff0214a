#pragma once

// The four pages of the project wizard, each a child dialog of the wizard's tab control that
// works on the wizard's working record: the job's work folder (page 0), its two shapes (page 1),
// its instruction sheet, material and NC folders (page 2), and the run with its checks (page 3).
// The wizard asks the shown page before it shows another (CanLeavePage) and tells the new page
// (OnShowPage).

#include <array>
#include <optional>
#include <string>

#include "foundation/KvColorButton.h"
#include "foundation/KvParam.h"
#include "platform/Dialog.h"

class KvProjWiz;
class KvWizParam;

class KvProjWizP : public vq::Dialog {
public:
    KvProjWizP(vq::DialogTemplate dialogTemplate, KvProjWiz& wizard);

    // The page is shown; true.
    virtual bool OnShowPage() { return true; }
    // Asked before another page is shown; false keeps this one.
    virtual bool CanLeavePage() { return true; }

protected:
    KvWizParam& Record();
    // The sub-folder of the job's work folder, or the work folder itself for an empty name.
    std::string JobFolder(const std::string& subFolder);
    // The choosers, with the wizard marked as running a modal child meanwhile; empty or none
    // when the user cancels.
    std::string ChooseFile(const char* filter, const std::string& startFolder);
    std::optional<std::string> ChooseFolder(const std::string& startFolder);
    // Takes the controls into the record; false (the refusal shown) when one is refused.
    bool TakeValues() { return UpdateData(true); }

    KvProjWiz& wizard_;
};

// "フォルダ指定"
class KvProjWizP0 : public KvProjWizP {
public:
    static constexpr int kTemplateId = 250;
    enum ControlId { kWorkFolder = 2317, kChooseWorkFolder = 2318, kParameters = 2348 };

    explicit KvProjWizP0(KvProjWiz& wizard);
    bool CanLeavePage() override;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void OnChooseWorkFolder();
    void OnParameters();
};

// "STL 読み込み"
class KvProjWizP1 : public KvProjWizP {
public:
    static constexpr int kTemplateId = 251;
    enum ControlId {
        kChooseWork = 2320,
        kWorkPath = 2340,
        kWorkConverted = 2344,
        kWorkShift = 2338,
        kWorkShiftX = 2342,
        kWorkShiftY = 2329,
        kWorkShiftZ = 2382,
        kWorkMapName = 2333,
        kChooseProduct = 2365,
        kProductPath = 2341,
        kProductConverted = 2378,
        kProductShift = 2339,
        kProductShiftX = 2385,
        kProductShiftY = 2388,
        kProductShiftZ = 2391,
        kProductMapName = 2336,
        kShowWork = 2352,
        kShowProduct = 2353,
        kLoadShapes = 2346,
    };

    explicit KvProjWizP1(KvProjWiz& wizard);
    bool CanLeavePage() override;
    // The shift edits follow their switches.
    void EnableShifts();

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnChooseShape(bool product);
    void OnShift();
    void OnShowShapes();
    void OnLoadShapes();
    void ForgetMovedConversions();
};

// "NC 入出力"
class KvProjWizP2 : public KvProjWizP {
public:
    static constexpr int kTemplateId = 252;
    enum ControlId {
        kChooseSheet = 2393,
        kSheetPath = 2343,
        kShapeSheet = 2040,
        kStructureSheet = 1971,
        kMaterial = 1558,
        kSheetLoaded = 2345,
        kChooseNcFolder = 1718,
        kNcFolder = 1708,
        kChooseSaveFolder = 2347,
        kSaveFolder = 2326,
        kCalculation = 2331,
    };

    explicit KvProjWizP2(KvProjWiz& wizard);
    bool OnShowPage() override;
    bool CanLeavePage() override;
    // The materials of the tool table in the combo, the current one selected.
    void FillMaterials();

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnChooseSheet();
    void OnSheetType();
    void OnMaterial();
    void OnChooseFolder(bool ncFolder);
    void OnCalculation();
    void SelectMaterial();
    // Asks the question when the condition holds; true when the user wants to stay (Yes).
    bool StaysFor(bool condition, const char* question);
};

// "実行・確認"
class KvProjWizP3 : public KvProjWizP {
public:
    static constexpr int kTemplateId = 253;
    enum ControlId {
        kShowNc = 2354,
        kToolFolder = 1024,
        kStart = 2394,
        kErrors = 2367,
        kCompare = 2093,
        kReport = 1978,
        kStatus = 2323,
        kNextProject = 1,  // IDOK
        kFinish = 2,       // IDCANCEL
        kLimit0 = 2403,
        kLimit1 = 2400,
        kLimit2 = 2404,
        kLimit3 = 2401,
    };
    static constexpr std::array<int, KvParam::kCheckColorCount> kColorIds{1158, 2095, 2096, 2097,
                                                                          2402};

    explicit KvProjWizP3(KvProjWiz& wizard);
    bool OnShowPage() override;

    // "計算開始": the sheet read into the project, the shapes, the calculation, the NC display
    // and the write-back, in this order; a failed sheet load or write-back ends the run there.
    void OnStart();
    // The status line of the last run emptied.
    void ClearStatus() { status_.clear(); }
    // The report button's colours, as the calculation panel sets those of its own.
    void SetReportButtonColor(vq::ColorRef text, vq::ColorRef face);

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void ShowCheckColors();
    void OnChooseColor(int index);
    void OnErrors();
    void OnCompare();
    void OnReport();
    void OnShowNc();
    void OnNextProject();
    void OnFinish();
    // The run's steps; each false when the run ends there.
    bool RunSheet();
    bool RunCalculation();

    std::string status_;
    std::array<double, 4> limits_{};
    KvColorButton reportButton_;
    std::array<KvColorButton, KvParam::kCheckColorCount> colorButtons_;
};
