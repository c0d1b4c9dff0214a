#pragma once

// The results of a calculation written back into a copy of the instruction sheet or schedule the
// project was imported from: run times and lengths per step, totals, tools and holders, or for a
// schedule the names of the optimised programs. The source is read as it lies on disk (CP932
// bytes, its own line ends) and only the cells the results go into change; a source that is
// replaced (a sheet of the turned-work family, a schedule) is replaced atomically after the new
// content was written and synced, so that it is always either whole old or whole new.

#include <string>
#include <string_view>

class KvMachineSettings;
class KvParam;
class KvProject;
class KvToolLibrary;
struct KvReportRows;

// Where a CSV named after the file at `path` goes by the machine's save rules: beside it or in
// the machine's save folder, with the machine's suffix; `fallback` ends the name when neither
// rule applies ("-1" for the report, "-s" for a sheet's copy). With besideFile it goes beside
// the file under its name alone, as SAVE-SAME-NCF 2 says.
std::string KvSavedCsvPath(const std::string& path, const KvMachineSettings* machine,
                           std::string_view fallback, bool besideFile);

// What a write-back did, for the project to tell.
struct KvWriteBackResult {
    // A copy was written; not when there was nothing to write back (a turned-work sheet whose
    // content the run does not change stays untouched).
    bool written = false;
    std::string source;
    std::string copy;
    // The message when a file could not be written or replaced; the source is then unchanged.
    std::string failure;
    // Lines of a sheet whose line n stands for report row n - 1 (the holder-data family) past
    // the 300th, which no row stands for: copied without results.
    int linesPastRows = 0;
};

class KvSheetWriteBack {
public:
    // The schedule's kind among the imported sources.
    static constexpr int kScheduleKind = 16;
    // The lines of a sheet whose line n stands for row n - 1 that a row can stand for.
    static constexpr int kMaxRowLines = 300;

    KvSheetWriteBack(const KvProject& project, const KvParam& settings,
                     const KvMachineSettings* machine, const KvToolLibrary* tools)
        : project_(project), settings_(settings), machine_(machine), tools_(tools) {}

    // Writes the copy the project's imported source and the sheet variant (CSV-TYPE) call for;
    // nothing without a source.
    KvWriteBackResult Write(const KvReportRows& rows) const;

private:
    const KvProject& project_;
    const KvParam& settings_;
    const KvMachineSettings* machine_;
    const KvToolLibrary* tools_;
};
