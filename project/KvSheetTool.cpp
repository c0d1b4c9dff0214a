/*
 * Turns one step record of an instruction sheet into the tool of a process: its name, its entry in
 * the tool library, its holder and head, and the values the calculation takes instead of the
 * library's. Settle is the way in for a record: it reads the sizes, picks the name, goes through
 * the library and then reads the offset and the material sheet's extras, which work with the sizes
 * as the library step left them. The readers share badNumber_, which holds the first bad cell;
 * Settle tests it after reading the sizes and again after the library step. The names that could
 * not be stored pile up over the records, so ReportUnstored belongs after the last one.
 */
#include "project/KvSheetTool.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"
#include "project/KvSheetRecord.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

constexpr const char* kNoHeadText = "指定されたヘッドが登録されていません [%s]";
constexpr const char* kToolsFullText =
    "工具ライブラリに空きがないため、次の工具を登録できませんでした。\n[ %s ]";
constexpr const char* kHoldersFullText =
    "ホルダーライブラリに空きがないため、次のホルダーを登録できませんでした。\n[ %s ]";

constexpr double kMinSize = kSheetMinSize;
// Texts are read into buffers of these sizes (one byte less of text).
constexpr std::size_t kNameBuffer = 64;
constexpr std::size_t kShortBuffer = 32;
constexpr std::size_t kToolNameLimit = 63;
// Longer than kToolNameLimit, as SizedName appends the sizes to a name that may already be 63
// bytes long.
constexpr std::size_t kSizedNameLimit = 127;
// Room the tool length leaves above the stick-out of a tool the sheet makes.
constexpr double kLengthAboveUse = 20.0;
// A tool of this diameter with a corner radius, on the default machine, is calculated with its
// length less kGaugeLengthCut: a length of 120 gives 108.
constexpr double kGaugeDiameter = 52.0;
constexpr double kGaugeLengthCut = 12.0;

// Fixed places of the material sheet's step record (line x 1000 + column).
constexpr int kMachineCell = 5000;    // A6
constexpr int kToolTextCell = 8000;   // A9
constexpr int kFluteCell = 9003;      // D10
constexpr int kStockCell = 8008;      // I9
constexpr int kHolderTolCell = 7006;  // G8
constexpr std::string_view kSpecialMachine = "MU-10000H";

// Holder groups 0 to 4 lie at the variant's own spacing; from group 5 on they follow every four
// columns.
constexpr int kFirstGroups = 5;
constexpr int kDefaultGroups = 10;
// Groups 0 to 3 make rows of part 0, the later ones rows of part 1.
constexpr int kPartZeroGroups = 4;

// A negative code or one of the header lines gives an empty text, so callers can pass a setting's
// code without testing it first.
std::string StepText(std::span<const std::string> record, int code, std::size_t buffer) {
    return IsStepSheetCell(code) ? SheetCellText(record, code, buffer) : std::string();
}

// The characters from `from` on, or nothing when the text is shorter.
std::string_view From(std::string_view text, std::size_t from) {
    // The test keeps substr from throwing on a short text. The result points into `text`, which
    // has to outlive it.
    return text.size() > from ? text.substr(from) : std::string_view();
}

// The turned work's stick-out text: "A" and a length, or a length and an extension with "/"
// between them, each number read whole (a fraction as spreadsheets show one too). False for
// any other text, and for a length and extension that a fraction's "/" leaves in doubt.
bool ReadStickOut(std::string_view text, double& length, std::optional<double>& extension) {
    if (text.starts_with('A')) {
        extension.reset();
        return ReadWholeNumberText(text.substr(1), length);
    }
    // Each "/" is tried as the separator and counts when both sides read as numbers. "100/50" has
    // one reading, length 100 and extension 50; "1/2/50" could be 1 and 2/50 or 1/2 and 50, and
    // two readings are refused. The outputs may have been written even when the result is false,
    // so a caller must not use them then.
    int readings = 0;
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos;
         slash = text.find('/', slash + 1)) {
        double first = 0;
        double second = 0;
        if (ReadWholeNumberText(text.substr(0, slash), first) &&
            ReadWholeNumberText(text.substr(slash + 1), second)) {
            length = first;
            extension = second;
            ++readings;
        }
    }
    return readings == 1;
}

// A later call replaces all the values of an earlier one, so where several conditions hold for a
// record the last call decides.
void SetCalcTool(KvNCData& process, double d, double r, double l) {
    process.calc.calcToolUse = 1;
    process.calc.calcToolD = d;
    process.calc.calcToolR = r;
    process.calc.calcToolL = l;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

// The sizes of one record. 0 stands for a size that is missing, while an empty optional means that
// no cell was read for it. SettleLibraryTool replaces d and r with those of a found tool, so what
// runs after it sees the library's values.
struct KvSheetTool::Sizes {
    double d = 0;
    double r = 0;
    double taperAngle = 0;
    double taperDiameter = 0;
    double shankAngle = 0;
    double shankDiameter = 0;
    double useLength = 0;
    double shankStart = 0;
    double shankTopDiameter = 0;
    // Read only for a tool stored in the library, each where its setting names a cell.
    std::optional<double> edgeLength;
    std::optional<double> toolLength;
    // Read only for a tool with a shank.
    std::optional<double> noseLength;
    // Read only for the holder-data variant; SetShank turns it into a nose length.
    std::optional<double> shankLength;

    // A taper has to widen from the tip: d 6 with a taper diameter of 10 is one, d 10 with 10 is
    // not. A shank start above 0 rules it out as well.
    bool IsTaper() const {
        return taperAngle > kMinSize && taperDiameter > kMinSize && taperDiameter > d &&
               shankStart < kMinSize;
    }
    bool HasShank() const { return shankAngle > kMinSize && shankDiameter > kMinSize; }
    // The taper is tested first, since it may have any corner radius. Then r 0 is flat, d 10 with
    // r 5 is a ball, and d 10 with r 1 a corner radius.
    int Type() const {
        if (IsTaper()) return KvToolRecord::kTaper;
        if (r < kMinSize) return KvToolRecord::kFlat;
        if (std::fabs(d - 2 * r) < kMinSize) return KvToolRecord::kBall;
        return KvToolRecord::kCornerRadius;
    }
    // The tool's name from its sizes, or nothing for a record without a diameter.
    std::string Name() const {
        // Follows the same order of cases as Type, so name and type agree. d 10, r 0.5 and a shank
        // of 12 give "RADI-10.0R0.5S12.0".
        if (d <= kMinSize) return {};
        const std::string suffix = HasShank() ? FormatText("S%.1lf", {shankDiameter}) : "";
        if (IsTaper()) return FormatText("TAPER-%.1lf%s", {d, suffix});
        if (r < kMinSize) return FormatText("FLAT-%.1lf%s", {d, suffix});
        if (std::fabs(d - 2 * r) < kMinSize) return FormatText("BALL-%.1lf%s", {d, suffix});
        return FormatText("RADI-%.1lfR%.1lf%s", {d, r, suffix});
    }
};

// Either library may be null. Without the tool library no tool is found and one to be stored
// counts as unstored; without the holder library the holder's name is still passed on, but no
// holder is built.
KvSheetTool::KvSheetTool(const KvParam& settings, int variant, KvToolLibrary* tools,
                         KvHolderLibrary* holders)
    : settings_(settings), variant_(variant), tools_(tools), holders_(holders) {}

// A text that is no number gives 0 here and is kept in badNumber_, so a 0 alone doesn't tell an
// empty cell from a bad one.
double KvSheetTool::SizeCell(std::span<const std::string> record, int code) const {
    return IsStepSheetCell(code) ? SheetCellNumber(record, code, badNumber_) : 0;
}

double KvSheetTool::ToolSize(std::span<const std::string> record, int code,
                             const char* setting) const {
    const double size = SizeCell(record, code);
    // The negative size is still returned; it is the note in badNumber_ that makes Settle stop.
    // Angles are read with SizeCell and so are not tested for their sign.
    if (size < 0) {
        NoteSheetCell(badNumber_, record, code, KvSheetBadNumber::Fault::kNegativeSize, setting);
    }
    return size;
}

KvSheetTool::Sizes KvSheetTool::ReadSizes(std::span<const std::string> record) const {
    const KvColumnKeys& columns = settings_.columns;
    Sizes sizes;
    sizes.d = ToolSize(record, settings_.csvDiamPos, "CSV-DIAM-POS");
    sizes.r = ToolSize(record, settings_.csvRadiPos, "CSV-RADI-POS");
    // Angle and diameter count only as a pair: with one of the two cells not set, both stay 0 and
    // IsTaper is false.
    if (IsStepSheetCell(columns.csvTaperAng) && IsStepSheetCell(columns.csvTaperDiam)) {
        sizes.taperAngle = SizeCell(record, columns.csvTaperAng);
        sizes.taperDiameter = ToolSize(record, columns.csvTaperDiam, "CSV-TAPER-DIAM");
    }
    if (IsStepSheetCell(columns.csvShankAng) && IsStepSheetCell(columns.csvShankDiam)) {
        sizes.shankAngle = SizeCell(record, columns.csvShankAng);
        sizes.shankDiameter = ToolSize(record, columns.csvShankDiam, "CSV-SHANK-DIAM");
        // A shank thinner than the tool is dropped: d 10 with a shank of 8 leaves 0, and HasShank
        // turns false. An equal diameter stays.
        if (sizes.d > sizes.shankDiameter) sizes.shankDiameter = 0;
    }
    sizes.useLength = ToolSize(record, columns.csvToolUseLen, "CSV-TOOL-USE-LEN");
    sizes.shankStart = ToolSize(record, columns.csvShankStart, "CSV-SHANK-START");
    sizes.shankTopDiameter = ToolSize(record, columns.csvShankTdiam, "CSV-SHANK-TDIAM");
    return sizes;
}

// Reads the sizes needed only for storing and gives the verdict on the whole record: false when
// any cell has been noted, here or earlier. It has to run before BuildHolder and StoreTool, which
// write to the libraries.
bool KvSheetTool::ReadStoredSizes(std::span<const std::string> record, const std::string& name,
                                  Sizes& sizes) const {
    const KvColumnKeys& columns = settings_.columns;
    auto read = [&](int code, const char* setting, std::optional<double>& size) {
        // A cell that is set but empty gives 0, not an empty optional, and StoreTool then takes
        // that 0 as the sheet's value.
        if (IsStepSheetCell(code)) size = ToolSize(record, code, setting);
    };
    read(columns.csvToolEdgeLen, "CSV-TOOL-EDGE-LEN", sizes.edgeLength);
    read(columns.csvToolOrigLen, "CSV-TOOL-ORIG-LEN", sizes.toolLength);
    if (sizes.HasShank()) {
        read(columns.csvTaperNoseLen, "CSV-TAPER-NOSE-LEN", sizes.noseLength);
        if (variant_ == KvSheetVariant::kHolderData) {
            read(columns.csvShankLen, "CSV-SHANK-LEN", sizes.shankLength);
        }
    }
    // A tool without a diameter cuts nothing; the sheet's empty or zero cell would overwrite a
    // known tool's diameter in the library every project shares.
    const int diameterCode = settings_.csvDiamPos;
    if (IsStepSheetCell(diameterCode) && sizes.d < kMinSize) {
        NoteSheetCell(badNumber_, record, diameterCode, KvSheetBadNumber::Fault::kNoDiameter,
                      "CSV-DIAM-POS", name);
    }
    return !badNumber_;
}

void KvSheetTool::Settle(KvProject& project, int index, std::span<const std::string> record) {
    KvNCData& process = project.Process(index);
    Sizes sizes = ReadSizes(record);
    // The import refuses the sheet at the cell; nothing of the record goes into the libraries.
    if (badNumber_) return;
    std::string name;
    // The material sheet builds the name from fixed cells; otherwise a name column, where set,
    // goes before a name made from the sizes.
    if (variant_ == KvSheetVariant::kMaterial) {
        name = NameMaterialTool(project, process, index == 0, record);
    } else if (IsStepSheetCell(settings_.csvToolPos)) {
        name = StepText(record, settings_.csvToolPos, kNameBuffer);
    } else {
        name = sizes.Name();
    }
    process.toolName = name;
    std::optional<KvToolRecord> found;
    // Without a name the library, holder and head are left alone, but the offset and the material
    // extras are still read.
    if (!name.empty()) found = SettleLibraryTool(project, index, name, sizes, record);
    if (badNumber_) return;
    // Has to follow the library step: for the turned work it passes on d and r, which a found tool
    // has replaced by then.
    ReadToolOffset(process, sizes, record);
    if (variant_ == KvSheetVariant::kMaterial) {
        MaterialExtras(process, sizes, found ? &*found : nullptr, record);
    }
}

// The holder and head of the row, then the tool found, added or updated in the library and
// given to the process; the library's tool as it was found, if it was. A found tool's sizes
// replace the sheet's.
std::optional<KvToolRecord> KvSheetTool::SettleLibraryTool(KvProject& project, int index,
                                                           std::string name, Sizes& sizes,
                                                           std::span<const std::string> record) {
    KvNCData& process = project.Process(index);
    // `name` is a copy, so the sizes added here serve the library and leave the name Settle gave
    // the process as it was.
    if (settings_.csvToolDrl == 1) name = SizedName(name, sizes);
    std::optional<KvToolRecord> found;
    KvToolRecord tool;
    if (tools_ && tools_->GetToolByName(name, tool, 0)) found = tool;
    // These two variants never overwrite a tool the library already has; the others update it from
    // the sheet when storing is switched on.
    const bool keepsLibrary =
        variant_ == KvSheetVariant::kPlain || variant_ == KvSheetVariant::kSubfolder;
    const bool stores = settings_.csvToolAdd != 0 && !(keepsLibrary && found);
    // Nothing has been stored yet at this point, and Settle sees badNumber_ on return and stops.
    if (stores && !ReadStoredSizes(record, name, sizes)) return found;
    const std::string holderName = BuildHolder(record);
    SetHead(process, index == 0);
    // As the library's tool stays as it is, a sheet that differs from it is honoured through the
    // calculation's own sizes: with 50 in the library and 40 on the sheet, the calculation gets
    // 40.
    if (keepsLibrary && found &&
        (std::fabs(found->diam - sizes.d) > kMinSize ||
         std::fabs(found->rad - sizes.r) > kMinSize ||
         std::fabs(found->realLen - sizes.useLength) > kMinSize)) {
        SetCalcTool(process, sizes.d, sizes.r, sizes.useLength);
    }
    if (variant_ == KvSheetVariant::kHolderData) {
        SetCalcTool(process, sizes.d, sizes.r, sizes.useLength);
    }
    // For a found tool `tool` still holds the library's record, so StoreTool changes only what the
    // sheet or the settings give and keeps the rest.
    if (stores) {
        tool.name = name;
        StoreTool(tool, found.has_value(), sizes, holderName);
    }
    // A tool neither found nor stored reaches the process as a default record that carries just
    // the name.
    if (tool.name.empty()) tool.name = name;
    project.SetTool(index, tool, false);
    // `found` was copied before StoreTool ran, so these are the sizes the library had before any
    // update. useLength stays the sheet's, which MaterialExtras compares with the library's.
    if (found) {
        sizes.d = found->diam;
        sizes.r = found->rad;
    }
    // Comes after the other SetCalcTool calls of this method and so overrides them.
    if (std::fabs(sizes.d - kGaugeDiameter) < kMinSize && sizes.r > kMinSize &&
        project.machineFile == "default.mcn") {
        SetCalcTool(process, sizes.d, sizes.r, tool.length - kGaugeLengthCut);
    }
    return found;
}

// The tool's name with its sizes, as the sheet family writes them.
std::string KvSheetTool::SizedName(const std::string& name, const Sizes& sizes) const {
    std::string sized;
    // For a tool EM with d 10, r 0.5 and length 35 the three forms are "EM-D10L35", "EM-10R0.5"
    // and "EM-D10.00R0.50L35.0". The name is the key of the library search, so changing a format
    // makes stored tools count as new ones.
    if (variant_ == KvSheetVariant::kSubfolder) {
        sized = FormatText("%s-D%.0lfL%.0lf", {name, sizes.d, sizes.useLength});
    } else if (variant_ == KvSheetVariant::kHolderData) {
        sized = FormatText("%s-%.0lfR%.1lf", {name, sizes.d, sizes.r});
    } else {
        sized = FormatText("%s-D%.2lfR%.2lfL%.1lf", {name, sizes.d, sizes.r, sizes.useLength});
    }
    return vq::CutToCp932Bytes(sized, kSizedNameLimit);
}

// The material sheet names the tool from fixed places: the machine line (A6), the NC name's
// letters and the tool text (A9). Every pick needs its characters to be there.
std::string KvSheetTool::NameMaterialTool(KvProject& project, KvNCData& process, bool first,
                                          std::span<const std::string> record) const {
    const std::string machineLine = StepText(record, kMachineCell, kShortBuffer);
    const std::string toolText = StepText(record, kToolTextCell, kShortBuffer);
    const std::string ncText =
        vq::CutToCp932Bytes(StepText(record, settings_.csvNcPos, kNameBuffer), 7);
    const std::string_view machine = From(machineLine, 4);
    // The machine belongs to the project, so the first process alone decides it.
    if (first) {
        project.machineFile = machine.starts_with(kSpecialMachine)
                                  ? std::string(kSpecialMachine) + ".mcn"
                                  : "default.mcn";
    }
    std::string name;
    if (machine.starts_with("MU-")) name += "MU_";
    // The fifth character of the NC name and what follows it, at most two more bytes, go before
    // the tool text. A machine starting "MU-" and the NC name "ABCDF12" give "MU_F_12_" and the
    // tool text, then "_" and the flute cell, as F with 12 or 16 asks for it.
    if (ncText.size() >= 5) {
        name += ncText[4];
        name += '_';
        name += From(ncText, 5);
        name += '_';
    }
    name += toolText;
    const std::string_view digits = From(ncText, 5).substr(0, 2);
    if (ncText.size() >= 7 && ncText[4] == 'F' && (digits == "12" || digits == "16")) {
        name += "_" + StepText(record, kFluteCell, kShortBuffer);
    }
    name = vq::CutToCp932Bytes(name, kToolNameLimit);
    const std::string stock = StepText(record, kStockCell, kNameBuffer);
    // "STOCK1/S45C" gives the stock STOCK1 and the material S45C; without a "/" the material is
    // left as it was. Other text is the material as a whole, and an empty cell changes neither.
    if (stock.starts_with("STOCK") || stock.starts_with("SURF")) {
        const std::size_t slash = stock.find('/');
        process.stockName = stock.substr(0, slash);
        if (slash != std::string::npos) process.materialName = stock.substr(slash + 1);
    } else if (!stock.empty()) {
        process.materialName = stock;
    }
    return name;
}

// The holder of the row's holder columns, stored in the holder library; its name, or nothing
// when the sheet has no holder column.
std::string KvSheetTool::BuildHolder(std::span<const std::string> record) {
    const int nameCode = settings_.columns.csvHolderName;
    if (!IsStepSheetCell(nameCode)) return {};
    const std::string name = StepText(record, nameCode, kNameBuffer);
    // The name is returned even where nothing gets stored, as StoreTool still links the tool to a
    // holder by it.
    if (name.empty() || !holders_) return name;
    KvHolder holder;
    // Starts from the holder of that name, if there is one; MakeHolderRows replaces its rows.
    holders_->FindHolder(name, holder);
    holder.name = name;
    // With the holder columns blank the library's holder stays untouched and is only referred to.
    if (!MakeHolderRows(record, holder)) return name;
    holder.UpdateSize();
    if (holders_->AddHolder(holder) < 0) {
        unstoredHolders_.push_back(name);
    } else {
        changed_ = true;
    }
    return name;
}

// The rows from the groups of holder columns; false when no group makes one.
bool KvSheetTool::MakeHolderRows(std::span<const std::string> record, KvHolder& holder) const {
    const KvColumnKeys& columns = settings_.columns;
    const int firstColumn =
        variant_ == KvSheetVariant::kHolderData ? columns.csvHolderData : columns.csvHolderName + 1;
    // Offsets from firstColumn: the head-name variant has groups 0 to 4 at 0, 6, 12, 18 and 24 and
    // group 5 at 9 + 20 = 29; the others have 0, 5, 10, 15 and 20, then 5 + 20 = 25. Where
    // csvHolderData2 is set, group 5 starts there instead.
    const int groupStep = variant_ == KvSheetVariant::kHeadName ? 6 : 5;
    const int laterStart = variant_ == KvSheetVariant::kHeadName ? 9 : 5;
    const int groups = columns.csvHolderCount > 0 ? columns.csvHolderCount : kDefaultGroups;
    holder.rows.clear();
    double z = 0;
    for (int g = 0; g < groups; ++g) {
        int column = firstColumn + groupStep * g;
        if (g >= kFirstGroups) {
            column = columns.csvHolderData2 != -1 ? columns.csvHolderData2 + 4 * (g - kFirstGroups)
                                                  : firstColumn + laterStart + 4 * g;
        }
        const double a = SizeCell(record, column);
        const double b = SizeCell(record, column + 1);
        const double c = SizeCell(record, column + 2);
        const double d = SizeCell(record, column + 3);
        // An unused group is skipped without moving z, so the next one continues where the last
        // used group ended.
        if (a <= 0 || b <= 0 || c <= 0) continue;
        const int part = g < kPartZeroGroups ? 0 : 1;
        auto add = [&](double at, double diameter) {
            KvHolderSegment row;
            row.part = part;
            row.z = at;
            row.diameter = diameter;
            holder.rows.push_back(row);
        };
        // The group starts with diameter b and widens to a over the height d. From z 0, a 50, b
        // 40, c 30 and d 10 give rows 0/40, 10/50 and 30/50. When d reaches c or more the middle
        // row is left out and the widening takes the whole height c.
        if (a > b && d > 0) {
            add(z, b);
            if (c > d) add(z + d, a);
        } else {
            add(z, a);
        }
        // z has to move on before the closing row, and it is the start of the next group.
        z += c;
        add(z, a);
    }
    return !holder.rows.empty();
}

// A head the holder library doesn't know leaves the process's holder as it is. The message comes
// for the first process only, so that a long sheet doesn't repeat it for each row.
void KvSheetTool::SetHead(KvNCData& process, bool first) const {
    const std::string& head = settings_.columns.csvQuilName;
    if (head.empty()) return;
    if (holders_ && holders_->FindHolderIndex(head) >= 0) {
        process.holderName = head;
    } else if (first) {
        vq::ShowMessage(FormatText(kNoHeadText, {head}));
    }
}

// Completes the tool from the sheet's sizes and stores it: a found tool keeps its number, a new
// one is appended.
void KvSheetTool::StoreTool(KvToolRecord& tool, bool found, const Sizes& sizes,
                            const std::string& holderName) {
    const KvColumnKeys& columns = settings_.columns;
    const int type = sizes.Type();
    tool.type = type;
    tool.diam = sizes.d;
    tool.rad = sizes.r;
    // A stick-out of 40 gives a length of 60. Without one, a found tool keeps both of its lengths.
    if (sizes.useLength > kMinSize) {
        tool.realLen = sizes.useLength;
        tool.length = sizes.useLength + kLengthAboveUse;
    }
    if (!holderName.empty()) {
        tool.holder = holderName;
        tool.holderSet = 0;
    }
    // Only a starting value for a new tool; a found one keeps its cutting edge unless a step below
    // changes it.
    if (!found) tool.edge = std::max(sizes.r, 1.0);
    if (type == KvToolRecord::kTaper) {
        tool.ang = sizes.taperAngle;
        const double tangent = std::tan(sizes.taperAngle * std::numbers::pi / 180.0);
        // The edge is the height over which the taper widens: from 6 to 10 at 3 degrees, 2 / tan
        // 3° is about 38.2. The test keeps a zero or negative tangent out of the division.
        if (tangent > 1e-6) {
            tool.edge = std::max((sizes.taperDiameter - sizes.d) * 0.5 / tangent, 1.0);
        }
    }
    // The minimums hold for found tools too: with a minimum of 50, a stick-out of 40 becomes 50
    // and the length 70.
    tool.edge = std::max(tool.edge, columns.csvToolMinedge);
    if (columns.csvToolMinlen > tool.realLen) {
        tool.realLen = columns.csvToolMinlen;
        tool.length = columns.csvToolMinlen + kLengthAboveUse;
    }
    // Lengths the sheet states itself come after the minimums and so win over them.
    if (sizes.edgeLength) tool.edge = *sizes.edgeLength;
    if (sizes.toolLength) tool.length = *sizes.toolLength;
    // Needs the final edge and stick-out, from which it derives the shank's start and nose length.
    SetShank(tool, sizes);
    std::string holder;
    // A taper's holder is looked up by its wide end, but its feed below by the tip diameter. A
    // holder found by range replaces the one from the sheet.
    const double rangeDiameter = type == KvToolRecord::kTaper ? sizes.taperDiameter : sizes.d;
    if (settings_.toolRanges.FindHolder(type, rangeDiameter, holder)) tool.holder = holder;
    double lowerPercent = 0;
    double upperPercent = 0;
    // Feed limits are set for new tools only, so an update leaves a known tool's feed settings
    // alone. The percentages lose their fraction: 62.5 becomes 62.
    if (!found) {
        tool.autoCv = 1;
        if (settings_.toolRanges.FindFeed(type, sizes.d, lowerPercent, upperPercent)) {
            tool.calcData = 0;
            tool.calc.optFeedPer = 1;
            tool.calc.optFeedMinp = static_cast<int>(lowerPercent);
            tool.calc.optFeedMaxp = static_cast<int>(upperPercent);
        }
    }
    const bool stored =
        tools_ && (found ? tools_->UpdateToolByName(tool) : tools_->AppendTool(tool));
    if (stored) {
        changed_ = true;
    } else {
        unstoredTools_.push_back(tool.name);
    }
}

void KvSheetTool::SetShank(KvToolRecord& tool, const Sizes& sizes) const {
    const KvColumnKeys& columns = settings_.columns;
    if (!sizes.HasShank()) {
        tool.tType = KvToolRecord::kStraightShank;
        // Clears what a found tool may still have from an earlier taper shank.
        tool.tAng = tool.tDiam = tool.tUpdiam = tool.tStart = tool.tpNoseLen = 0;
        return;
    }
    tool.tType = KvToolRecord::kTaperShank;
    tool.tAng = sizes.shankAngle;
    tool.tDiam = sizes.shankDiameter;
    tool.tStart = tool.edge;
    tool.tUpdiam = 0;
    if (IsStepSheetCell(columns.csvShankStart)) {
        tool.tStart = sizes.shankStart;
        // The edge can't reach past the start of the shank: an edge of 30 with a start of 25 is
        // cut to 25.
        tool.edge = std::min(tool.edge, tool.tStart);
    }
    if (IsStepSheetCell(columns.csvShankTdiam)) tool.tUpdiam = sizes.shankTopDiameter;
    if (sizes.noseLength) tool.tpNoseLen = *sizes.noseLength;
    // Measured from the stick-out: 60 with a shank length of 20 leaves a nose of 40. This replaces
    // a nose length read from the sheet.
    if (sizes.shankLength) tool.tpNoseLen = tool.realLen - *sizes.shankLength;
}

void KvSheetTool::ReadToolOffset(KvNCData& process, const Sizes& sizes,
                                 std::span<const std::string> record) const {
    const KvColumnKeys& columns = settings_.columns;
    const int code = columns.csvToolOffset;
    if (!IsStepSheetCell(code)) return;
    if (variant_ != KvSheetVariant::kTurnedWork) {
        double offset = 0;
        // An empty cell leaves the process's offset unchanged; a text that is no number is noted
        // as well.
        if (NotedSheetCell(ReadCsvCellHundredths(record, code, offset), record, code, badNumber_)) {
            process.toolOffset = offset;
        }
        return;
    }
    // Read at any length: a cut text could read as another length.
    const std::string text = StepText(record, code, std::numeric_limits<std::size_t>::max());
    if (text.empty() || IsCsvNoneMark(text)) return;
    double length = 0;
    std::optional<double> extension;
    // The text was not read as a number cell, so the result is passed in by hand to have the cell
    // noted in the usual way.
    if (!ReadStickOut(text, length, extension)) {
        NotedSheetCell(CsvNumberCell::kNoNumber, record, code, badNumber_);
        return;
    }
    SetCalcTool(process, sizes.d, sizes.r, length);
    // The "A" form has no extension and ends here; only the form with "/" also changes the holder.
    if (!extension) return;
    process.calc.calcToolExt = *extension;
    process.calc.calcToolHchg = 1;
    if (!columns.csvExtHolder.empty()) process.calc.calcToolHname.SetText(columns.csvExtHolder);
}

void KvSheetTool::MaterialExtras(KvNCData& process, const Sizes& sizes, const KvToolRecord* found,
                                 std::span<const std::string> record) const {
    const std::string ncText =
        vq::CutToCp932Bytes(StepText(record, settings_.csvNcPos, kNameBuffer), 7);
    if (ncText.size() >= 5 && (ncText[4] == 'H' || ncText[4] == 'Z')) {
        process.calc.aircutMode = 2;
        process.calc.autoClearMode = 2;
        process.calc.optFeedMode = 2;
    }
    const std::string holderText = StepText(record, settings_.columns.csvHolderName, kNameBuffer);
    // A first byte from 0x80 on belongs to a non-ASCII text, such as Japanese, which is not taken
    // as a holder name here.
    if (!holderText.empty() && static_cast<unsigned char>(holderText.front()) < 0x80) {
        process.calc.calcToolHchg = 1;
        process.calc.calcToolHname.SetText(holderText);
        const std::size_t n = holderText.size();
        const auto digit = [&](std::size_t from_end) {
            return n >= from_end &&
                   std::isdigit(static_cast<unsigned char>(holderText[n - from_end]));
        };
        // For diameters from 3 to 4, limits included, the last two or three digits of the holder's
        // name are the length: "HLD-45" gives 45 and "HLD-120" gives 120. A name with fewer than
        // two digits at its end sets none.
        if (sizes.d >= 3 && sizes.d <= 4 && digit(1) && digit(2)) {
            int length = (holderText[n - 2] - '0') * 10 + (holderText[n - 1] - '0');
            if (digit(3)) length += 100 * (holderText[n - 3] - '0');
            SetCalcTool(process, sizes.d, sizes.r, length);
        }
    }
    // Comes last of the length rules, so a sheet length that differs from the found tool's wins
    // over the one in the holder's name.
    if (found && std::fabs(found->realLen - sizes.useLength) > kMinSize) {
        SetCalcTool(process, found->diam, found->rad, sizes.useLength);
    }
    double tolerance = 0;
    // Only a number sets the tolerance; an empty cell leaves the process's value.
    if (NotedSheetCell(ReadCsvCellNumber(record, kHolderTolCell, tolerance), record, kHolderTolCell,
                       badNumber_)) {
        process.calc.calcToolHtol = tolerance;
    }
}

// One message for all tools and one for all holders that found no place. The lists are not
// emptied, so a second call would show them again.
void KvSheetTool::ReportUnstored() const {
    if (!unstoredTools_.empty())
        vq::ShowMessage(FormatText(kToolsFullText, {Joined(unstoredTools_)}));
    if (!unstoredHolders_.empty()) {
        vq::ShowMessage(FormatText(kHoldersFullText, {Joined(unstoredHolders_)}));
    }
}
