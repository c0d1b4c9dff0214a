// The tool window's imports: another tool file with its holder file, and tool CSV files.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/KvTextLimits.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/Path.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolShellServices.h"

namespace {

// The most holder rows a CSV line describes; a count outside 0..9 is taken as the nearest.
constexpr int kMaxCsvHolderRows = 9;
// Characters of a tool name in a CSV line (the text of 128 bytes with its end).
constexpr std::size_t kCsvNameBuffer = 128;

constexpr double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}
constexpr double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The answer to the clash question of one merge: asked once, at the first clash of any kind,
// and then kept for every later clash of tools, holders and holder sets.
class ClashAnswer {
public:
    explicit ClashAnswer(bool interactive) : interactive_(interactive) {}
    int For(MsgId question) {
        if (!interactive_) return vq::IdYes;
        if (answer_ == 0) {
            answer_ = vq::ShowMessage(MsgText(question), vq::MbYesNoCancel | vq::MbIconQuestion);
        }
        return answer_;
    }

private:
    bool interactive_;
    int answer_ = 0;
};

}  // namespace

int KvToolDlg::MergeToolFile(const std::string& path, bool interactive) {
    const vq::PathParts parts = vq::SplitPath(path);
    if (parts.ext == ".csv" || parts.ext == ".CSV") return -1;
    const std::string base = parts.drive + parts.folder + parts.name;
    if (!mergeTools_) mergeTools_ = std::make_unique<KvToolLibrary>();
    if (!mergeHolders_) mergeHolders_ = std::make_unique<KvHolderLibrary>();
    if (!mergeTools_->ReadToolFile(base + ".tld")) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "CANNOT-READ-TFILE")));
        return -2;
    }
    if (!mergeHolders_->ReadFile(base + ".hld")) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "NO-HOLDER-FILE")));
        return -3;
    }

    ClashAnswer clash(interactive);
    int tools = 0;
    int holders = 0;
    int sets = 0;
    int dropped = 0;
    bool cancelled = false;

    KvToolLibrary& toolLibrary = toolPage_.Library();
    const int toolsBefore = toolLibrary.Count();
    for (const KvToolRecord& other : mergeTools_->Tools()) {
        int found = -1;
        for (int k = 0; k < toolsBefore; ++k) {
            if (toolLibrary.Tools()[k].name == other.name) {
                found = k;
                break;
            }
        }
        if (found >= 0) {
            const int answer = clash.For(MsgOf("TOOL-MSG", "OVERWRITE-TOOL2"));
            if (answer == vq::IdCancel) {
                cancelled = true;
                break;
            }
            if (answer == vq::IdYes) {
                toolLibrary.Tools()[found].CopyFrom(other);
                ++tools;
            }
            continue;
        }
        KvToolRecord copy;
        copy.CopyFrom(other);
        if (!toolLibrary.AppendTool(copy)) {
            ++dropped;
            continue;
        }
        toolLibrary.Tools().back().no = other.no;
        ++tools;
    }

    KvHolderLibrary& holderLibrary = holderPage_.Library();
    if (!cancelled) {
        const int holdersBefore = holderLibrary.HolderCount();
        for (const KvHolder& other : mergeHolders_->Holders()) {
            const int found = holderLibrary.FindHolderIndex(other.name);
            if (found >= 0 && found < holdersBefore) {
                const int answer = clash.For(MsgOf("TOOL-MSG", "OVERWRITE-HOLDER2"));
                if (answer == vq::IdCancel) {
                    cancelled = true;
                    break;
                }
                if (answer == vq::IdYes) {
                    holderLibrary.Holders()[found].CopyFrom(other);
                    ++holders;
                }
                continue;
            }
            if (holderLibrary.AddHolder(other) < 0) {
                ++dropped;
                continue;
            }
            ++holders;
        }
    }
    if (!cancelled) {
        const int setsBefore = holderLibrary.SetCount();
        for (const KvHolderGroup& other : mergeHolders_->Sets()) {
            const int found = holderLibrary.FindGroupIndex(other.name);
            if (found >= 0 && found < setsBefore) {
                const int answer = clash.For(MsgOf("TOOL-MSG", "OVERWRITE-HSET2"));
                if (answer == vq::IdCancel) {
                    cancelled = true;
                    break;
                }
                if (answer != vq::IdYes) continue;
            }
            if (holderLibrary.AddGroup(other) < 0) {
                ++dropped;
                continue;
            }
            ++sets;
        }
    }

    if (tools > 0 && toolPage_.IsCreated()) toolPage_.RefreshList();
    if (holders > 0 && holderPage_.IsCreated()) holderPage_.RefreshLists();
    if ((sets > 0 || holders > 0) && setPage_.IsCreated()) setPage_.RefreshLists();
    if (cancelled) return 0;
    if (interactive) {
        if (dropped > 0) vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-TOOLNUM")));
        vq::ShowMessage(FormatMsg(MsgOf("TOOL-MSG", "ADD-TOOL"), {tools, holders, sets}));
    }
    env_.shell.RefreshCalcDialogs(0);
    return tools + holders + sets;
}

int KvToolDlg::ImportToolCsv(const std::string& path) {
    // A file from outside: one past the text files' limits is refused with a message.
    const std::optional<std::string> bytes = ReadTextFileBytes(path);
    if (!bytes || !CheckTextFileLines(*bytes, path)) return -1;
    std::vector<std::string> lines;
    {
        const std::string text = vq::Cp932ToUtf8Lenient(*bytes);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }

    KvToolLibrary& toolLibrary = toolPage_.Library();
    KvHolderLibrary& holderLibrary = holderPage_.Library();
    const bool overwrite = settings_.koralToolOw != 0;
    int imported = 0;
    bool holdersChanged = false;
    // The first line is the header.
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::span<const std::string> line(&lines[k], 1);
        std::string name;
        if (!GetCsvCellText(line, 1, kCsvNameBuffer, name) || name.empty()) continue;
        int code = 0;
        GetCsvCellInt(line, 2, code);
        std::array<double, 13> cell{};  // cell[3] .. cell[12]; unreadable numbers are 0
        for (int c = 3; c <= 12; ++c) GetCsvCellNumber(line, c, cell[c]);
        int rowCount = 0;
        GetCsvCellInt(line, 13, rowCount);
        rowCount = std::clamp(rowCount, 0, kMaxCsvHolderRows);

        // The holder: two circle rows per described row, stacked from z 0.
        KvHolder holder;
        holder.name = name + "-H";
        double reached = 0;
        for (int j = 0; j < rowCount; ++j) {
            double lower = 0;
            double upper = 0;
            double height = 0;
            GetCsvCellNumber(line, 14 + 3 * j, lower);
            GetCsvCellNumber(line, 15 + 3 * j, upper);
            GetCsvCellNumber(line, 16 + 3 * j, height);
            KvHolderSegment row;
            row.z = reached;
            row.diameter = lower;
            holder.rows.push_back(row);
            row.z = reached + height;
            row.diameter = upper;
            holder.rows.push_back(row);
            reached += height;
        }
        holder.UpdateSize();
        const int existingHolder = holderLibrary.FindHolderIndex(holder.name);
        if (existingHolder >= 0) {
            if (overwrite) {
                holderLibrary.Holders()[existingHolder].CopyFrom(holder);
                holdersChanged = true;
            }
        } else if (holderLibrary.AddHolder(holder) < 0) {
            break;  // a full holder library ends the import
        } else {
            holdersChanged = true;
        }

        KvToolRecord tool;
        tool.name = name;
        tool.holder = holder.name;
        tool.diam = cell[3];
        tool.rad = cell[4];
        tool.edge = cell[9];
        tool.realLen = cell[12];
        tool.length = cell[8] > cell[12] + 1 ? cell[8] : cell[12] + 1;
        tool.flute = 2;
        tool.volSpin = 3000;
        tool.tDiam = cell[3] - 2 * settings_.koralSlimShank;
        if (tool.tDiam < 1) tool.tDiam = cell[3];
        if (tool.rad > tool.edge) tool.edge = tool.rad;

        // A drill without a point angle is an end mill.
        if ((code == 6 || code == 7) && cell[10] < 0.1) code = 1;
        const bool endMill = code == 1 || code == 2 || code == 5 || code == 11 || code == 15;
        if (code == 1 || code == 11 || code == 15) {
            if (cell[5] > cell[3] + 0.01) {
                tool.tType = KvToolRecord::kTaperShank;
                tool.tStart = cell[6];
                tool.tDiam = cell[5];
                tool.tUpdiam = cell[5];
                tool.tpNoseLen = cell[7];
                const double angle =
                    90.0 - Degrees(std::atan2(cell[7] - cell[6], (cell[5] - cell[3]) / 2));
                tool.tAng = std::clamp(angle, 0.0, 90.0);
            }
        } else if (code == 2 || code == 5) {
            if (cell[5] < cell[3] - 0.01 && tool.tDiam > cell[5]) tool.tDiam = cell[5];
        } else if (code == 6 || code == 7) {
            tool.ang = cell[10];
            const double a = std::clamp(90.0 - cell[10] / 2, 0.0, 80.0);
            const double point = std::tan(Radians(a)) * cell[3] / 2;
            if (tool.edge < point) tool.edge = std::floor(point * 100 + 0.9999) * 0.01;
        }
        if (endMill) {
            const double inner = cell[11];
            if (tool.rad < 0.01) {
                tool.type = KvToolRecord::kFlat;
                if (inner >= 0.01) {
                    tool.type = KvToolRecord::kSquareInsert;
                    tool.chipW = (cell[3] - inner) / 2;
                    tool.centerD = 1;
                }
            } else if (std::fabs(tool.diam - 2 * tool.rad) < 0.01) {
                tool.type = KvToolRecord::kBall;
            } else {
                tool.type = KvToolRecord::kCornerRadius;
                if (inner >= 0.01) {
                    tool.type = KvToolRecord::kRoundInsert;
                    tool.chipW = std::max((cell[3] - inner) / 2, 1.0);
                    tool.centerD = 1;
                }
            }
        } else if (code == 6 || code == 7) {
            tool.type = KvToolRecord::kDrill;
        } else {
            continue;  // not a tool this import knows; its holder stays
        }

        const int existing = toolLibrary.FindTool(tool.name);
        if (existing >= 0) {
            if (!overwrite) continue;
            // The line carries no number: the replaced tool keeps its own.
            KvToolRecord& target = toolLibrary.Tools()[existing];
            const int number = target.no;
            target.CopyBasic(tool);
            target.no = number;
            ++imported;
        } else if (toolLibrary.AppendTool(tool)) {
            ++imported;
        }
    }

    if (imported > 0 || holdersChanged) {
        if (toolPage_.IsCreated()) toolPage_.RefreshList();
        if (holderPage_.IsCreated()) holderPage_.RefreshLists();
        if (setPage_.IsCreated()) setPage_.RefreshLists();
        env_.shell.RefreshCalcDialogs(0);
    }
    return imported;
}
