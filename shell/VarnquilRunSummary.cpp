/*
 * Reduces a finished run's files to one record per step and prints them as a fixed-width table.
 * ReadRunSummary first gathers the report into a map from key to values, then takes value i of
 * several keys for step i, so all lookups share the same column index. Move counts come from the
 * load reports, and FillRemoved adds the volumes once the steps exist. FormatRunSummary works from
 * the finished summary and goes back to the disk only to see which load reports exist.
 */
#include "shell/VarnquilRunSummary.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "foundation/KvBase.h"
#include "foundation/KvTextReader.h"
#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

// The report's list lines: "KEY,value,value,..."; an empty value is written as one blank.
using ReportLists = std::map<std::string, std::vector<std::string>, std::less<>>;

// Empty fields keep their place, because a value's position is its step: "NC-NAME,a, ,c" gives the
// values "a", "" and "c" under NC-NAME, and "c" still belongs to the third step.
ReportLists ReadLists(KvTextReader& in) {
    ReportLists lists;
    std::string line;
    while (in.Next(line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            // At the last field comma is npos, and npos - start is still larger than what remains,
            // so substr takes the rest of the line.
            std::string field = line.substr(start, comma - start);
            if (field == " ") field.clear();
            fields.push_back(std::move(field));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // The loop stores at least one field even for an empty line, so front() is valid here. The
        // key is taken off so that value 0 belongs to the first step.
        std::string key = fields.front();
        fields.erase(fields.begin());
        // Keys repeat only in the settings blocks; the first one counts.
        lists.emplace(std::move(key), std::move(fields));
    }
    return lists;
}

// A missing key and a list shorter than i both read as an empty string, so callers need no check
// of their own. The map's std::less<> lets find take the string_view without building a string.
std::string Field(const ReportLists& lists, std::string_view key, std::size_t i) {
    const auto it = lists.find(key);
    if (it == lists.end() || i >= it->second.size()) return {};
    return it->second[i];
}

// The reader's result is ignored: 0 stands unless it stores a value.
double Number(const ReportLists& lists, std::string_view key, std::size_t i) {
    double value = 0;
    ReadDoubleValue(Field(lists, key, i), value);
    return value;
}

// Moves of a load report: its lines after the header.
std::optional<int> CountMoves(const std::string& path) {
    // No report gives no count, which the table shows as "-", unlike a report with a header alone,
    // which gives 0.
    if (path.empty() || !vq::FileExists(path)) return std::nullopt;
    KvTextReader in;
    if (!in.Open(path)) return std::nullopt;
    int lines = 0;
    std::string line;
    while (in.Next(line)) ++lines;
    // The header is taken off: 41 lines are 40 moves. A file without lines gives 0, not -1.
    return lines > 0 ? lines - 1 : 0;
}

// Material above the base of the map, mm^3; none when the file does not load.
std::optional<double> Material(const std::string& path) {
    if (!vq::FileExists(path)) return std::nullopt;
    KvZmap2 map;
    if (!map.Load(path)) return std::nullopt;
    const KvZmapHeader& h = map.Header();
    double heights = 0;
    for (std::size_t i = 0; i < map.Heights().size(); ++i) {
        // Each cell is a column standing on the base. With a base of 2, a height of 12 and pitches
        // of 0.5, it holds 10 * 0.5 * 0.5 = 2.5 mm^3. Empty cells are skipped so that their stored
        // height does not count.
        if (map.Codes()[i] != ZmapCode::kEmpty) heights += map.Heights()[i] - h.baseZ;
    }
    return heights * h.pitchX * h.pitchY;
}

// The volume each step removed: the work saved after it against the last work saved before
// it (the stock before the first). Steps that saved none (a sub-program cut by its caller)
// have none.
void FillRemoved(VarnquilRunSummary& summary) {
    // With a stock of 1000, 900 saved after step 1, nothing after step 2 and 850 after step 3, the
    // steps get 100, none and 50, and the total is 150.
    std::optional<double> before = Material(summary.files.work);
    const std::optional<double> stock = before;
    std::optional<double> last;
    for (std::size_t i = 0; i < summary.steps.size(); ++i) {
        // Steps are indexed from 0 but their work files are numbered from 1.
        const std::optional<double> after =
            Material(MakeNumberedPath(summary.files.work, static_cast<int>(i) + 1));
        if (!after) continue;
        if (before) summary.steps[i].removed = *before - *after;
        // Done even when there was no earlier map: that step gets no volume, but the next one can
        // be measured against it.
        before = last = after;
    }
    if (stock && last) summary.totalRemoved = *stock - *last;
}

// The steps that offer no optimised program, and why: a faulty one failed its check and must not
// run on a machine.
std::string NotOptimised(const VarnquilRunSummary& summary) {
    std::string out;
    for (std::size_t i = 0; i < summary.steps.size(); ++i) {
        const std::string& state = summary.steps[i].state;
        if (state.empty()) continue;
        out += "  step " + std::to_string(i + 1) + ": ";
        out += state == "faulty" ? "the optimised program is faulty and is not the result (see "
                                   "the error report)"
                                 : state;
        out += "\n";
    }
    // The heading appears only when at least one step has a reason to list.
    return out.empty() ? out : "Steps without an optimised program:\n" + out;
}

std::string Minutes(double minutes) {
    // Rounding comes before the split, so the seconds never show as 60: 1.995 minutes are 119.7
    // seconds, rounded to 120 and printed "2:00". Hours are not split off; 75 minutes print as
    // "75:00".
    const long seconds = std::lround(minutes * 60);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

std::optional<VarnquilRunSummary> ReadRunSummary(const VarnquilRunFiles& files,
                                                 std::string& error) {
    KvTextReader in;
    if (!vq::FileExists(files.report) || !in.Open(files.report)) {
        error = "the project report cannot be read: " + files.report;
        return std::nullopt;
    }
    const ReportLists lists = ReadLists(in);
    // Zero steps is a valid count and gives an empty table; a missing or negative count is
    // refused.
    int count = -1;
    if (!ReadIntValue(Field(lists, "NC-COUNT", 0), count) || count < 0) {
        error = "the project report holds no steps: " + files.report;
        return std::nullopt;
    }

    VarnquilRunSummary summary;
    summary.files = files;
    // NC-COUNT alone decides how many steps there are; a list that is too short leaves the later
    // steps' fields empty.
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        VarnquilRunStep step;
        step.program = Field(lists, "NC-NAME", i);
        step.tool = Field(lists, "TOOLNAME", i);
        step.optimized = Field(lists, "OPT-NC-FILE", i);
        step.state = Field(lists, "OPT-NC-STATE", i);
        step.minutesBefore = Number(lists, "G00-TIME", i) + Number(lists, "G01-TIME", i);
        // Without an optimised program the time stays unset rather than 0, so the table does not
        // print "0:00" for it.
        if (!step.optimized.empty()) {
            step.minutesAfter = Number(lists, "OPT-G00-TIME", i) + Number(lists, "OPT-G01-TIME", i);
        }
        ReadIntValue(Field(lists, "ERROR-BLOCK", i), step.errorBlocks);
        if (i < files.loadReports.size()) step.moves = CountMoves(files.loadReports[i]);
        summary.steps.push_back(std::move(step));
    }
    // Needs the complete step list, as it writes into the steps by index.
    FillRemoved(summary);
    return summary;
}

std::string FormatRunSummary(const VarnquilRunSummary& summary) {
    std::string out = "Project " + summary.files.project + "\n\n";
    char line[256];
    // The two header lines, the step rows and the total row repeat the same column widths; a
    // change to one format must be made in all four.
    std::snprintf(line, sizeof line, "%4s  %-18s %-10s %7s %13s %9s %9s %7s\n", "", "", "", "", "",
                  "time", "time", "error");
    out += line;
    std::snprintf(line, sizeof line, "%4s  %-18s %-10s %7s %13s %9s %9s %7s\n", "step", "program",
                  "tool", "moves", "removed mm3", "before", "after", "blocks");
    out += line;
    double before = 0, after = 0;
    int errors = 0;
    for (std::size_t i = 0; i < summary.steps.size(); ++i) {
        const VarnquilRunStep& s = summary.steps[i];
        const std::string moves = s.moves ? std::to_string(*s.moves) : "-";
        char removed[32] = "-";
        if (s.removed) std::snprintf(removed, sizeof removed, "%.1f", *s.removed);
        const std::string optimised = s.minutesAfter        ? Minutes(*s.minutesAfter)
                                      : s.state == "faulty" ? std::string("faulty")
                                                            : std::string("-");
        std::snprintf(line, sizeof line, "%4zu  %-18s %-10s %7s %13s %9s %9s %7d\n", i + 1,
                      s.program.c_str(), s.tool.c_str(), moves.c_str(), removed,
                      Minutes(s.minutesBefore).c_str(), optimised.c_str(), s.errorBlocks);
        out += line;
        before += s.minutesBefore;
        // A step without an optimised time counts with its original one, so both totals cover the
        // whole job: 10:00 cut to 8:00 plus an unchanged 5:00 gives 15:00 before and 13:00 after.
        after += s.minutesAfter.value_or(s.minutesBefore);
        errors += s.errorBlocks;
    }
    char removed[32] = "-";
    if (summary.totalRemoved) std::snprintf(removed, sizeof removed, "%.1f", *summary.totalRemoved);
    std::snprintf(line, sizeof line, "%4s  %-18s %-10s %7s %13s %9s %9s %7d\n", "all", "", "", "",
                  removed, Minutes(before).c_str(), Minutes(after).c_str(), errors);
    out += line;

    out += "\nOptimised programs:\n";
    for (const VarnquilRunStep& s : summary.steps) {
        if (!s.optimized.empty()) out += "  " + s.optimized + "\n";
    }
    out += NotOptimised(summary);
    out += "Load reports:\n";
    for (const std::string& path : summary.files.loadReports) {
        // Paths without a file are left out here, while the two report paths below are printed
        // unchecked.
        if (vq::FileExists(path)) out += "  " + path + "\n";
    }
    out += "Error report:   " + summary.files.errorReport + "\n";
    out += "Project report: " + summary.files.report + "\n";
    return out;
}
