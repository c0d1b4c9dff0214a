#include "shell/app/VarnquilRunSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/KvBase.h"
#include "foundation/KvTextReader.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

// The report's list lines: "KEY,value,value,..."; an empty value is written as one blank.
using ReportLists = std::map<std::string, std::vector<std::string>, std::less<>>;

ReportLists ReadLists(KvTextReader& in) {
    ReportLists lists;
    std::string line;
    while (in.Next(line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            std::string field = line.substr(start, comma - start);
            if (field == " ") field.clear();
            fields.push_back(std::move(field));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        std::string key = fields.front();
        fields.erase(fields.begin());
        // Keys repeat only in the settings blocks; the first one counts.
        lists.emplace(std::move(key), std::move(fields));
    }
    return lists;
}

std::string Field(const ReportLists& lists, std::string_view key, std::size_t i) {
    const auto it = lists.find(key);
    if (it == lists.end() || i >= it->second.size()) return {};
    return it->second[i];
}

double Number(const ReportLists& lists, std::string_view key, std::size_t i) {
    double value = 0;
    ReadDoubleValue(Field(lists, key, i), value);
    return value;
}

// Material above the base of the map, mm^3; none when the file does not load.
std::optional<double> Material(const std::string& path) {
    if (!vq::FileExists(path)) return std::nullopt;
    KvZmap2 map;
    if (!map.Load(path)) return std::nullopt;
    const KvZmapHeader& h = map.Header();
    double heights = 0;
    for (std::size_t i = 0; i < map.Heights().size(); ++i) {
        if (map.Codes()[i] != ZmapCode::kEmpty) heights += map.Heights()[i] - h.baseZ;
    }
    return heights * h.pitchX * h.pitchY;
}

// An error line of one block ("ERROR 12 行目 [...]") or their count ("ERROR 5 件のうち"):
// the table counts those.
bool IsBlockErrorLine(std::string_view line) {
    constexpr std::string_view kError = "ERROR ";
    std::size_t at = kError.size();
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    if (at == kError.size()) return false;
    const std::string_view rest = line.substr(at);
    return rest.starts_with(" 行目") || rest.starts_with(" 件のうち");
}

// The error report's lines as text: its mark-up dropped, its entities read.
std::vector<std::string> ReportTextLines(const std::string& html) {
    std::vector<std::string> lines;
    std::string line;
    bool inTag = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (inTag) {
            inTag = c != '>';
        } else if (c == '<') {
            inTag = true;
        } else if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else if (c == '&') {
            static constexpr std::pair<std::string_view, char> kEntities[] = {
                {"&nbsp;", ' '}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
            const std::string_view rest = std::string_view(html).substr(i);
            char decoded = c;
            for (const auto& [entity, character] : kEntities) {
                if (rest.starts_with(entity)) {
                    decoded = character;
                    i += entity.size() - 1;
                    break;
                }
            }
            line += decoded;
        } else if (c != '\r') {
            line += c;
        }
    }
    lines.push_back(std::move(line));
    return lines;
}

// The run's own errors that the report writes without "ERROR": a work it could not read or
// could not write.
constexpr std::string_view kRunErrorTexts[] = {"ワークファイルが読み込めません。",
                                               "ワークファイルに書き込めません。"};

bool IsRunErrorLine(std::string_view line) {
    if (line.starts_with("ERROR")) return !IsBlockErrorLine(line);
    return std::any_of(std::begin(kRunErrorTexts), std::end(kRunErrorTexts),
                       [line](std::string_view text) { return line.starts_with(text); });
}

// The error report's errors outside the blocks, as it words them.
std::vector<std::string> RunErrors(const std::string& path) {
    // Far above a report of 300 programs with every block listed.
    constexpr std::uint64_t kMaxReportBytes = std::uint64_t{256} << 20;
    const vq::LimitedRead read = vq::ReadFileUpTo(path, kMaxReportBytes);
    if (read.outcome != vq::LimitedRead::kRead) return {};
    std::vector<std::string> errors;
    for (std::string& line : ReportTextLines(vq::Cp932ToUtf8Lenient(read.bytes))) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line.erase(0, first);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (IsRunErrorLine(line)) errors.push_back(line);
    }
    return errors;
}

// The volume each step removed: the work saved after it against the work saved after the step
// before it (the stock before the first); none when either is missing. A sub-program cut by its
// caller saved none and is passed over. A work script removes nothing: the work it leaves
// (turned, as its stock block again; loaded; compared) is where the next step starts. The total
// adds up, between the stock and each script, what the work lost from its start to the last
// work saved; it is not known when either is missing, or a cut came after the last work saved.
void FillRemoved(VarnquilRunSummary& summary) {
    std::optional<double> before = Material(summary.files.work);
    std::optional<double> start = before;  // since the stock or the last script
    std::optional<double> end;             // the last work saved since then
    bool cut = false;                      // a step cut since then
    bool cutAfterEnd = false;
    bool saved = false;
    bool known = true;
    double total = 0;
    const auto addUp = [&] {
        if (!cut) return;
        if (start && end && !cutAfterEnd) {
            total += *start - *end;
        } else {
            known = false;
        }
    };
    for (VarnquilRunStep& step : summary.steps) {
        const std::optional<double> after =
            Material(MakeNumberedPath(summary.files.work, step.number));
        if (step.workScript) {
            addUp();
            step.removed = 0;
            before = start = after;
            end.reset();
            cut = cutAfterEnd = false;
            continue;
        }
        if (step.partOf && !after) continue;
        cut = true;
        if (after) {
            if (before) step.removed = *before - *after;
            end = after;
            cutAfterEnd = false;
            saved = true;
        } else {
            cutAfterEnd = true;
        }
        before = after;
    }
    addUp();
    if (known && saved) summary.totalRemoved = total;
}

// The steps that offer no optimised program, and why: a faulty one failed its check and must not
// run on a machine.
std::string NotOptimised(const VarnquilRunSummary& summary) {
    std::string out;
    for (std::size_t i = 0; i < summary.steps.size(); ++i) {
        const std::string& state = summary.steps[i].state;
        if (state.empty()) continue;
        out += "  step " + std::to_string(summary.steps[i].number) + ": ";
        out += state == "faulty" ? "the optimised program is faulty and is not the result (see "
                                   "the error report)"
                                 : state;
        out += "\n";
    }
    return out.empty() ? out : "Steps without an optimised program:\n" + out;
}

// A sub-program is cut by the step that calls it: its time goes into that step's.
void FoldSubPrograms(VarnquilRunSummary& summary) {
    std::vector<VarnquilRunStep>& steps = summary.steps;
    for (std::size_t j = 0; j < steps.size(); ++j) {
        const std::optional<std::size_t> caller = steps[j].partOf;
        if (!caller) continue;
        VarnquilRunStep& into = steps[*caller];
        // The optimised caller still calls the sub-program as it stands, unless it has an
        // optimised program of its own.
        const double after = steps[j].minutesAfter.value_or(steps[j].minutesBefore);
        into.minutesBefore += steps[j].minutesBefore;
        if (into.minutesAfter) *into.minutesAfter += after;
    }
}

std::string Minutes(double minutes) {
    const long seconds = std::lround(minutes * 60);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

std::string StepNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        text += (k == 0 ? "" : ", ") + std::to_string(numbers[k]);
    }
    return text;
}

// "a", "a and b", "a, b and c".
std::string JoinWithAnd(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) text += k + 1 == items.size() ? " and " : ", ";
        text += items[k];
    }
    return text;
}

// The steps that do a check: empty when all do, " (steps 1, 3)" when some do, none when no
// step does (or there is none).
std::optional<std::string> WhichSteps(const std::vector<VarnquilRunStep>& steps,
                                      bool VarnquilStepChecks::*check) {
    std::vector<int> on;
    for (const VarnquilRunStep& step : steps) {
        if (step.checks.*check) on.push_back(step.number);
    }
    if (on.empty()) return std::nullopt;
    if (on.size() == steps.size()) return std::string();
    return (on.size() == 1 ? " (step " : " (steps ") + StepNumbers(on) + ")";
}

// One line: what the simulation looked for, and whether air cuts were deleted. Collisions of
// the jig and rapid moves into material are looked for in every step.
std::string ChecksLine(const std::vector<VarnquilRunStep>& steps) {
    std::vector<std::string> collisions;
    std::vector<std::string> notChecked;
    const auto take = [&](std::vector<std::string>& into, bool VarnquilStepChecks::*check,
                          const char* name, const char* missing) {
        if (const std::optional<std::string> which = WhichSteps(steps, check)) {
            into.push_back(name + *which);
        } else {
            notChecked.push_back(missing);
        }
    };
    take(collisions, &VarnquilStepChecks::shank, "shank", "shank collisions");
    take(collisions, &VarnquilStepChecks::holder, "holder", "holder collisions");
    collisions.push_back("jig");
    std::vector<std::string> checked = {"collisions of " + JoinWithAnd(collisions),
                                        "rapids into material"};
    take(checked, &VarnquilStepChecks::depth, "depth", "depth");

    std::string line = "Checked: ";
    for (std::size_t k = 0; k < checked.size(); ++k) line += (k == 0 ? "" : "; ") + checked[k];
    line += ".";
    if (!notChecked.empty()) line += " Not checked: " + JoinWithAnd(notChecked) + ".";
    const std::optional<std::string> deleting =
        WhichSteps(steps, &VarnquilStepChecks::airCutDeletion);
    line += " Air-cut deletion: " + (deleting ? "on" + *deleting : std::string("off")) + ".";
    return line + "\n";
}

// The steps the "after" total takes at their time before, and why.
std::string AfterTotalNote(const std::vector<VarnquilRunStep>& steps) {
    std::vector<std::string> kept;
    for (const VarnquilRunStep& s : steps) {
        if (s.partOf || s.minutesAfter) continue;
        kept.push_back(std::to_string(s.number) +
                       (s.checkOnly ? " (check only)" : " (no optimised program)"));
    }
    if (kept.empty()) return {};
    return "The \"after\" total counts " + std::string(kept.size() == 1 ? "step " : "steps ") +
           JoinWithAnd(kept) + " at " + (kept.size() == 1 ? "its" : "their") + " time before.\n";
}

constexpr const char* kRowFormat = "%4s  %-18s %-10s %7s %13s %10s %10s %7s\n";

std::string Row(const char* step, const std::string& program, const std::string& tool,
                const std::string& moves, const std::string& removed, const std::string& before,
                const std::string& after, const std::string& errors) {
    char line[256];
    std::snprintf(line, sizeof line, kRowFormat, step, program.c_str(), tool.c_str(), moves.c_str(),
                  removed.c_str(), before.c_str(), after.c_str(), errors.c_str());
    return line;
}

std::string Volume(const std::optional<double>& volume) {
    if (!volume) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *volume);
    return text;
}

std::string StepRow(const std::vector<VarnquilRunStep>& steps, const VarnquilRunStep& s) {
    const std::string errors = std::to_string(s.errorBlocks);
    const std::string number = std::to_string(s.number);
    if (s.partOf) {
        const std::string in = "in step " + std::to_string(steps[*s.partOf].number);
        return Row(number.c_str(), s.program, s.tool, std::to_string(s.moves), in, in, in, errors);
    }
    const std::string after = s.minutesAfter        ? Minutes(*s.minutesAfter)
                              : s.state == "faulty" ? "faulty"
                              : s.checkOnly         ? "check only"
                                                    : "-";
    return Row(number.c_str(), s.program, s.tool, std::to_string(s.moves), Volume(s.removed),
               Minutes(s.minutesBefore), after, errors);
}

}  // namespace

std::optional<VarnquilRunSummary> ReadRunSummary(const VarnquilRunFiles& files,
                                                 const std::vector<VarnquilStepPlan>& plans,
                                                 std::string& error) {
    KvTextReader in;
    if (!vq::FileExists(files.report) || !in.Open(files.report)) {
        error = "the project report cannot be read: " + files.report;
        return std::nullopt;
    }
    const ReportLists lists = ReadLists(in);
    int count = -1;
    if (!ReadIntValue(Field(lists, "NC-COUNT", 0), count) || count < 0) {
        error = "the project report holds no steps: " + files.report;
        return std::nullopt;
    }

    VarnquilRunSummary summary;
    summary.files = files;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const VarnquilStepPlan plan = i < plans.size() ? plans[i] : VarnquilStepPlan{};
        VarnquilRunStep step;
        step.number = plan.number > 0 ? plan.number : static_cast<int>(i) + 1;
        step.program = Field(lists, "NC-NAME", i);
        step.tool = Field(lists, "TOOLNAME", i);
        step.optimized = Field(lists, "OPT-NC-FILE", i);
        step.state = Field(lists, "OPT-NC-STATE", i);
        step.moves = plan.moves;
        step.checkOnly = plan.checkOnly;
        step.workScript = plan.workScript;
        step.checks = plan.checks;
        step.minutesBefore = Number(lists, "G00-TIME", i) + Number(lists, "G01-TIME", i);
        if (plan.calledBy && *plan.calledBy < static_cast<std::size_t>(count) &&
            *plan.calledBy != i) {
            step.partOf = plan.calledBy;
            step.minutesBefore = plan.minutesAsCalled;
        }
        if (!step.optimized.empty()) {
            step.minutesAfter = Number(lists, "OPT-G00-TIME", i) + Number(lists, "OPT-G01-TIME", i);
        }
        ReadIntValue(Field(lists, "ERROR-BLOCK", i), step.errorBlocks);
        summary.steps.push_back(std::move(step));
    }
    FillRemoved(summary);
    FoldSubPrograms(summary);
    summary.runErrors = RunErrors(files.errorReport);
    return summary;
}

std::string FormatRunSummary(const VarnquilRunSummary& summary) {
    std::string out = "Project " + summary.files.project + "\n";
    out += ChecksLine(summary.steps) + "\n";
    out += Row("", "", "", "", "", "time", "time", "error");
    out += Row("step", "program", "tool", "moves", "removed mm3", "before", "after", "blocks");
    double before = 0, after = 0;
    int errors = 0;
    for (const VarnquilRunStep& s : summary.steps) {
        out += StepRow(summary.steps, s);
        errors += s.errorBlocks;
        if (s.partOf) continue;
        before += s.minutesBefore;
        after += s.minutesAfter.value_or(s.minutesBefore);
    }
    out += Row("all", "", "", "", Volume(summary.totalRemoved), Minutes(before), Minutes(after),
               std::to_string(errors));
    out += AfterTotalNote(summary.steps);
    if (!summary.runErrors.empty()) {
        out += "The run ended with errors outside the blocks (see the error report):\n";
        constexpr std::size_t kShown = 10;
        for (std::size_t i = 0; i < summary.runErrors.size() && i < kShown; ++i) {
            out += "  " + summary.runErrors[i] + "\n";
        }
        if (summary.runErrors.size() > kShown) {
            out += "  ... and " + std::to_string(summary.runErrors.size() - kShown) + " more\n";
        }
    }

    out += "\nOptimised programs:\n";
    for (const VarnquilRunStep& s : summary.steps) {
        if (!s.optimized.empty()) out += "  " + s.optimized + "\n";
    }
    out += NotOptimised(summary);
    out += "Load reports:\n";
    for (const std::string& path : summary.files.loadReports) {
        if (vq::FileExists(path)) out += "  " + path + "\n";
    }
    out += "Error report:   " + summary.files.errorReport + "\n";
    out += "Project report: " + summary.files.report + "\n";
    return out;
}
