#pragma once

// "STL ファイル変換": the panel that turns a 3-D model into a Z-map. An STL is measured directly;
// an IGES or STEP model goes through the CAD converter first (KvModelConverter, which reuses a
// current STL). The user sets size, origin, pitch, gap, material and how the model lies, and
// "実行" stamps it into a new map or onto the work, saves it and makes it the project's work or
// product shape (KvModelToZmap). Callers that convert without showing the panel (the IGES
// shape sets) use ConvertStl, which fills the fields from the model and runs the same step.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "foundation/KvDialogBase.h"
#include "foundation/KvRunningDlg.h"
#include "project/KvModelToZmap.h"

class KvMaterialTable;
class KvModelConverter;
class KvParam;
class KvProject;

// What the panel asks of its surroundings.
struct KvZMapSTLEnv {
    // The project file's path (a converted STL goes beside it with PROJECT-FOLDER 1); empty
    // when the project has none.
    std::function<std::string()> projectFile;
    // "閉じる" and a finished stamping: the previous panel comes back. Empty: the panel hides.
    std::function<void()> closePanel;
    // The project whose NC programs "NC 動作範囲" measures; none: it finds no programs.
    const KvProject* project = nullptr;
};

class KvZMapSTLDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 163;
    enum ControlId {
        kFileButton = 1054,
        kModelFile = 1046,
        kSizeX = 1047,
        kSizeY = 1049,
        kSizeZ = 1051,
        kOriginX = 1048,
        kOriginY = 1050,
        kOriginZ = 1061,
        kZmpFile = 1055,
        kFlipX = 1929,
        kFlipY = 1991,
        kNcRange = 1651,
        kNewMap = 1328,
        kAddToWork = 1329,
        kPitchFromSize = 1041,
        kPitch = 1056,
        kPreMachining = 1609,
        kProduct = 1610,
        kJig = 1330,
        kHard = 2409,
        kKeepSize = 2255,
        kGap = 1594,
        kMaterial = 1636,
        kFeedCoef = 1637,
        kSizeLabel = 2181,
        kOriginLabel = 2182,
        kZmpLabel = 2183,
        kGapLabel = 2184,
        kMaterialLabel = 2153,
        kFeedLabel = 2154,
    };
    static constexpr const char* kModelFilter =
        "STL File (*.stl)|*.stl|IGES File (*.igs;*.iges)|*.igs;*.iges|"
        "STEP File (AP203/214) (*.stp;*.step)|*.stp;*.step|"
        "Parasolid File (*.x_t;*.xmt_txt;*.x_b;*.xmt_bin)|*.x_t;*.xmt_txt;*.x_b;*.xmt_bin|"
        "All Files (*.*)|*.*|";

    KvZMapSTLDlg(KvModelToZmap& stamper, KvModelConverter& converter, KvParam& settings,
                 const KvMaterialTable& materials, KvZMapSTLEnv env, vq::Window* parent = nullptr);

    // Measures the model (converting it first unless it is an STL) and shows its size; 1 when
    // the size is known. takeName: the ZMP file name becomes the model's base name.
    int OpenModelFile(const std::string& path, bool takeName);
    // Stamps the STL of the fields (see KvModelToZmap::Execute); 1 or 0.
    int Execute(const std::string& output, int type);
    // A caller's conversion through the panel's fields (see KvModelToZmap::PrepareConversion):
    // kFileError when the STL's bounds cannot be read, else the stamping's real outcome.
    KvStlResult ConvertStl(const KvStlRequest& request, const std::string& output, int type);
    // The STL of a CAD model (made, or reused while current); 1 with its path in stl.
    // Progress goes from start to last on the panel's progress window while it is shown.
    int RunConverter(const std::string& model, std::string& stl, int start, int last);
    void SetZmpName(const std::string& name);
    // Shows the members in the controls (once the window exists).
    void RefreshControls();
    // The panel's progress window (the shape sets show their own steps in it).
    KvRunningDlg& Progress() { return progress_; }
    // A cancel asked for in the progress window since the last call (also one that ended a
    // converter run).
    bool TakeCancel();

    std::string modelPath;
    std::array<double, 3> size{};
    std::array<double, 3> origin{};
    std::string zmpName;
    int flipX = 0;
    int flipY = 0;
    int addToWork = 0;  // radio: 0 new map, 1 add to work
    int pitchFromSize = 1;
    double pitch = 0;
    int product = 0;  // radio: 0 pre-machining work, 1 product shape
    int jig = 0;
    int hard = 0;
    int keepSize = 0;
    double gap = 0;
    std::string material;
    double feedCoef = 0;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnFileButton();
    void OnExecute();
    void OnClose();
    void OnMapMode();
    void OnJig();
    void OnHardMaterial();
    void OnFlip(int box);
    void OnMaterialSelected();
    void OnNcRange();
    void EnableForMode();
    void Fill(const std::string& stl, const std::array<double, 6>& bounds);
    KvStampJob Job() const;
    void TakeJob(const KvStampJob& job);
    void Close();

    KvModelToZmap& stamper_;
    KvModelConverter& converter_;
    KvParam& settings_;
    const KvMaterialTable& materials_;
    KvZMapSTLEnv env_;
    KvRunningDlg progress_;
    std::array<double, 6> bounds_{};
    std::optional<std::array<double, 16>> transform_;
    bool cancelled_ = false;
};
