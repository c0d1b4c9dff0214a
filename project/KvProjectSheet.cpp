// The instruction-sheet import: a sheet CSV (one step record of CSV-LINE lines per process,
// after CSV-HEADER header lines) becomes the project's processes, with the names, home position,
// NC folder, stock and material of its header. Where each value stands comes from the
// settings' cell codes; the sheet variant switches the few layout rules of its family.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/KvRunningDlg.h"
#include "foundation/KvSheetBookCells.h"
#include "foundation/ResolveRelativePath.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/NumberText.h"
#include "platform/Path.h"
#include "project/KvCellPaths.h"
#include "project/KvFolderSelD.h"
#include "project/KvProject.h"
#include "project/KvSheetRecord.h"
#include "project/KvSheetTool.h"
#include "project/KvStlConversion.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvToolLibrary.h"

namespace {

constexpr const char* kNoNcColumnText = "NC指定列が間違っています。（環境設定ダイアログ）";
constexpr const char* kNoSubfolderText = "サブフォルダが見つかりません";
constexpr const char* kNoNcInFolderText = "フォルダ内に NC データが見つかりません";
constexpr const char* kSheetUnreadableText = "指示書ファイルが読み込めません。\n[ %s ]";
constexpr const char* kProgressTitle = "指示書読み込み";
constexpr const char* kModelText = "製品形状・読み込み";
constexpr const char* kSideAText = "製品形状・変換";
constexpr const char* kSideBText = "製品形状・変換 (2)";
constexpr const char* kStepsText = "工程データ読み込み";
constexpr int kModelPosition = 20;
constexpr int kSideAPosition = 60;
constexpr int kSideBPosition = 80;
constexpr int kStepsPosition = 90;
constexpr const char* kCellPathText =
    "指示書のセルが指示書のフォルダの外を指しています。読み込みを中止します。\n[ %s ]";
constexpr const char* kNoStepsText = "指示書から工程を 1 つも読み込めませんでした。\n[ %s ]";
constexpr const char* kNoLinesText = "\n見出しの %d 行 (CSV-HEADER) のあとに工程の行がありません。";
constexpr const char* kNoNumberText =
    "\n%d 行は工程番号のセル (CSV-NO-POS = %d) が数値ではありません。番号のない指示書は "
    "CSV-NO-POS = -1 で読みます。";
constexpr const char* kNoProgramText = "\n%d 行は NC のセル (CSV-NC-POS = %d) が空か \"-\" です。";
constexpr const char* kRepeatedText = "\n%d 行は前の行と同じ NC ファイルを指しています。";
constexpr const char* kEndNumberText =
    "\n%d 行目の工程番号 %d が 1 より小さいので、そこで読み込みを終えました。";
// The texts that name a cell: the CSV's cell and file, or, for a CSV Sheetreader made from a
// book, the book's sheet and cell and the book.
struct CellTexts {
    const char* csv;
    const char* book;
};
constexpr CellTexts kNoNumberCellTexts = {
    "指示書のセル %s は数値ではありません (\"%s\")。読み込みを中止します。\n[ %s ]",
    "指示書のシート %s のセル %s は数値ではありません (\"%s\")。読み込みを中止します。\n[ %s ]"};
constexpr CellTexts kNegativeSizeTexts = {
    "指示書のセル %s (%s) の工具の寸法が負の値です (\"%s\")。読み込みを中止します。\n[ %s ]",
    "指示書のシート %s のセル %s (%s) の工具の寸法が負の値です (\"%s\")。"
    "読み込みを中止します。\n[ %s ]"};
constexpr CellTexts kNoDiameterTexts = {
    "指示書のセル %s (%s) の工具径が 0 のため、工具 [%s] を工具ライブラリに登録できません。"
    "読み込みを中止します。\n[ %s ]",
    "指示書のシート %s のセル %s (%s) の工具径が 0 のため、工具 [%s] を工具ライブラリに登録"
    "できません。読み込みを中止します。\n[ %s ]"};
constexpr CellTexts kNcOutsideTexts = {
    "指示書のセル %s の NC ファイル (\"%s\") が NC フォルダ [ %s ] の外を指しています。"
    "読み込みを中止します。\n[ %s ]",
    "指示書のシート %s のセル %s の NC ファイル (\"%s\") が NC フォルダ [ %s ] の外を指して"
    "います。読み込みを中止します。\n[ %s ]"};
constexpr const char* kHomeUnreadText =
    "原点のセル (%s) は %d 行目にありますが、見出しは %d 行 (CSV-HEADER) なので読みません。"
    "原点は X %.3lf Y %.3lf Z %.3lf のままです。";

// Far above any real sheet; a larger file is refused rather than read.
constexpr std::uint64_t kMaxSheetBytes = 64u << 20;
constexpr int kMaxRecordLines = 100;
constexpr int kMaxListedEntries = 1000;
constexpr int kMaxVariant5Folders = 16;
constexpr std::size_t kNameBytes = 256;
constexpr std::size_t kWorkNameBytes = 1024;
constexpr std::size_t kMaterialBytes = 64;
constexpr std::size_t kToolNameBytes = 64;
constexpr std::size_t kFolderBytes = 1024;
constexpr std::size_t kNcNameBytes = 256;
constexpr double kHomeResolution = 1000.0;

// Header cells of the variants (line x 1000 + column).
constexpr int kProjectNameCell = 0;
constexpr int kWorkNameCell = 1;
constexpr int kStockCells[3] = {1002, 1004, 1010};
constexpr int kTurnedNcFolderCell = 1000;
constexpr int kCalcToolLenCell = 1014;
constexpr int kMaterialCell = 1007;

// Whole lines of the sheet, decoded.
class SheetLines {
public:
    bool Read(const std::string& path) {
        const vq::LimitedRead read = vq::ReadFileUpTo(path, kMaxSheetBytes);
        if (read.outcome != vq::LimitedRead::kRead) return false;
        const std::string text = vq::Cp932ToUtf8Lenient(read.bytes);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(std::move(line));
            start = end + 1;
        }
        return true;
    }
    bool Next(std::string& line) {
        if (next_ >= lines_.size()) return false;
        line = lines_[next_++];
        return true;
    }
    // The line the last Next gave, counted from 0.
    int LastLine() const { return static_cast<int>(next_) - 1; }
    int Count() const { return static_cast<int>(lines_.size()); }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// A record line that a title line of an ASCII heading ("A" upwards) would start.
bool StartsWithAsciiHeading(const std::string& line) {
    return !line.empty() && line.front() >= 'A' && static_cast<unsigned char>(line.front()) < 0x80;
}

class SheetImport {
public:
    // book: where the CSV's cells lie in the book Sheetreader made it from; null for a CSV the
    // user gave.
    SheetImport(KvProject& project, KvParam& settings, const std::string& csvPath, int variant,
                const std::string& productFolder, KvSheetNames& names, KvSheetTool& tools,
                KvStlConverter& converter, const KvSheetBookCells* book)
        : project_(project),
          settings_(settings),
          csvPath_(csvPath),
          csvFolder_(vq::FolderOf(csvPath)),
          variant_(variant),
          productFolder_(productFolder),
          names_(names),
          tools_(tools),
          converter_(converter),
          book_(book) {}

    // False when the import is refused or cancelled (the reason shown, unless cancelled).
    bool Run(SheetLines& sheet);
    // The box stock of the sheet's header, when it gives all three sizes.
    const std::vector<double>& Stock() const { return stock_; }
    bool HasStock() const {
        return std::all_of(stock_.begin(), stock_.end(),
                           [](double v) { return v > kSheetMinSize; });
    }
    // The product Z-maps made from the header's model, with the side each shows.
    const std::vector<std::pair<std::string, int>>& ProductSides() const { return sides_; }

private:
    enum class Taken { kTaken, kSkipped, kEnd, kRefused };

    bool SetUp();
    bool ChooseSubfolder();
    bool ReadHeader(SheetLines& sheet);
    void TakeFolderCell(const std::string& text);
    // The path a cell or setting names: as written when absolute, else from the sheet's folder.
    // Sheets read from any folder (shops keep their programs on shared drives).
    std::string SheetPath(const std::string& text) const;
    // What the import writes goes into the sheet's folder or the project's, never beside a file
    // elsewhere.
    bool InSheetFolder(const std::string& path) const;
    // Where the work scripts go: the NC folder when it lies in the sheet's folder, else the
    // sheet's folder.
    std::string ScriptFolder() const;
    void ReadHome(std::span<const std::string> lines, bool header);
    bool ReadSteps(SheetLines& steps);
    bool ReadRecord(SheetLines& steps, std::vector<std::string>& record, int& firstLine) const;
    Taken TakeRecord(std::span<const std::string> record, int firstLine);
    bool TurnWork();
    bool ReadProduct(std::span<const std::string> header);
    bool ProductModelStl(const std::string& model, std::string& stl);
    void StampProductSides(const std::string& stl);
    bool AddCheckScript(double side);
    void ShowProgress(int position, const char* text);
    std::string NcPath(const std::string& name) const;
    // The folder the NC names of the steps are relative to.
    std::string NcRoot() const;
    bool IsEarlierPath(const std::string& path) const;
    bool Refuse(const char* format, const std::string& subject) const;
    bool Refuse(const char* text) const;
    // A number cell of the lines; a text in it that is no number is noted for RefuseBadNumber.
    double Number(std::span<const std::string> lines, int code) {
        return SheetCellNumber(lines, code, badNumber_);
    }
    // False, with the message naming the cell, when a cell read from the lines that start at
    // `firstLine` of `file` held a text that is no number or a size no tool can have.
    bool RefuseBadNumber(const std::optional<KvSheetBadNumber>& bad, const std::string& file,
                         int firstLine) const;
    // The message of the texts for the cell at `line` and `column` (from 0) of `file`: the
    // book's sheet and cell, when the file is the CSV made from the book, else the file's cell;
    // then the details, then the book or the file.
    std::string CellMessage(const CellTexts& texts, const std::string& file, int line, int column,
                            std::initializer_list<MsgArg> details) const;

    KvProject& project_;
    KvParam& settings_;
    const std::string csvPath_;
    const std::string csvFolder_;
    const int variant_;
    const std::string productFolder_;
    KvSheetNames& names_;
    KvSheetTool& tools_;
    KvStlConverter& converter_;
    const KvSheetBookCells* book_;
    // The turned work's family shows its progress: its product is converted twice.
    std::unique_ptr<KvRunningDlg> progress_;
    std::vector<std::pair<std::string, int>> sides_;
    int turns_ = 0;
    std::string ncFolder_;
    std::string ncBase_;  // the subfolder sheet's name part of its NC files
    std::vector<double> stock_{0, 0, 0};
    int calcToolLen_ = -1;  // CALC-TOOL-LEN of every process; -1: left as it is
    std::optional<KvSheetBadNumber> badNumber_;
    int count_ = 0;
    // What became of the records, to say why a sheet gave no step.
    struct Records {
        int read = 0;
        int taken = 0;
        int noNumber = 0;
        int noProgram = 0;
        int repeated = 0;
        int endLine = -1;  // the line whose number ended the steps, from 0
        int endNumber = 0;
    } records_;
    void ReportNoSteps() const;
    void ReportUnreadHome() const;
};

bool SheetImport::Refuse(const char* format, const std::string& subject) const {
    vq::ShowMessage(FormatText(format, {subject}));
    return false;
}

bool SheetImport::Refuse(const char* text) const {
    vq::ShowMessage(text);
    return false;
}

bool SheetImport::RefuseBadNumber(const std::optional<KvSheetBadNumber>& bad,
                                  const std::string& file, int firstLine) const {
    if (!bad) return true;
    const int line = firstLine + bad->code / 1000;
    const int column = bad->code % 1000;
    using Fault = KvSheetBadNumber::Fault;
    switch (bad->fault) {
        case Fault::kNoNumber:
            vq::ShowMessage(CellMessage(kNoNumberCellTexts, file, line, column, {bad->text}));
            break;
        case Fault::kNegativeSize:
            vq::ShowMessage(
                CellMessage(kNegativeSizeTexts, file, line, column, {bad->setting, bad->text}));
            break;
        case Fault::kNoDiameter:
            vq::ShowMessage(
                CellMessage(kNoDiameterTexts, file, line, column, {bad->setting, bad->tool}));
            break;
    }
    return false;
}

std::string SheetImport::CellMessage(const CellTexts& texts, const std::string& file, int line,
                                     int column, std::initializer_list<MsgArg> details) const {
    std::optional<KvSheetBookCells::Place> place;
    if (book_ && file == csvPath_) place = book_->Find(line, column);
    const std::string csvCell = SheetCellName(line, column);
    std::vector<MsgArg> args;
    if (place) {
        args = {place->sheet, place->cell};
    } else {
        args = {csvCell};
    }
    args.insert(args.end(), details);
    args.emplace_back(place ? book_->BookPath() : file);
    return FormatText(place ? texts.book : texts.csv, args);
}

bool SheetImport::Run(SheetLines& sheet) {
    if (variant_ == KvSheetVariant::kTurnedWork) {
        progress_ = std::make_unique<KvRunningDlg>();
        progress_->Create();
        progress_->Show(1, kProgressTitle);
    }
    if (!SetUp()) return false;
    ReportUnreadHome();
    if (settings_.csvHeader > 0 && !ReadHeader(sheet)) return false;
    const std::string& dataCsv = settings_.columns.dataCsv;
    if (dataCsv.empty()) return ReadSteps(sheet);
    const std::string dataPath = SheetPath(dataCsv);
    SheetLines steps;
    if (!steps.Read(dataPath)) return Refuse(kSheetUnreadableText, dataPath);
    project_.importedSteps.file = dataPath;
    return ReadSteps(steps);
}

bool SheetImport::SetUp() {
    project_.importedSource = csvPath_;
    project_.importedKind = variant_;
    project_.importedSteps.file = csvPath_;
    settings_.csvLine = std::clamp(settings_.csvLine, 1, kMaxRecordLines);
    ncFolder_ =
        settings_.csvNcUse != 0 ? ResolveRelativePath(csvPath_, settings_.csvNcPath) : csvFolder_;
    return variant_ != KvSheetVariant::kSubfolder || ChooseSubfolder();
}

bool SheetImport::ChooseSubfolder() {
    const std::vector<std::string> subfolders =
        KvProject::ListSubfolders(ncFolder_, kMaxVariant5Folders);
    if (subfolders.empty()) return Refuse(kNoSubfolderText);
    KvFolderSelD choice(subfolders);
    if (choice.DoModal() != vq::IdOk) return false;
    const std::optional<std::string> folder = choice.GetFolder();
    if (!folder) return Refuse(kNoSubfolderText);
    ncFolder_ = ResolveRelativePath(csvPath_, *folder);
    const std::optional<std::string> base = KvProject::FindNCInFolder(ncFolder_);
    if (!base) return Refuse(kNoNcInFolderText);
    ncBase_ = *base;
    names_.project = *base;
    return true;
}

bool SheetImport::ReadHeader(SheetLines& sheet) {
    std::vector<std::string> header(static_cast<std::size_t>(settings_.csvHeader));
    for (std::string& line : header) {
        if (!sheet.Next(line)) break;
    }
    const int projectCell = settings_.csvProjPos;
    if (IsFixedSheetCell(projectCell)) {
        const std::string name = SheetCellText(header, projectCell - kSheetFixedCell, kNameBytes);
        if (!name.empty()) names_.project = name;
    }
    if (variant_ == KvSheetVariant::kHeadName) {
        std::string text;
        if (GetCsvCellText(header, kProjectNameCell, kNameBytes, text)) names_.project = text;
        if (GetCsvCellText(header, kWorkNameCell, kNameBytes, text)) names_.work = text;
    }
    ReadHome(header, true);
    if (variant_ == KvSheetVariant::kHeadName && IsFixedSheetCell(settings_.csvHomezPos)) {
        const std::string head =
            SheetCellText(header, settings_.csvHomezPos - kSheetFixedCell + 1, kToolNameBytes);
        if (!head.empty()) {
            settings_.columns.csvQuilName = head;
            project_.machineFile = head + ".mcn";
        }
    }
    if (variant_ == KvSheetVariant::kTurnedWork) {
        for (std::size_t i = 0; i < stock_.size(); ++i) {
            stock_[i] = Number(header, kStockCells[i]);
        }
        calcToolLen_ = 1;
        NotedSheetCell(ReadCsvCellInt(header, kCalcToolLenCell, calcToolLen_), header,
                       kCalcToolLenCell, badNumber_);
    }
    if (!RefuseBadNumber(badNumber_, csvPath_, 0)) return false;
    if (variant_ == KvSheetVariant::kWorkName && IsFixedSheetCell(settings_.csvWorkPos)) {
        names_.work = SheetCellText(header, settings_.csvWorkPos - kSheetFixedCell, kWorkNameBytes);
    }
    if (!ReadProduct(header)) return false;
    if (IsFixedSheetCell(settings_.columns.csvNcFolder)) {
        TakeFolderCell(
            SheetCellText(header, settings_.columns.csvNcFolder - kSheetFixedCell, kFolderBytes));
    }
    if (variant_ == KvSheetVariant::kTurnedWork) {
        TakeFolderCell(SheetCellText(header, kTurnedNcFolderCell, kFolderBytes));
    }
    if (variant_ == KvSheetVariant::kMaterial) {
        names_.material = SheetCellText(header, kMaterialCell, kMaterialBytes);
    }
    return true;
}

// A folder from a cell, in any place; an empty cell leaves the sheet's folder.
void SheetImport::TakeFolderCell(const std::string& text) {
    ncFolder_ = text.empty() ? std::string() : SheetPath(text);
}

std::string SheetImport::SheetPath(const std::string& text) const {
    const std::string native = vq::ToNativePath(text);
    if (std::filesystem::path(native).is_absolute()) return native;
    return std::filesystem::path(vq::AppendPath(csvFolder_, native)).lexically_normal().string();
}

bool SheetImport::InSheetFolder(const std::string& path) const {
    return vq::IsInsideFolder(path, csvFolder_.empty() ? std::string(".") : csvFolder_);
}

std::string SheetImport::ScriptFolder() const {
    if (ncFolder_.empty() || !InSheetFolder(vq::AppendPath(ncFolder_, "x"))) return csvFolder_;
    return ncFolder_;
}

void SheetImport::ReadHome(std::span<const std::string> lines, bool header) {
    KvCalcComData& common = project_.common;
    double* values[3] = {&common.toolInitX, &common.toolInitY, &common.toolInitZ};
    const int codes[3] = {settings_.csvHomexPos, settings_.csvHomeyPos, settings_.csvHomezPos};
    for (std::size_t i = 0; i < 3; ++i) {
        const int code = codes[i];
        if (header ? IsFixedSheetCell(code) : IsStepSheetCell(code)) {
            *values[i] = Number(lines, header ? code - kSheetFixedCell : code);
        }
        // Positions are kept to the micrometre, as the NC programs give them.
        *values[i] = std::round(*values[i] * kHomeResolution) / kHomeResolution;
    }
    common.initSepa = 0;
}

bool SheetImport::ReadSteps(SheetLines& steps) {
    ShowProgress(kStepsPosition, kStepsText);
    std::vector<std::string> record;
    int firstLine = 0;
    while (ReadRecord(steps, record, firstLine)) {
        ++records_.read;
        const Taken taken = TakeRecord(record, firstLine);
        if (taken == Taken::kRefused) return false;
        if (taken == Taken::kEnd) break;
    }
    if (records_.taken == 0) ReportNoSteps();
    // The finished work is checked against the side it ends on: B only after one turn with both
    // sides made.
    if (variant_ == KvSheetVariant::kTurnedWork && !sides_.empty()) {
        const bool sideB = turns_ == 1 && sides_.size() == 2;
        if (!AddCheckScript(sideB ? 1.0 : 0.0)) return false;
    }
    project_.processCount = count_;
    if (progress_) progress_->Hide();
    return true;
}

void SheetImport::ShowProgress(int position, const char* text) {
    if (!progress_) return;
    progress_->SetText(text);
    progress_->SetPos(position);
}

// The product model the header names, stamped into Z-maps that the project shows once the
// import is taken: the work-name family's STL beside the sheet, else any model (a CAD model
// through the outside converter) as side A and, for a turned work with its stock, turned over
// as side B. A model that cannot be converted leaves the product as it was.
bool SheetImport::ReadProduct(std::span<const std::string> header) {
    const int code = settings_.csvIgesPos;
    if (!IsFixedSheetCell(code)) return true;
    const std::string model = SheetCellText(header, code - kSheetFixedCell, kFolderBytes);
    if (model.empty() || model.front() == ' ') return true;
    if (variant_ == KvSheetVariant::kWorkName) {
        if (!IsPlainFileName(model)) return Refuse(kCellPathText, model);
        KvStlRequest request;
        request.stlPath = vq::AppendPath(csvFolder_, model + ".stl");
        request.offset = -1.0;
        const std::string output = vq::AppendPath(csvFolder_, model + ".zmp");
        if (converter_.ConvertStlTo(request, output)) sides_.emplace_back(output, 2);
        return true;
    }
    ShowProgress(kModelPosition, kModelText);
    std::string stl;
    if (ProductModelStl(SheetPath(model), stl)) StampProductSides(stl);
    return true;
}

// A CAD model elsewhere has its STL made in the project's folder, not beside it.
bool SheetImport::ProductModelStl(const std::string& path, std::string& stl) {
    const std::string ext = vq::SplitPath(path).ext;
    if (ext == ".stl" || ext == ".STL") {
        stl = path;
        return vq::FileExists(stl);
    }
    return converter_.ModelToStl(path, stl, InSheetFolder(path) ? std::string() : productFolder_);
}

void SheetImport::StampProductSides(const std::string& stl) {
    ShowProgress(kSideAPosition, kSideAText);
    const std::string base = productFolder_ + vq::SplitPath(csvPath_).name;
    KvStlRequest request;
    request.stlPath = stl;
    request.offset = -1.0;
    if (HasStock()) request.pitch = settings_.GetWorkPitch(stock_[0], stock_[1]);
    if (converter_.ConvertStlTo(request, base + "-A.zmp")) sides_.emplace_back(base + "-A.zmp", 1);
    ShowProgress(kSideBPosition, kSideBText);
    if (!HasStock()) return;
    // Turned over about Y, with the stock's top back at its height.
    request.transformValues = 16;
    request.matrix = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -stock_[2], 0, 0, 0, 1};
    if (converter_.ConvertStlTo(request, base + "-B.zmp")) sides_.emplace_back(base + "-B.zmp", 2);
}

// A check of the work against the product's side A (0) or B (1), as the next process.
bool SheetImport::AddCheckScript(double side) {
    if (count_ >= KvProject::kMaxProcesses) {
        vq::ShowMessage(FormatText(KvProject::kProcessRangeText, {count_ + 1}));
        return false;
    }
    const double values[] = {side};
    if (!project_.WriteWorkScript(KvProject::kCheckScript, values, ScriptFolder(), count_)) {
        return false;
    }
    ++count_;
    return true;
}

bool SheetImport::ReadRecord(SheetLines& steps, std::vector<std::string>& record,
                             int& firstLine) const {
    const int lines = settings_.csvLine;
    record.assign(static_cast<std::size_t>(lines), {});
    const bool skipHeadings = settings_.csvKoral == 1 && lines > 1;
    int filled = 0;
    std::string line;
    while (filled < lines && steps.Next(line)) {
        if (filled == 0 && skipHeadings && StartsWithAsciiHeading(line)) continue;
        if (filled == 0) firstLine = steps.LastLine();
        record[static_cast<std::size_t>(filled++)] = line;
    }
    return filled > 0;
}

SheetImport::Taken SheetImport::TakeRecord(std::span<const std::string> record, int firstLine) {
    if (count_ == 0 && IsStepSheetCell(settings_.csvProjPos)) {
        const std::string name = SheetCellText(record, settings_.csvProjPos, kNameBytes);
        if (!name.empty()) names_.project = name;
    }
    int index = count_;
    bool turning = false;
    if (IsStepSheetCell(settings_.csvNoPos)) {
        const int code = settings_.csvNoPos;
        int number = 0;
        // A record whose cell holds no number is no step; one whose text begins with a number is
        // one only as a whole ("3a" or "1 1/2" would be taken as step 3 or 1).
        if (!vq::ScanInt(SheetCellText(record, code, std::numeric_limits<std::size_t>::max()),
                         number)) {
            ++records_.noNumber;
            return Taken::kSkipped;
        }
        if (!NotedSheetCell(ReadCsvCellInt(record, code, number), record, code, badNumber_)) {
            RefuseBadNumber(badNumber_, project_.importedSteps.file, firstLine);
            return Taken::kRefused;
        }
        index = number - 1;
        if (index < count_) {
            if (variant_ != KvSheetVariant::kTurnedWork) {
                records_.endLine = firstLine;
                records_.endNumber = number;
                return Taken::kEnd;
            }
            // The turned work's steps are numbered from 1 again.
            turning = index == 0;
            index = count_;
        }
    }
    const std::string name = SheetCellText(record, settings_.csvNcPos, kNcNameBytes);
    if (name.empty() || name == "-") {
        ++records_.noProgram;
        return Taken::kSkipped;
    }
    // A program may lie in a sub-folder of the NC folder, never outside it.
    const std::string path = NcPath(name);
    if (!IsNameInsideFolder(name, NcRoot()) || !vq::IsInsideFolder(path, NcRoot())) {
        const int code = settings_.csvNcPos;
        vq::ShowMessage(CellMessage(kNcOutsideTexts, project_.importedSteps.file,
                                    firstLine + code / 1000, code % 1000, {name, NcRoot()}));
        return Taken::kRefused;
    }
    if (turning) {
        if (!TurnWork()) return Taken::kRefused;
        index = count_;
    }
    if (index >= KvProject::kMaxProcesses) {
        vq::ShowMessage(FormatText(KvProject::kProcessRangeText, {index + 1}));
        return Taken::kRefused;
    }
    if (IsEarlierPath(path)) {
        ++records_.repeated;
        return Taken::kSkipped;
    }
    KvNCData& process = project_.Process(index);
    process.SetFileName(path);
    // A step of several lines has its results written on the first, where its record starts.
    project_.importedSteps.firstLines[path] = firstLine;
    ReadHome(record, false);
    const KvColumnKeys& columns = settings_.columns;
    for (auto [code, angle] : {std::pair{columns.csvToolAngle1, &process.calc.toolAngle1},
                               std::pair{columns.csvToolAngle2, &process.calc.toolAngle2}}) {
        if (!IsStepSheetCell(code)) continue;
        *angle = Number(record, code);
        process.calc.toolAngleUse = 1;
    }
    tools_.Settle(project_, index, record);
    const std::string& stepsFile = project_.importedSteps.file;
    if (!RefuseBadNumber(badNumber_, stepsFile, firstLine) ||
        !RefuseBadNumber(tools_.BadNumber(), stepsFile, firstLine)) {
        return Taken::kRefused;
    }
    if (calcToolLen_ >= 0) process.calc.calcToolLen = calcToolLen_;
    count_ = std::max(count_, index + 1);
    ++records_.taken;
    return Taken::kTaken;
}

// A sheet that gave no step says which of its records were passed over and by which setting.
void SheetImport::ReportNoSteps() const {
    std::string text = FormatText(kNoStepsText, {csvPath_});
    if (records_.read == 0) text += FormatText(kNoLinesText, {settings_.csvHeader});
    if (records_.noNumber > 0) {
        text += FormatText(kNoNumberText, {records_.noNumber, settings_.csvNoPos});
    }
    if (records_.noProgram > 0) {
        text += FormatText(kNoProgramText, {records_.noProgram, settings_.csvNcPos});
    }
    if (records_.repeated > 0) text += FormatText(kRepeatedText, {records_.repeated});
    if (records_.endLine >= 0) {
        text += FormatText(kEndNumberText, {records_.endLine + 1, records_.endNumber});
    }
    vq::ShowMessage(text);
}

// A home cell of the header that lies past the header lines is never read: the home stays
// where the settings put it, so the sheet's own home would be passed over without a word.
void SheetImport::ReportUnreadHome() const {
    const std::pair<const char*, int> cells[] = {{"CSV-HOMEX-POS", settings_.csvHomexPos},
                                                 {"CSV-HOMEY-POS", settings_.csvHomeyPos},
                                                 {"CSV-HOMEZ-POS", settings_.csvHomezPos}};
    std::string unread;
    int lastLine = -1;
    for (const auto& [key, code] : cells) {
        if (!IsFixedSheetCell(code)) continue;
        const int line = (code - kSheetFixedCell) / 1000;
        if (line < settings_.csvHeader) continue;
        unread += (unread.empty() ? "" : ", ") + FormatText("%s = %d", {key, code});
        lastLine = std::max(lastLine, line);
    }
    if (unread.empty()) return;
    const KvCalcComData& common = project_.common;
    vq::ShowMessage(
        FormatText(kHomeUnreadText, {unread, lastLine + 1, std::max(settings_.csvHeader, 0),
                                     common.toolInitX, common.toolInitY, common.toolInitZ}));
}

// The work is turned over before the steps of its other side: the turn script becomes the next
// process, and the product's reverse side is shown from then on.
bool SheetImport::TurnWork() {
    project_.alterProcess = count_ + 1;
    if (!sides_.empty() && !AddCheckScript(0.0)) return false;
    ++turns_;
    if (!project_.WriteWorkScript(KvProject::kTurnScript, stock_, ScriptFolder(), count_)) {
        return false;
    }
    ++count_;
    project_.alter.zmpFile = productFolder_ + vq::SplitPath(csvPath_).name + "-R.zmp";
    return true;
}

std::string SheetImport::NcPath(const std::string& name) const {
    const std::string& extension = settings_.columns.csvNcExt;
    const std::string ext = extension.empty() ? std::string() : "." + extension;
    if (ncFolder_.empty()) return PathInFolder(csvFolder_, name + ext);
    if (variant_ == KvSheetVariant::kSubfolder && name.size() >= 3) {
        return PathInFolder(ncFolder_, ncBase_ + name.substr(2) + ext);
    }
    return PathInFolder(ncFolder_, name + ext);
}

std::string SheetImport::NcRoot() const {
    const std::string& folder = ncFolder_.empty() ? csvFolder_ : ncFolder_;
    return folder.empty() ? std::string(".") : folder;
}

bool SheetImport::IsEarlierPath(const std::string& path) const {
    for (int i = 0; i < count_; ++i) {
        if (project_.Process(i).FilePath() == path) return true;
    }
    return false;
}

}  // namespace

int KvProject::ImportSheet(const std::string& csvPath, int variant,
                           const std::string& productFolder, KvSheetNames& names,
                           const KvSheetBookCells* book) {
    SheetLines sheet;
    if (!sheet.Read(csvPath)) {
        vq::ShowMessage(FormatText(kSheetUnreadableText, {csvPath}));
        return 0;
    }
    // A list that does not fit the CSV line for line was written with another CSV.
    if (book && book->LineCount() != sheet.Count()) book = nullptr;
    KvParam& settings = *env_.settings;
    settings.LoadIn2File(csvPath, variant);
    if (settings.csvNcPos < 0) {
        vq::ShowMessage(kNoNcColumnText);
        return 0;
    }
    KvSheetNames taken = names;
    taken.material.clear();
    auto fresh = std::make_unique<KvProject>(env_);
    fresh->toolFolderFlag = toolFolderFlag;
    fresh->Reset();
    // The libraries change on copies too, so that a refused import leaves them as they were.
    std::optional<KvToolLibrary> tools;
    std::optional<KvHolderLibrary> holders;
    if (env_.tools) tools = *env_.tools;
    if (env_.holders) holders = *env_.holders;
    KvSheetTool sheetTools(settings, variant, tools ? &*tools : nullptr,
                           holders ? &*holders : nullptr);
    SheetImport import(*fresh, settings, csvPath, variant, productFolder, taken, sheetTools,
                       env_.stlConverter, book);
    if (!import.Run(sheet)) return 0;
    TakeFrom(*fresh);
    for (const auto& [path, side] : import.ProductSides()) LoadProductShape(path, side);
    if (sheetTools.LibrariesChanged()) {
        if (tools) *env_.tools = std::move(*tools);
        if (holders) *env_.holders = std::move(*holders);
        SaveSheetLibraries();
    }
    sheetTools.ReportUnstored();
    names = std::move(taken);
    if (import.HasStock() && env_.maps && env_.maps->work) {
        const std::vector<double>& stock = import.Stock();
        const double pitch = settings.GetWorkPitch(stock[0], stock[1]);
        env_.maps->work->CreateBox(1, static_cast<float>(stock[0]), static_cast<float>(stock[1]),
                                   static_cast<float>(stock[2]), static_cast<float>(pitch), 0, 0,
                                   static_cast<float>(-stock[2]), 0);
        workPath.clear();
    }
    return 1;
}

// The tools and holders the sheet added or changed are kept in their files at once: a later
// run of the same sheet finds them there.
void KvProject::SaveSheetLibraries() {
    const KvLibraryPlace place{this, env_.settings->toolFolder};
    if (env_.tools && !env_.tools->SaveToolFile(place)) {
        vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {env_.tools->SavePath(place)}),
                        vq::MbOk | vq::MbIconError);
    }
    if (env_.holders && !env_.holders->SaveHolderFile(place)) {
        vq::ShowMessage(
            FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {env_.holders->SavePath(place)}),
            vq::MbOk | vq::MbIconError);
    }
}

std::vector<std::string> KvProject::ListSubfolders(const std::string& folder, int maximum) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (int seen = 0; !ec && it != std::filesystem::directory_iterator() &&
                       seen < kMaxListedEntries && static_cast<int>(names.size()) < maximum;
         it.increment(ec), ++seen) {
        if (it->is_directory(ec)) {
            names.push_back(vq::CutToCp932Bytes(it->path().filename().string(), 63));
        }
    }
    return names;
}

std::optional<std::string> KvProject::FindNCInFolder(const std::string& folder) {
    // The name's last 7 characters are its number and extension ("-001.MIN").
    constexpr std::size_t kNumberAndExtension = 7;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (int seen = 0;
         !ec && it != std::filesystem::directory_iterator() && seen < kMaxListedEntries;
         it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        if (name.size() < 4) continue;
        const std::string_view ext = std::string_view(name).substr(name.size() - 4);
        if (ext != ".MIN" && ext != ".min") continue;
        if (name.size() <= kNumberAndExtension) return std::nullopt;
        return name.substr(0, name.size() - kNumberAndExtension);
    }
    return std::nullopt;
}
