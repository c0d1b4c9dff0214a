#include "tooling/KvToolCsv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/KvCsvCell.h"
#include "foundation/KvParam.h"
#include "foundation/KvTextLimits.h"
#include "platform/Encoding.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

// The most holder rows a CSV line describes; a count outside 0..9 is taken as the nearest.
constexpr int kMaxCsvHolderRows = 9;
// Characters of a tool name in a CSV line (the text of 128 bytes with its end).
constexpr std::size_t kCsvNameBuffer = 128;
constexpr int kFirstHolderColumn = 14;

constexpr double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}
constexpr double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The numbers of columns 3 .. 12; an unreadable number is 0.
using Sizes = std::array<double, 13>;

// Two circle rows per described row, stacked from z 0.
KvHolder HolderOfLine(std::span<const std::string> line, const std::string& name) {
    int rowCount = 0;
    GetCsvCellInt(line, 13, rowCount);
    rowCount = std::clamp(rowCount, 0, kMaxCsvHolderRows);
    KvHolder holder;
    holder.name = name + "-H";
    double reached = 0;
    for (int j = 0; j < rowCount; ++j) {
        double lower = 0;
        double upper = 0;
        double height = 0;
        const int column = kFirstHolderColumn + 3 * j;
        GetCsvCellNumber(line, column, lower);
        GetCsvCellNumber(line, column + 1, upper);
        GetCsvCellNumber(line, column + 2, height);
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
    return holder;
}

// The shank or neck the kind describes.
void SetShank(KvToolRecord& tool, int code, const Sizes& cell) {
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
}

// The type from the kind and the sizes; false for a kind this import does not know.
bool SetType(KvToolRecord& tool, int code, const Sizes& cell) {
    if (code == 6 || code == 7) {
        tool.type = KvToolRecord::kDrill;
        return true;
    }
    if (code != 1 && code != 2 && code != 5 && code != 11 && code != 15) return false;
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
    return true;
}

// The tool of the line in its holder; none for a kind this import does not know.
std::optional<KvToolRecord> ToolOfLine(std::span<const std::string> line, const std::string& name,
                                       const std::string& holder, double slimShank) {
    int code = 0;
    GetCsvCellInt(line, 2, code);
    Sizes cell{};
    for (int c = 3; c <= 12; ++c) GetCsvCellNumber(line, c, cell[c]);
    KvToolRecord tool;
    tool.name = name;
    tool.holder = holder;
    tool.diam = cell[3];
    tool.rad = cell[4];
    tool.edge = cell[9];
    tool.realLen = cell[12];
    tool.length = cell[8] > cell[12] + 1 ? cell[8] : cell[12] + 1;
    tool.flute = 2;
    tool.volSpin = 3000;
    tool.tDiam = cell[3] - 2 * slimShank;
    if (tool.tDiam < 1) tool.tDiam = cell[3];
    if (tool.rad > tool.edge) tool.edge = tool.rad;
    // A drill without a point angle is an end mill.
    if ((code == 6 || code == 7) && cell[10] < 0.1) code = 1;
    SetShank(tool, code, cell);
    if (!SetType(tool, code, cell)) return std::nullopt;
    return tool;
}

// A known holder is replaced only when overwriting is on; false when the library is full.
bool StoreHolder(KvHolderLibrary& holders, const KvHolder& holder, bool overwrite, bool& changed) {
    const int existing = holders.FindHolderIndex(holder.name);
    if (existing >= 0) {
        if (overwrite) {
            holders.Holders()[existing].CopyFrom(holder);
            changed = true;
        }
        return true;
    }
    if (holders.AddHolder(holder) < 0) return false;
    changed = true;
    return true;
}

// True when the tool was added, or replaced (overwriting on) under its own number: the line
// carries none.
bool StoreTool(KvToolLibrary& tools, KvToolRecord& tool, bool overwrite) {
    const int existing = tools.FindTool(tool.name);
    if (existing < 0) return tools.AppendTool(tool);
    if (!overwrite) return false;
    KvToolRecord& target = tools.Tools()[existing];
    const int number = target.no;
    target.CopyBasic(tool);
    target.no = number;
    return true;
}

}  // namespace

KvToolCsvResult ImportToolCsvInto(const std::string& path, const KvParam& settings,
                                  KvToolLibrary& tools, KvHolderLibrary& holders) {
    KvToolCsvResult result;
    // A file from outside: one past the text files' limits is refused with a message.
    const std::optional<std::string> bytes = ReadTextFileBytes(path);
    if (!bytes || !CheckTextFileLines(*bytes, path)) {
        result.tools = -1;
        return result;
    }
    const std::vector<std::string> lines = SplitLines(vq::Cp932ToUtf8Lenient(*bytes));
    const bool overwrite = settings.koralToolOw != 0;
    // The first line is the header.
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::span<const std::string> line(&lines[k], 1);
        std::string name;
        if (!GetCsvCellText(line, 1, kCsvNameBuffer, name) || name.empty()) continue;
        const KvHolder holder = HolderOfLine(line, name);
        if (!StoreHolder(holders, holder, overwrite, result.holdersChanged)) break;
        // A kind this import does not know leaves its holder stored.
        std::optional<KvToolRecord> tool =
            ToolOfLine(line, name, holder.name, settings.koralSlimShank);
        if (tool && StoreTool(tools, *tool, overwrite)) ++result.tools;
    }
    return result;
}
