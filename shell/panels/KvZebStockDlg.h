#pragma once

// "ストック設定": the panel of projects made from an instruction sheet whose shapes come as IGES
// files beside the sheet's CSV file. Every process names a stock model (NC-STOCK) and a
// material (NC-MATERIAL); the panel lists them, lets the user edit them, imports the shape set,
// shows the converted shapes and prepares the calculation by putting a work-change script before
// each group of processes that starts from another stock.

#include <functional>
#include <string>
#include <vector>

#include "foundation/KvDialogBase.h"

class KvMaterialTable;
class KvProject;

// What the panel works with besides the project.
struct KvZebStockEnv {
    KvProject* project = nullptr;
    // The registered materials, which a converted material name must be one of.
    const KvMaterialTable* materials = nullptr;
    // The sheet-to-registered material names (Varnquil.mtb).
    std::string conversionFile;
    // The shape set beside the sheet made into the project's maps: the folder (with its
    // separator), the main material (empty: nothing is converted, only the processes'
    // calculation switches are set) and the shape names. 1 when it succeeded.
    std::function<int(const std::string& folder, const std::string& material,
                      const std::vector<std::string>& names)>
        convertShapes;
    // This panel becomes the dialog manager's active one.
    std::function<void()> becomeActive;
    // The calculation panel takes the project, shows it and becomes the active one.
    std::function<void()> showCalculation;
    std::function<void()> redraw;
    // "閉じる": back to the panel before, or none.
    std::function<void()> closePanel;
};

class KvZebStockDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 267;
    enum ControlId {
        kList = 2425,
        kShowStock = 2423,
        kShowSurf = 2424,
        kStockModel = 2426,
        kMaterial = 1552,
        kMainMaterial = 2430,
        kUpdate = 1014,
        kEdit = 2374,
        kCancelEdit = 2427,
        kImport = 2422,
    };
    // Longest shape name, and how many names the shape set takes.
    static constexpr std::size_t kMaxNameBytes = 63;
    static constexpr std::size_t kMaxShapeNames = 20;
    static constexpr std::size_t kMaxSurfFiles = 10;
    // Stock changes the preparation puts scripts before.
    static constexpr std::size_t kMaxStockChanges = 20;

    explicit KvZebStockDlg(KvZebStockEnv env, vq::Window* parent = nullptr);

    // The list refilled, list mode, and the folder of the project's imported sheet taken.
    int ActivatePanel() override;
    // Edit mode: only the two edits, "更新" and "編集キャンセル" are usable.
    void SetEditMode(bool edit);
    // The shape names of the set: the SURF files beside the sheet (at most ten), then the stock
    // models the processes name (at most 20 names in all). True when some process has none.
    bool CollectShapeNames(std::vector<std::string>& names);
    // 0, or -1 after a failed import.
    int ImportStatus() const { return importStatus_; }

protected:
    void OnInitDialog() override;
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void FillList();
    void OnListClick();
    void OnUpdate();
    void OnCancelEdit();
    void OnShowShape();
    // "取り込み": false when nothing was imported.
    bool OnImport();
    void OnPrepare();
    // Steps of the preparation; each false when the preparation ends there.
    bool CheckMaterials() const;
    bool EnsureImported(const std::vector<std::string>& names, bool noStock, bool& imported);
    bool EnsureMaterial(const std::vector<std::string>& names, bool imported);
    bool InsertStockScripts();
    void StartFromFirstStock();
    // The project's processes that are not work scripts.
    bool IsScript(int slot) const;

    KvZebStockEnv env_;
    KvProject& project_;
    int showStock_ = 1;
    int showSurf_ = 1;
    std::string sheetFolder_;  // drive and folder of the imported sheet, with its separator
    std::string stockModel_;
    std::string material_;
    std::string mainMaterial_;
    int importStatus_ = 0;
};
