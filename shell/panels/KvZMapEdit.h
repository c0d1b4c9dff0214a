#pragma once

// "ワーク編集": the panel that edits the project's work Z-map file (moves its origin, turns it
// over, rotates it by 90 degrees, grows it by an offset, rewrites its material), compares the
// work with a product Z-map and shows the comparison map with its five coloured bands, and sets
// the window of the work and product displays. Every edit is made on a map of its own and
// replaces the file only once it is saved (KvWorkEdit); the comparison works on copies of the
// two shapes and shows its map only once that is saved.

#include <array>
#include <string>

#include "foundation/KvColorButton.h"
#include "foundation/KvDialogBase.h"
#include "foundation/KvParam.h"
#include "foundation/KvRunningDlg.h"
#include "project/KvShapeComparison.h"
#include "shell/view/VarnquilPick.h"

class KvMaterialTable;
class KvProject;
class KvZmap2;

// What the panel reaches outside itself.
class KvZMapEditHost {
public:
    virtual ~KvZMapEditHost() = default;
    // Opens the Z-map through the open-file dispatch, which shows it as the work; false when it
    // cannot be shown.
    virtual bool OpenWorkFile(const std::string& path) = 0;
    virtual void Redraw() = 0;
    // The previous panel comes back ("閉じる" and a finished move).
    virtual void ClosePanel() = 0;
};

// The main object's maps the panel reads: the work and the product the displays show.
struct KvZMapEditMaps {
    KvZmap2& work;
    KvZmap2& product;
};

class KvZMapEdit : public KvDialogBase, public KvZMapEditRange {
public:
    static constexpr int kTemplateId = 184;
    enum ControlId {
        kMoveGroup = 2205,
        kMoveOrigin = 1611,
        kFlip = 1612,
        kRotateLeft = 1766,
        kRotateRight = 1767,
        kUnmachined = 1879,
        kX = 1523,
        kY = 1524,
        kZ = 1525,
        kMove = 1,  // IDOK
        kOffsetGroup = 2206,
        kOffsetXY = 1761,
        kOffsetZ = 1762,
        kOffset = 1760,
        kMaterialGroup = 2207,
        kMaterialLabel = 2153,
        kMaterial = 1559,
        kCoefFirst = 1561,  // 1561..1564, then 2413 and 1661
        kCoefHard = 2413,
        kCoefSpin = 1661,
        kChangeMaterial = 1557,
        kCompareGroup = 2208,
        kProductButton = 2093,
        kProductPath = 2094,
        kColor0 = 1158,
        kColor1 = 2095,
        kColor2 = 2096,
        kColor3 = 2097,
        kColor4 = 2402,
        kLimit0 = 2403,
        kLimit1 = 2400,
        kLimit2 = 2404,
        kLimit3 = 2401,
        kMaxLabel = 2213,
        kMinLabel = 2214,
        kMaximum = 1674,
        kMinimum = 1675,
        kOutline = 2081,
        kOutlineOffset = 2106,
        kIgnoreSteps = 1728,
        kRawNotCut = 2398,
        kCompare = 2092,
        kRangeOn = 1732,
        kCentreMode = 2068,
        kXMin = 1942,
        kXMax = 1944,
        kYMin = 1943,
        kYMax = 1945,
        kXTo = 2138,
        kYTo = 2215,
        kCentreX = 2069,
        kCentreY = 2070,
        kMaxWidth = 1941,
        kRedisplay = 1731,
        kClose = 2,  // IDCANCEL
    };
    static constexpr std::array<int, 6> kCoefIds{1561, 1562, 1563, 1564, 2413, 1661};
    static constexpr std::array<int, KvParam::kCheckColorCount> kColorIds{1158, 2095, 2096, 2097,
                                                                          2402};
    static constexpr std::array<int, 6> kCoefLabelIds{2154, 2209, 2210, 2211, 2212, 2412};

    KvZMapEdit(KvParam& settings, KvProject& project, KvZMapEditMaps maps,
               const KvMaterialTable& materials, KvZMapEditHost& host,
               vq::Window* parent = nullptr);

    // Fills the fields from the header of the project's work file and the product display; 0
    // (said why) when the project has no work file.
    int InitFromWork();
    // The comparison of the work display's map with the product map of the field (the wizard
    // runs it too); the comparison map becomes the work display.
    void OnCompare();
    // The comparison with the panel's settings; see CompareShapes. The extremes are shown.
    KvShapeComparison CompareShapes(KvZmap2& work, KvZmap2& product, bool quiet);

    // KvZMapEditRange: the window around a picked point, or none.
    void SetDisplayRange(const Vec3d& centre, double factor) override;
    void ResetRange() override;

    int ActivatePanel() override;
    int CanLeavePanel() override;

    // Shows the members in the controls (once the window exists).
    void RefreshControls();
    KvRunningDlg& Progress() { return progress_; }

    int operation = 0;  // radio: origin, flip, rotate left, rotate right
    int unmachined = 0;
    double x = 0, y = 0, z = 0;
    double offsetXY = 0, offsetZ = 0;
    std::string material;
    std::array<double, 6> coefs{1, 1, 1, 1, 1, 1};
    std::string productPath;
    std::array<double, 4> limits{};  // WORK-CK-P0..P3
    double maximum = 0, minimum = 0;
    int outline = 0;
    double outlineOffset = 0;
    int ignoreSteps = 0;
    int rawNotCut = 0;
    int rangeOn = 0;
    int centreMode = 1;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double centreX = 0, centreY = 0;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnMove();
    void OnOffset();
    void OnChangeMaterial();
    void OnMaterialSelected();
    void OnProductWork();
    void OnOperation();
    void OnChooseColor(int index);
    void OnCentreMode();
    void OnMaxWidth();
    void OnRedisplay();
    void OnClose();
    void EnableForModes();
    // The panel's comparison settings into the settings.
    void StoreSettings();
    KvShapeCompareSettings CompareSettings() const;
    // A failed edit of the work file said: the file as it was.
    void TellEditFailure(int result, const std::string& path);
    // The work file's path; empty after the message that there is none.
    std::string WorkFileOrSay() const;

    KvParam& settings_;
    KvProject& project_;
    KvZMapEditMaps maps_;
    const KvMaterialTable& materials_;
    KvZMapEditHost& host_;
    KvRunningDlg progress_;
    std::array<KvColorButton, KvParam::kCheckColorCount> colorButtons_;
};
