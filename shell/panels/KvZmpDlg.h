#pragma once

// The stock panel: a rectangular block or an upright cylinder made into a Z-map without a CAD
// model, from a home point, sizes, a pitch and a material. "作成" builds the stock into a map of
// its own (merged onto a copy of the work in "ワークに追加"), saves it, and only then opens it as
// the work and records it as the project's work map: a refused size or a failed save leaves the
// work as it was. "NC 動作範囲" takes the box of the project's tool paths as the stock.

#include <array>
#include <functional>
#include <string>

#include "foundation/KvDialogBase.h"
#include "project/KvStockMap.h"

class KvMaterialTable;
class KvParam;
class KvProject;
class KvZmap2;

// What the panel reaches outside itself.
struct KvZmpDlgEnv {
    KvParam& settings;
    const KvMaterialTable& materials;
    KvProject& project;
    // The main object's work map: the map a stock is added to, and whose pitch it then takes.
    const KvZmap2& workMap;
    // The path a map name is saved to (the model panel's rule).
    std::function<std::string(const std::string& name)> zmpPath;
    // The open-file dispatch for a saved map: shows it as the work; false when it could not
    // (the dispatch said why).
    std::function<bool(const std::string& path)> openWork;
    // After "作成" and "キャンセル": the panel that was active before comes back.
    std::function<void()> closePanel;
};

class KvZmpDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 131;
    enum ControlId {
        kFileName = 1057,
        kFileNameLabel = 2128,
        kBox = 1015,
        kCylinder = 1045,
        kHomeLabel = 2149,
        kHomeX = 1064,
        kHomeY = 1063,
        kHomeZ = 1122,
        kLeftBottom = 1066,
        kCentre = 1062,
        kLeftTop = 1870,
        kRightTop = 1871,
        kRightBottom = 1869,
        kSizeLabel = 2150,
        kPlusLabel = 1875,
        kSizeX = 1022,
        kSizeY = 1065,
        kSizeZ = 1067,
        kMinusLabel = 1876,
        kMinusX = 1872,
        kMinusY = 1873,
        kMinusZ = 1874,
        kSplit = 1885,
        kDiameterLabel = 2151,
        kDiameter = 1038,
        kHeightLabel = 2152,
        kHeight = 1068,
        kAutoPitch = 1040,
        kPitch = 1060,
        kNcRange = 1617,
        kMaterial = 1558,
        kFeedLabel = 2154,
        kFeedCoef = 1556,
        kNewWork = 2480,
        kAddToWork = 2481,
    };
    static constexpr const char* kSizeWrongText = "サイズが間違っています。";
    static constexpr const char* kCannotCreateText = "%s が作成できません。";
    static constexpr const char* kCreatedText = "%s を作成いたしました。";
    static constexpr const char* kTooLargeText =
        "ワークが大きすぎます（%s × %s セル、上限 %s セル）。\nピッチを大きくしてください。";

    static constexpr const char* kNotMergedText =
        "ワークに追加できません。\n合成したワークが大きすぎます。";

    explicit KvZmpDlg(KvZmpDlgEnv env, vq::Window* parent = nullptr);

    // The project's name as the file name (the project panel's "新規作成").
    void SetFileName(const std::string& name);
    // Builds, saves and opens the stock as the work; 1 when it became the work.
    int OnBnClickedOk();

    std::string fileName;
    int shape = KvStockShape::kBox;
    int anchor = KvStockShape::kLeftBottom;
    std::array<double, 3> home{};
    std::array<double, 3> size{};
    std::array<double, 3> minus{};  // minus z has no visible edit and stays 0
    int split = 0;
    double diameter = 0;
    double height = 0;
    double pitch = 0.1;
    int autoPitch = 1;
    std::string material;
    double feedCoef = 0;
    int mode = 0;  // 0 new work, 1 add to the work

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnBnClickedCancel();
    void OnBox();
    void OnCylinder();
    void OnMaterialChange();
    void OnNcRange();
    void OnCenterSize();
    void RecalcPitch();
    void EnableShapeControls(bool cylinder);
    KvStockShape StockShape() const;
    // Steps of "作成": false when the panel is to stay open (the reason shown).
    bool CheckFields(std::string& path);
    bool BuildTarget(KvZmap2& target);
    bool SaveTarget(KvZmap2& target, const std::string& path);
    void Close();

    KvZmpDlgEnv env_;
};
