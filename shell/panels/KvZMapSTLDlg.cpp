/*
 * Drives the panel that turns a CAD model or STL into a Z-map. OpenModelFile converts the model if
 * needed, measures the STL and lets Fill derive size, origin and pitch. The members hold the
 * panel's state: handlers read the controls into them, change them and write them back, and Job
 * packs them for the stamper. Stamping starts either from the panel through Execute or from a
 * caller's request through ConvertStl, which also brings the prepared job back into the members.
 */
#include "shell/panels/KvZMapSTLDlg.h"

#include <vector>

#include "foundation/KvMaterialTable.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "geometry/KvStlMesh.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvModelConverter.h"
#include "shell/panels/KvZMapNCDlg.h"

namespace {

using vq::ControlKind;
using ZMSTLD = KvZMapSTLDlg;

constexpr char kCaption[] = "STL ファイル変換";
constexpr char kStlProgressTitle[] = "STL 変換";
constexpr char kMeasuringText[] = "STL サイズ計算";
constexpr char kMeasuredText[] = "STL サイズ計算 .... 終了";
// Upper limit of the gap field, enforced in DoDataExchange.
constexpr double kMaxGap = 1000;

// The converter's step by the model's kind (none for an STL).
const char* ConversionText(KvModelType type) {
    switch (type) {
        case kModelIges:
            return "IGES -> STL";
        case kModelParasolid:
            return "Parasolid -> STL";
        case kModelStep:
            return "STEP -> STL";
        case kModelStl:
            break;
    }
    // An STL needs no conversion, so OpenModelFile does not ask for a text in that case.
    return "";
}

const vq::DialogTemplate kZMapSTLDlgTemplate{
    ZMSTLD::kTemplateId,
    kCaption,
    236,
    236,
    {
        {ZMSTLD::kFileButton, ControlKind::PushButton, "ファイル", {8, 8, 40, 14}},
        {ZMSTLD::kModelFile, ControlKind::Edit, "", {52, 9, 176, 12}, vq::ReadOnly},
        {ZMSTLD::kSizeLabel, ControlKind::Static, "サイズ  X", {8, 30, 40, 10}},
        {ZMSTLD::kSizeX, ControlKind::Edit, "", {52, 28, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "Y", {106, 30, 8, 10}},
        {ZMSTLD::kSizeY, ControlKind::Edit, "", {116, 28, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "Z", {170, 30, 8, 10}},
        {ZMSTLD::kSizeZ, ControlKind::Edit, "", {178, 28, 50, 12}},
        {ZMSTLD::kOriginLabel, ControlKind::Static, "原点    X", {8, 46, 40, 10}},
        {ZMSTLD::kOriginX, ControlKind::Edit, "", {52, 44, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "Y", {106, 46, 8, 10}},
        {ZMSTLD::kOriginY, ControlKind::Edit, "", {116, 44, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "Z", {170, 46, 8, 10}},
        {ZMSTLD::kOriginZ, ControlKind::Edit, "", {178, 44, 50, 12}},
        {ZMSTLD::kZmpLabel, ControlKind::Static, "ZMP ファイル", {8, 64, 54, 10}},
        {ZMSTLD::kZmpFile, ControlKind::Edit, "", {64, 62, 164, 12}},
        {ZMSTLD::kFlipX, ControlKind::CheckBox, "X軸反転", {8, 80, 50, 12}},
        {ZMSTLD::kFlipY, ControlKind::CheckBox, "Y軸反転", {62, 80, 50, 12}},
        {ZMSTLD::kNcRange, ControlKind::PushButton, "NC 動作範囲", {160, 79, 68, 14}},
        {ZMSTLD::kNewMap, ControlKind::RadioButton, "新規作成", {8, 98, 56, 12}, vq::Group},
        {ZMSTLD::kAddToWork, ControlKind::RadioButton, "ワークに追加", {68, 98, 64, 12}},
        {ZMSTLD::kKeepSize, ControlKind::CheckBox, "元サイズ", {160, 98, 56, 12}, vq::Disabled},
        {ZMSTLD::kPitchFromSize, ControlKind::CheckBox, "ピッチ計算", {8, 116, 56, 12}},
        {ZMSTLD::kPitch, ControlKind::Edit, "", {68, 116, 50, 12}},
        {ZMSTLD::kPreMachining, ControlKind::RadioButton, "加工前", {8, 134, 50, 12}, vq::Group},
        {ZMSTLD::kProduct, ControlKind::RadioButton, "製品形状", {62, 134, 56, 12}},
        {ZMSTLD::kJig, ControlKind::CheckBox, "ジグ", {124, 134, 40, 12}},
        {ZMSTLD::kHard, ControlKind::CheckBox, "高硬度材", {168, 134, 60, 12}},
        {ZMSTLD::kGapLabel, ControlKind::Static, "隙間処理", {8, 154, 56, 10}},
        {ZMSTLD::kGap, ControlKind::Edit, "", {68, 152, 50, 12}},
        {ZMSTLD::kMaterialLabel, ControlKind::Static, "材質", {8, 172, 56, 10}},
        {ZMSTLD::kMaterial, ControlKind::ComboBox, "", {68, 170, 100, 12}},
        {ZMSTLD::kFeedLabel, ControlKind::Static, "送り速度（基本係数）", {8, 190, 96, 10}},
        {ZMSTLD::kFeedCoef, ControlKind::Edit, "", {108, 188, 50, 12}, vq::ReadOnly},
        {vq::IdOk, ControlKind::PushButton, "実行", {62, 212, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "閉じる", {124, 212, 50, 14}},
    }};

}  // namespace

// The pitch is preset from the settings only when workPitchType is 0; with another type the stored
// value is not taken and the pitch starts at 0. The gap starts from the value OnExecute last
// stored.
KvZMapSTLDlg::KvZMapSTLDlg(KvModelToZmap& stamper, KvModelConverter& converter, KvParam& settings,
                           const KvMaterialTable& materials, KvZMapSTLEnv env, vq::Window* parent)
    : KvDialogBase(kZMapSTLDlgTemplate, parent),
      pitch(settings.workPitchType == 0 ? settings.workPitchVal : 0),
      gap(settings.stlExpand),
      stamper_(stamper),
      converter_(converter),
      settings_(settings),
      materials_(materials),
      env_(std::move(env)),
      progress_(this) {
    On(vq::Notify::Click, kFileButton, [this] { OnFileButton(); });
    On(vq::Notify::Click, vq::IdOk, [this] { OnExecute(); });
    On(vq::Notify::Click, vq::IdCancel, [this] { OnClose(); });
    On(vq::Notify::Click, kNewMap, [this] { OnMapMode(); });
    On(vq::Notify::Click, kAddToWork, [this] { OnMapMode(); });
    On(vq::Notify::Click, kJig, [this] { OnJig(); });
    On(vq::Notify::Click, kHard, [this] { OnHardMaterial(); });
    On(vq::Notify::Click, kFlipX, [this] { OnFlip(kFlipX); });
    On(vq::Notify::Click, kFlipY, [this] { OnFlip(kFlipY); });
    On(vq::Notify::SelChange, kMaterial, [this] { OnMaterialSelected(); });
    On(vq::Notify::Click, kNcRange, [this] { OnNcRange(); });
}

void KvZMapSTLDlg::OnInitDialog() {
    RelabelFromCatalog({{vq::kDialogCaption, "WORK-TRANS-DLG", "TITLE"},
                        {kFileButton, "COMMON", "FILE"},
                        {kSizeLabel, "WORK-TRANS-DLG", "SIZE"},
                        {kOriginLabel, "WORK-TRANS-DLG", "ORIGIN"},
                        {kZmpLabel, "WORK-TRANS-DLG", "ZMP"},
                        {kFlipX, "WORK-TRANS-DLG", "MIRROR-X"},
                        {kFlipY, "WORK-TRANS-DLG", "MIRROR-Y"},
                        {kNcRange, "WORK-TRANS-DLG", "NC-AREA"},
                        {kNewMap, "WORK-TRANS-DLG", "NEW-WORK"},
                        {kAddToWork, "WORK-TRANS-DLG", "ADD-DATA"},
                        {kPitchFromSize, "WORK-TRANS-DLG", "PITCH"},
                        {kPreMachining, "WORK-TRANS-DLG", "UNCUT"},
                        {kProduct, "COMMON", "CAD-WORK"},
                        {kJig, "WORK-TRANS-DLG", "ZIG"},
                        {kGapLabel, "WORK-TRANS-DLG", "GAP-EDIT"},
                        {kMaterialLabel, "COMMON", "MATERIAL"},
                        {kFeedLabel, "WORK-TRANS-DLG", "FEED-RATIO"},
                        {vq::IdOk, "WORK-TRANS-DLG", "EXEC"},
                        {vq::IdCancel, "WORK-TRANS-DLG", "CANCEL"}});
    // The list is filled before WriteControls, which passes the current material to the combo box.
    vq::Control& combo = Item(kMaterial);
    combo.ClearItems();
    for (const std::string& name : materials_.Names()) combo.AddItem(name);
    EnableForMode();
    WriteControls();
}

void KvZMapSTLDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kModelFile, modelPath);
    dx.Text(kSizeX, size[0]);
    dx.Text(kSizeY, size[1]);
    dx.Text(kSizeZ, size[2]);
    dx.Text(kOriginX, origin[0]);
    dx.Text(kOriginY, origin[1]);
    dx.Text(kOriginZ, origin[2]);
    dx.Text(kZmpFile, zmpName);
    dx.Check(kFlipX, flipX);
    dx.Check(kFlipY, flipY);
    // The radio value is the position in the group: 0 for a new map, 1 for adding to the work.
    // EnableForMode and Job test these numbers, so the buttons must keep their order.
    dx.Radio(kNewMap, addToWork);
    dx.Check(kPitchFromSize, pitchFromSize);
    dx.Text(kPitch, pitch);
    // Here 0 is the shape before machining and 1 the product, as Job expects.
    dx.Radio(kPreMachining, product);
    dx.Check(kJig, jig);
    dx.Check(kHard, hard);
    dx.Check(kKeepSize, keepSize);
    dx.Text(kGap, gap).Range(0, kMaxGap);
    dx.ComboText(kMaterial, material);
    dx.Text(kFeedCoef, feedCoef);
}

void KvZMapSTLDlg::RefreshControls() {
    // Callers may set members before the window exists; OnInitDialog shows them when it is
    // created.
    if (!IsCreated()) return;
    EnableForMode();
    WriteControls();
}

void KvZMapSTLDlg::SetZmpName(const std::string& name) {
    zmpName = name;
    RefreshControls();
}

// Reports a cancel and clears the flag, so one cancel is answered once. The flag is needed because
// RunConverter's callback may already have taken the request from the progress window.
bool KvZMapSTLDlg::TakeCancel() {
    const bool cancelled = cancelled_ || progress_.TakeCancelRequest() != 0;
    cancelled_ = false;
    return cancelled;
}

// Runs the converter with the progress window attached; start and last bound the part of the bar
// it may use. The path of the resulting STL comes back in stl, and 0 means that there is none.
int KvZMapSTLDlg::RunConverter(const std::string& model, std::string& stl, int start, int last) {
    KvConversionProgress progress;
    progress.start = start;
    progress.last = last;
    progress.setPosition = [this](int position) { progress_.SetPos(position); };
    progress.pump = [this] { progress_.PumpMessages(); };
    progress.cancelled = [this] {
        // The request is latched, so later polls in the same conversion still answer true until
        // TakeCancel clears it.
        if (progress_.TakeCancelRequest()) cancelled_ = true;
        return cancelled_;
    };
    const std::string project = env_.projectFile ? env_.projectFile() : std::string();
    return converter_.RunConverter(model, project, stl, progress);
}

// Conversion takes the bar from 1 to 80 and measuring the rest. The members change only after the
// bounds are read, so a failed conversion or an unreadable STL leaves the previous model in the
// panel. Each way out hides the progress window.
int KvZMapSTLDlg::OpenModelFile(const std::string& path, bool takeName) {
    const KvModelType type = DetectModelType(path);
    if (!progress_.IsCreated()) progress_.Create();
    progress_.Show(1, MsgText(MsgOf("PROJECT-INFO-DLG", "TRANS-WORK"), kStlProgressTitle).c_str());
    // An STL is measured where it lies; for other kinds the converter replaces this path.
    std::string stl = path;
    if (type != kModelStl) {
        progress_.SetText(ConversionText(type));
        progress_.SetPos(1);
        if (!RunConverter(path, stl, 1, 80)) {
            progress_.Hide();
            return 0;
        }
    }
    progress_.SetText(MsgText(MsgOf("WORK-TRANS-DLG", "START-CALC"), kMeasuringText));
    progress_.SetPos(80);
    KvStlMesh mesh;
    KvStlBox box{};
    if (mesh.ReadBounds(stl, box) != KvStlMesh::kRead) {
        progress_.Hide();
        vq::ShowMessage(MsgText(MsgOf("FILE-MSG", "CANNOT-OPEN-STL")));
        return 0;
    }
    // The name comes from the model the caller gave, not from the converted STL.
    if (takeName) zmpName = vq::SplitPath(path).name;
    // The transform belonged to the previous model, and Job would otherwise hand it to the stamper
    // with the new one.
    transform_.reset();
    Fill(stl, box);
    progress_.SetText(MsgText(MsgOf("WORK-TRANS-DLG", "END-CALC"), kMeasuredText));
    progress_.SetPos(100);
    RefreshControls();
    progress_.Hide();
    return 1;
}

// Keeps the measured bounds as they were read and derives the size and origin from them with the
// current flips. OnFlip can thus call it again without one flip building on another. Sizes and
// origins typed by hand are overwritten.
void KvZMapSTLDlg::Fill(const std::string& stl, const std::array<double, 6>& bounds) {
    modelPath = stl;
    bounds_ = bounds;
    KvStampFields fields = Job().fields;
    SetSizeFromBounds(bounds_, fields);
    size = fields.size;
    origin = fields.origin;
    // Must follow SetSizeFromBounds, because the pitch is computed from the new fields.
    if (pitchFromSize) pitch = stamper_.ComputedPitch(fields);
}

// Snapshot of the members for the stamper. The output path and type are not set here; Execute adds
// them, and ConvertStl passes them to PrepareConversion.
KvStampJob KvZMapSTLDlg::Job() const {
    KvStampJob job;
    job.stlPath = modelPath;
    job.transform = transform_;
    job.zmpName = zmpName;
    job.product = product == 1;
    KvStampFields& f = job.fields;
    f.size = size;
    f.origin = origin;
    f.flipX = flipX != 0;
    // At most one flip reaches the stamper and X wins: with both members set, the job has flipX
    // true and flipY false.
    f.flipY = flipY != 0 && flipX == 0;
    f.addToWork = addToWork == 1;
    f.pitch = pitch;
    f.jig = jig != 0;
    f.hard = hard != 0;
    f.keepSize = keepSize != 0;
    f.gap = gap;
    f.material = material;
    return job;
}

// Counterpart of Job for ConvertStl: the panel then shows the values the stamper was given.
void KvZMapSTLDlg::TakeJob(const KvStampJob& job) {
    modelPath = job.stlPath;
    transform_ = job.transform;
    zmpName = job.zmpName;
    const KvStampFields& f = job.fields;
    size = f.size;
    origin = f.origin;
    addToWork = f.addToWork ? 1 : 0;
    pitch = f.pitch;
    jig = f.jig ? 1 : 0;
    hard = f.hard ? 1 : 0;
    keepSize = f.keepSize ? 1 : 0;
    gap = f.gap;
    material = f.material;
}

// Returns 0 only for a failed stamp. The panel closes only when the map was saved and the panel is
// showing; another outcome returns 1 and leaves it open.
int KvZMapSTLDlg::Execute(const std::string& output, int type) {
    KvStampJob job = Job();
    job.output = output;
    job.type = type;
    const KvStampOutcome outcome = stamper_.Execute(job);
    if (outcome == KvStampOutcome::kFailed) return 0;
    if (outcome == KvStampOutcome::kSaved && IsVisible()) Close();
    return 1;
}

KvStlResult KvZMapSTLDlg::ConvertStl(const KvStlRequest& request, const std::string& output,
                                     int type) {
    // The panel's current values are the base for the request. When no job can be prepared, the
    // members stay untouched.
    const std::optional<KvStampJob> job = stamper_.PrepareConversion(request, Job(), output, type);
    if (!job) return KvStlResult::kFileError;
    // Taken over before stamping, so the fields show the job even if the stamp then fails.
    TakeJob(*job);
    RefreshControls();
    return stamper_.Execute(*job) == KvStampOutcome::kFailed ? KvStlResult::kReported
                                                             : KvStlResult::kConverted;
}

void KvZMapSTLDlg::OnFileButton() {
    // Typed values must reach the members first, since OpenModelFile ends by writing the members
    // over the controls.
    ReadControls();
    std::vector<std::string> chosen;
    {
        // The scope ends before OpenModelFile runs, so the modal state covers just the chooser.
        ModalChildScope modal(*this);
        vq::FileChooserRequest request{vq::FileChooserMode::Open, kModelFilter, {}};
        chosen = vq::ChooseFiles(request);
    }
    // An empty choice means the chooser was cancelled. Passing false keeps the Z-map name already
    // entered.
    if (!chosen.empty()) OpenModelFile(chosen.front(), false);
}

void KvZMapSTLDlg::OnExecute() {
    ReadControls();
    Execute({}, 0);
    // The gap is the user's choice for the next model too, whatever came of this one.
    settings_.stlExpand = gap;
}

void KvZMapSTLDlg::OnClose() {
    Close();
}

void KvZMapSTLDlg::Close() {
    HidePanel();
    if (env_.closePanel) env_.closePanel();
}

// A new map takes its pitch, size and origin from the fields, so they are locked when adding to
// the work, and the keep-size box is open only then. It goes by the addToWork member, which must
// be read from the controls beforehand.
void KvZMapSTLDlg::EnableForMode() {
    const bool newMap = addToWork == 0;
    for (int id : {kPitchFromSize, kPitch, kSizeX, kSizeY, kSizeZ, kOriginX, kOriginY, kOriginZ}) {
        Item(id).Enable(newMap);
    }
    Item(kKeepSize).Enable(!newMap);
}

void KvZMapSTLDlg::OnMapMode() {
    ReadControls();
    EnableForMode();
}

void KvZMapSTLDlg::OnJig() {
    ReadControls();
    // Jig and hard material exclude each other and the box ticked last wins; clearing one leaves
    // the other as it is. OnHardMaterial mirrors this.
    if (jig) hard = 0;
    WriteControls();
}

void KvZMapSTLDlg::OnHardMaterial() {
    ReadControls();
    if (hard) jig = 0;
    WriteControls();
}

void KvZMapSTLDlg::OnFlip(int box) {
    ReadControls();
    // The box just clicked wins. With X ticked, a click on Y arrives as kFlipY, so flipX is
    // cleared and only Y stays.
    if (flipX && flipY) (box == kFlipX ? flipY : flipX) = 0;
    // Recomputed from the stored bounds, so an origin or size from the NC range is replaced by the
    // model's own.
    Fill(modelPath, bounds_);
    WriteControls();
}

void KvZMapSTLDlg::OnMaterialSelected() {
    ReadControls();
    // A material missing from the table leaves the previous coefficient standing.
    if (const auto ratios = materials_.FindRatios(material)) feedCoef = (*ratios)[0];
    WriteControls();
}

// The stock box around the NC programs' tool paths as the model's size and origin.
void KvZMapSTLDlg::OnNcRange() {
    KvZMapNCDlg range;
    // The project pointer is tested first because LoadRange takes a reference. No project and no
    // tool paths give the same message.
    if (!env_.project || !range.LoadRange(*env_.project)) {
        vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NOT-LOADNC")));
        return;
    }
    if (RunModalChild(range) != vq::IdOk) return;
    // Read after the dialog is accepted and before the box is stored: the other fields keep what
    // was typed, while the old size and origin cannot overwrite the new ones.
    ReadControls();
    const std::array<double, 6> box = range.GetStockBox();
    origin = {box[0], box[1], box[2]};
    size = {box[3], box[4], box[5]};
    // Job already carries the new size here, so the pitch fits the stock box and not the model.
    if (pitchFromSize) pitch = stamper_.ComputedPitch(Job().fields);
    WriteControls();
}
