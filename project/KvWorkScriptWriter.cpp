// The work scripts the project writes: the turn of the work, the checks against the product's
// sides and the change to stored works.

#include <array>
#include <cstdio>
#include <string>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvTextFile.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "project/KvCellPaths.h"
#include "project/KvProject.h"

namespace {

// Builds a short script of WORK lines, writes it to disk and makes it the file of one process.
// WriteWorkScript picks a composer by type; each composer only fills a ScriptText in memory, and
// WriteScript then creates the file. The project's own state, the view and side in alter and the
// process's file name, changes after the write has succeeded, so a refused or failed call leaves
// it as it was.
constexpr const char* kTurnTitle = "ワーク反転スクリプト";
constexpr const char* kCheckTitle = "加工チェックスクリプト";
constexpr const char* kChangeTitle = "ワーク変更スクリプト";
constexpr const char* kStockSum = "STOCKs";
constexpr std::size_t kMaxSummedWorks = 20;
constexpr const char* kNameRefusedText = "スクリプト名が正しくありません。\n[ %s ]";
constexpr const char* kNoFolderText =
    "プロジェクトが保存されていないため、スクリプトを作成できません。";
constexpr const char* kNotWrittenText = "スクリプトファイルが作成できません。\n[ %s ]";

struct ScriptText {
    std::string path;
    const char* title = nullptr;
    std::string lines;
};

// Text past 63 characters would be cut off by the buffer; the formats passed here are short fixed
// lines with one number.
std::string Formatted(const char* format, double value) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return buffer.data();
}

std::string Numbered(const char* format, int value) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return buffer.data();
}

// Work numbers and check sides are written rounded half up.
int RoundedUp(double value) {
    return static_cast<int>(value + 0.5);
}

// A value the caller left out reads as 0, so a short list never reads past its end.
double ValueAt(std::span<const double> values, std::size_t i) {
    return i < values.size() ? values[i] : 0.0;
}

// stock[2] is taken as the height: 50 gives "WORK TURN X 0 0 -25.000000".
ScriptText TurnScript(std::span<const double> stock, const std::string& folder) {
    // The work turns about X through the middle of its height.
    return {vq::AppendPath(folder, "Turn.scr"), kTurnTitle,
            Formatted("WORK TURN X 0 0 %.6f\n", -0.5 * ValueAt(stock, 2))};
}

ScriptText CheckScript(std::span<const double> values, const std::string& folder) {
    const int side = RoundedUp(ValueAt(values, 0));
    return {vq::AppendPath(folder, Numbered("Check%d.scr", side)), kCheckTitle,
            side != 0 ? "WORK CHECK B\n" : "WORK CHECK A\n"};
}

ScriptText ChangeScript(std::span<const double> works, const std::string& name,
                        const std::string& folder) {
    ScriptText script{vq::AppendPath(folder, name + ".scr"), kChangeTitle, {}};
    if (!vq::EqualsNoCase(name, kStockSum)) {
        script.lines = "WORK LOAD " + name + "\n";
        return script;
    }
    // The list ends at the first negative entry or after 20 works. The first work is loaded and
    // the later ones are added to it, so {1, 12, -1} gives LOAD Work-01, then ADD Work-12.
    for (std::size_t i = 0; i < works.size() && i < kMaxSummedWorks && works[i] >= 0; ++i) {
        script.lines += Numbered(i == 0 ? "WORK LOAD Work-%2.2d\n" : "WORK ADD Work-%2.2d\n",
                                 RoundedUp(works[i]));
    }
    script.lines += "WORK ADD WorkStockR\n";
    return script;
}

bool WriteScript(const ScriptText& script) {
    KvTextFile out(script.path, KvTextFile::kCreate);
    if (!out.IsOpen()) return false;
    out.WriteHeader(script.title);
    // The lines already end in their own newlines.
    out.WriteVerbatim(script.lines);
    return out.Close();
}

}  // namespace

// target means a folder for the turn and check scripts, but a bare script name for the change
// script, which goes into the project's folder. Returns 1 when the script is written and assigned,
// 0 otherwise.
int KvProject::WriteWorkScript(int type, std::span<const double> values, const std::string& target,
                               int process) {
    if (process < 0 || process >= kMaxProcesses) {
        vq::ShowMessage(FormatText(kProcessRangeText, {process + 1}));
        return 0;
    }
    ScriptText script;
    switch (type) {
        case kTurnScript:
            script = TurnScript(values, target);
            break;
        case kCheckScript:
            script = CheckScript(values, target);
            break;
        case kWorkChangeScript:
            // The name becomes part of a path and of a WORK LOAD line, so it is checked before
            // either is built.
            if (!IsPlainFileName(target)) {
                vq::ShowMessage(FormatText(kNameRefusedText, {target}));
                return 0;
            }
            // A project not yet saved has no folder: the script would land wherever the
            // program was started.
            if (GetFolder().empty()) {
                vq::ShowMessage(kNoFolderText);
                return 0;
            }
            script = ChangeScript(values, target, GetFolder());
            break;
        default:
            return 0;
    }
    if (!WriteScript(script)) {
        vq::ShowMessage(FormatText(kNotWrittenText, {script.path}));
        return 0;
    }
    if (type == kTurnScript) {
        alter.view = 1;
        alter.side = 0;
    }
    Process(process).SetFileName(script.path);
    return 1;
}
