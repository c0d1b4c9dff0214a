/*
 * Converts a folder's surface and stock models into height maps, unites them into work files and
 * sets the project's processes to match. One ShapeSet object carries a whole run: surfaces first,
 * then stocks, then a surface set aside as interference, after which the united maps are saved and
 * the single files are finished. The order matters, because the first usable map fixes the pitch
 * for the later ones and the surface union is a snapshot taken before stocks are added. A cancel
 * ends the run before the united maps are saved, while a model that fails is skipped.
 */
#include "shell/panels/KvStockShapes.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/KvMaterialConvTable.h"
#include "foundation/KvMaterialTable.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvMsgText.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "platform/Path.h"
#include "project/KvFileNameTags.h"
#include "project/KvProject.h"
#include "shell/panels/KvZMapSTLDlg.h"

namespace {

// The limit is handed to each search separately, once for surfaces and once for stocks.
constexpr int kMaxShapes = 100;
// A name's offset of this size or less, in either direction, counts as no offset.
constexpr double kMinOffset = 0.001;
constexpr char kShapeSetProgressTitle[] = "CSV : 形状読み込み";
constexpr char kInterferenceText[] = "干渉面・変換";
constexpr char kSavingText[] = "ファイル保存";
constexpr char kNoOffsetMapText[] = "オフセット %s の形状が作成できません。\n[ %s ]";
constexpr char kPitchDiffersText[] = "ピッチが異なる形状は合成できません。\n[ %s ]";
constexpr char kNotUnitedText[] = "形状が合成できません。\n[ %s ]";

enum class ShapeKind { kStock = 0, kSurface = 2, kInterference = 3 };

// What one kind of shape file is called and how it is stamped.
struct ShapeRole {
    const char* pattern;
    const char* convertingText;
    const char* stampingText;
    int type;  // of KvZMapSTLDlg::ConvertStl
    ShapeKind kind;
};

constexpr ShapeRole kSurfaces{"SURF*.igs", "製品形状・変換 %s", "製品形状・変換(2) %s", 0,
                              ShapeKind::kSurface};
constexpr ShapeRole kStocks{"STOCK*.igs", "ストック形状・変換 %s", "ストック形状・変換(2) %s", 5,
                            ShapeKind::kStock};

struct Listed {
    std::string path;
    ShapeKind kind;
};

// The transform a name asks for: mirrored in x ("_X") or else in y ("_Y").
KvStlRequest RequestFor(const std::string& stl, const std::string& name) {
    KvStlRequest request;
    request.stlPath = stl;
    request.offset = -1;
    const int axis = GetAxisTag(name);
    if (axis != 0) {
        request.transformValues = 16;
        // In a 4x4 matrix, elements 0 and 5 are the x and y scales. Axis 1 negates element 0 and
        // another non-zero tag negates element 5; the other elements stay as KvStlRequest sets
        // them up.
        request.matrix[axis == 1 ? 0 : 5] = -1;
    }
    return request;
}

std::string Number(double value) {
    char text[32];
    // The format drops trailing zeros, so an offset of 0.50 is reported as 0.5.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Holds the state of a single run. It keeps references to the environment and the process names,
// so it must not outlive the call that supplied them.
class ShapeSet {
public:
    ShapeSet(const KvStockShapesEnv& env, const std::string& folder, const std::string& material,
             const std::vector<std::string>& processNames)
        : env_(env),
          panel_(*env.panel),
          folder_(folder),
          material_(material),
          processNames_(processNames) {
        // Results go beside the project file; a project without a path yet gets them in the source
        // folder.
        const std::string project = env.project->GetPath();
        target_ = project.empty() ? folder : vq::FolderOf(project);
    }

    int Run();

private:
    bool ChooseMaterial();
    // Every file of the role; false after a cancel.
    bool ConvertAll(const ShapeRole& role, const std::vector<std::string>& files);
    // Converts and stamps one model; false after a cancel.
    bool ConvertOne(const ShapeRole& role, const std::string& model);
    // The map of a converted file, grown by its name's offset; none (reported) when the offset
    // gives no map.
    std::unique_ptr<KvZmap2> Grown(const std::string& zmp, const std::string& name);
    void Unite(KvZmap2& into, const KvZmap2& map, const std::string& path);
    void ConvertInterference();
    void SaveMaps();
    void SetProcessSwitches(int stockFiles);
    void FinishListed();
    std::string Target(const std::string& name) const { return vq::AppendPath(target_, name); }

    const KvStockShapesEnv& env_;
    KvZMapSTLDlg& panel_;
    std::string folder_;
    std::string material_;
    const std::vector<std::string>& processNames_;
    std::string target_;
    std::string registered_;  // the material's registered name; empty: nothing is converted
    // all_ unites the shapes of all three kinds, surfaces_ the surfaces and the interference,
    // stocks_ the stocks, and remaining_ just those stocks whose file name is not among the
    // process names.
    KvZmap2 all_, surfaces_, stocks_, remaining_;
    std::vector<Listed> listed_;
    double pitch_ = 0;  // the first result's, shared by all
    int position_ = 0;
    int result_ = 0;
    // Filled by ConvertOne when it sets a surface aside, and used by ConvertInterference. A later
    // such surface replaces an earlier one.
    std::string interferenceStl_;
    std::string interferenceName_;
};

// Returns 0 after a refused material, after a cancel or when nothing was converted, and 1
// otherwise, apart from the case at the final return.
int ShapeSet::Run() {
    if (!ChooseMaterial()) return 0;
    // The pattern is joined on directly, so the folder has to end with its separator.
    const std::vector<std::string> surfaces = FindFiles(folder_ + kSurfaces.pattern, kMaxShapes);
    const std::vector<std::string> stocks = FindFiles(folder_ + kStocks.pattern, kMaxShapes);
    KvRunningDlg& progress = panel_.Progress();
    if (!progress.IsCreated()) progress.Create();
    progress.Show(0, kShapeSetProgressTitle);
    progress.SetPos(0);
    // Without a registered material nothing is converted; the processes are still set.
    const bool done = registered_.empty() || (ConvertAll(kSurfaces, surfaces) && [this] {
                          // At this point all_ holds surfaces alone, so a copy gives their union
                          // without merging twice. After the stocks it would be too late.
                          surfaces_.CopyFrom(all_);
                          return !panel_.TakeCancel();
                      }() && ConvertAll(kStocks, stocks));
    if (done) ConvertInterference();
    if (!done || panel_.TakeCancel()) {
        progress.Hide();
        return 0;
    }
    SaveMaps();
    SetProcessSwitches(static_cast<int>(stocks.size()));
    FinishListed();
    progress.Hide();
    // With no registered material, the presence of surface files alone gives 1, although result_
    // is still 0.
    return registered_.empty() && !surfaces.empty() ? 1 : result_;
}

// Three outcomes: an empty name or one with no conversion lets the run go on without converting, a
// converted name absent from the material table stops it with a message, and a known one becomes
// registered_.
bool ShapeSet::ChooseMaterial() {
    if (material_.empty()) return true;
    const std::optional<std::string> name = env_.conversion->Convert(material_);
    if (!name) return true;
    if (env_.materials->FindIndex(*name) < 0) {
        env_.report(MsgText(MsgOf("WORK-MSG", "CANNOT-USE-MAT")));
        return false;
    }
    registered_ = *name;
    panel_.material = registered_;
    panel_.RefreshControls();
    return true;
}

bool ShapeSet::ConvertAll(const ShapeRole& role, const std::vector<std::string>& files) {
    // A listed file accounts for 20 steps: after three listed surfaces the stocks start at 60.
    // Files that failed or were set aside are not counted.
    position_ = 20 * static_cast<int>(listed_.size());
    for (const std::string& model : files) {
        if (!ConvertOne(role, model)) return false;
    }
    return true;
}

// False means cancelled and nothing else. A model that cannot be converted gives true, so
// ConvertAll goes on to the next one.
bool ShapeSet::ConvertOne(const ShapeRole& role, const std::string& model) {
    KvRunningDlg& progress = panel_.Progress();
    const vq::PathParts parts = vq::SplitPath(model);
    const std::string name = parts.name + parts.ext;
    progress.SetPos(position_);
    progress.SetText(FormatText(role.convertingText, {name}));
    std::string stl;
    if (!panel_.RunConverter(model, stl, position_, position_ + 10)) return !panel_.TakeCancel();
    progress.SetPos(position_ + 10);
    progress.SetText(FormatText(role.stampingText, {name}));
    if (panel_.TakeCancel()) return false;
    // An interference surface stops after the first conversion step. It is kept out of all_ here
    // and stamped last, when the shared pitch is known.
    if (role.kind == ShapeKind::kSurface && HasKTag(name)) {
        interferenceStl_ = stl;
        interferenceName_ = name;
        return true;
    }
    KvStlRequest request = RequestFor(stl, name);
    // Still 0 until a first map has been loaded; from then on it is that map's x pitch.
    request.pitch = pitch_;
    request.material = registered_;
    const std::string zmp = Target(parts.name + ".zmp");
    if (panel_.ConvertStl(request, zmp, role.type) != KvStlResult::kConverted) {
        return !panel_.TakeCancel();
    }
    if (panel_.TakeCancel()) return false;
    // Listed before the map is loaded, so a file whose offset fails below still counts as a result
    // and still gets its base z in FinishListed.
    listed_.push_back({zmp, role.kind});
    position_ += 20;
    result_ = 1;
    const std::unique_ptr<KvZmap2> map = Grown(zmp, name);
    if (!map) return true;
    if (pitch_ <= 0) pitch_ = map->Header().pitchX;
    Unite(all_, *map, zmp);
    if (role.kind == ShapeKind::kStock) {
        Unite(stocks_, *map, zmp);
        // The comparison uses the file name with its extension. A stock named by a process is left
        // out of the remaining stock.
        if (!IsNameInList(name, processNames_)) Unite(remaining_, *map, zmp);
    }
    return true;
}

// Returns the map as loaded when the name asks for no offset. Otherwise the grown map replaces the
// file's content, so that file and united maps agree; if that save fails, the map is not united
// either.
std::unique_ptr<KvZmap2> ShapeSet::Grown(const std::string& zmp, const std::string& name) {
    auto map = std::make_unique<KvZmap2>();
    if (map->Load(zmp) != 1) {
        env_.report(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {zmp}));
        return nullptr;
    }
    const double offset = GetTagValue(name);
    if (std::fabs(offset) <= kMinOffset) return map;
    KvRunningDlg& progress = panel_.Progress();
    std::unique_ptr<KvZmap2> grown = map->CreateOffsetMap(
        static_cast<float>(offset), static_cast<float>(offset), KvZmap2::kProgressWhole,
        [&progress](int) { progress.PumpMessages(); });
    if (!grown) {
        env_.report(FormatText(kNoOffsetMapText, {Number(offset), zmp}));
        return nullptr;
    }
    if (!grown->Save(zmp)) {
        env_.report(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {zmp}));
        return nullptr;
    }
    return grown;
}

void ShapeSet::Unite(KvZmap2& into, const KvZmap2& map, const std::string& path) {
    // A refused merge is reported and the run continues. Differing pitches have a message of their
    // own.
    const int united = into.Merge(map);
    if (united == -1) env_.report(FormatText(kPitchDiffersText, {path}));
    if (united == 0 || united == KvZmap2::kMergeTooLarge) {
        env_.report(FormatText(kNotUnitedText, {path}));
    }
}

// The interference surface is stamped as jig, at the pitch the other shapes share.
void ShapeSet::ConvertInterference() {
    if (interferenceStl_.empty()) return;
    KvRunningDlg& progress = panel_.Progress();
    progress.SetPos(80);
    progress.SetText(kInterferenceText);
    KvStlRequest request = RequestFor(interferenceStl_, interferenceName_);
    request.pitch = pitch_;
    request.material = registered_;
    vq::PathParts parts = vq::SplitPath(interferenceStl_);
    parts.ext = ".zmp";
    // The map is written beside the intermediate STL file, under its name, and not through Target
    // like the others.
    const std::string zmp = vq::JoinPath(parts);
    if (panel_.ConvertStl(request, zmp, 2) != KvStlResult::kConverted) return;
    listed_.push_back({zmp, ShapeKind::kInterference});
    result_ = 1;
    KvZmap2 map;
    if (map.Load(zmp) != 1) return;
    Unite(all_, map, zmp);
    // surfaces_ was copied from all_ earlier, so the interference has to be merged into it
    // separately.
    Unite(surfaces_, map, zmp);
}

void ShapeSet::SaveMaps() {
    KvRunningDlg& progress = panel_.Progress();
    const float baseZ = all_.Header().baseZ;
    // The separate unions take the base z of the whole, so that they share one bottom level.
    if (surfaces_.HasGrid()) surfaces_.Header().baseZ = baseZ;
    if (stocks_.HasGrid()) stocks_.Header().baseZ = baseZ;
    progress.SetPos(90);
    progress.SetText(kSavingText);
    const auto save = [this](KvZmap2& map, const char* name) {
        if (map.HasGrid() && !map.Save(Target(name))) {
            env_.report(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {Target(name)}));
        }
    };
    save(surfaces_, "WorkSurf.zmp");
    progress.SetPos(91);
    save(stocks_, "WorkStock.zmp");
    progress.SetPos(92);
    save(remaining_, "WorkStockR.zmp");
    // Only the map this conversion names is removed: one left from an earlier set would
    // otherwise stand for stock that is no longer there.
    if (!remaining_.HasGrid() && !registered_.empty()) ::unlink(Target("WorkStockR.zmp").c_str());
    progress.SetPos(93);
    // A run that united nothing leaves the project's work file as it was.
    if (all_.HasGrid()) {
        const std::string work = Target("WorkAll.zmp");
        save(all_, "WorkAll.zmp");
        env_.openFile(work);
        env_.project->workPath = work;
    }
    progress.SetPos(94);
}

void ShapeSet::SetProcessSwitches(int stockFiles) {
    for (const KvNcListLine& line : env_.project->NcListLines()) {
        KvCalcSetData& calc = env_.project->Process(line.slot).calc;
        const auto feedDefaults = [&calc] {
            calc.optFeedWork = 1;
            calc.optFeedPer = 1;
            calc.optFeedMaxp = 100;
            calc.optFeedMinp = 100;
            calc.optFeedZero.SetValue(0);
            calc.g00ToG01 = 0;
        };
        // Mode 2 is reset whatever the conversion gave. Otherwise a result with stocks keeps
        // aircutMode, a result without stocks clears it and restores the feed defaults, and no
        // result also turns automatic clearing off.
        if (calc.aircutMode == 2) {
            calc.aircutMode = 0;
            calc.autoClearMode = 0;
            calc.optFeedMode = 0;
            calc.g00ToG01 = 0;
        } else if (result_ == 1) {
            if (stockFiles == 0) {
                calc.aircutMode = 0;
                feedDefaults();
            }
            calc.autoClearMode = 1;
            calc.optFeedMode = 1;
        } else {
            calc.aircutMode = 0;
            calc.autoClearMode = 0;
            calc.optFeedMode = 1;
            feedDefaults();
        }
    }
    // Converted maps were already stamped with the material. If nothing was converted, the ratios
    // go straight into the work map in memory, provided there is one.
    if (result_ != 0 || registered_.empty() || !env_.workMap) return;
    if (const auto ratios = env_.materials->FindRatios(registered_)) {
        env_.workMap->SetMaterialCoefs(*ratios);
    }
}

// The base z of the united maps goes into every file; a stock also takes the surfaces.
void ShapeSet::FinishListed() {
    const float baseZ = all_.Header().baseZ;
    int position = 94;
    for (const Listed& file : listed_) {
        // Goes on from where SaveMaps stopped: the first file shows 94, the seventh and later ones
        // 100.
        panel_.Progress().SetPos(std::min(position++, 100));
        KvZmap2 map;
        if (map.Load(file.path) != 1) continue;
        map.Header().baseZ = baseZ;
        // surfaces_ includes the interference by now, so a stock file receives that as well.
        if (file.kind == ShapeKind::kStock) Unite(map, surfaces_, file.path);
        if (!map.Save(file.path)) {
            env_.report(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {file.path}));
        }
    }
}

}  // namespace

int ConvertStockShapes(const KvStockShapesEnv& env, const std::string& folder,
                       const std::string& material, const std::vector<std::string>& processNames) {
    // The temporary lives until Run has returned, which covers the references it holds. The panel
    // and the project in the environment are dereferenced at once and must not be null.
    return ShapeSet(env, folder, material, processNames).Run();
}
