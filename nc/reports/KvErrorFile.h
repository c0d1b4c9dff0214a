#pragma once

// The error report of a calculation run: a text or HTML file with the title, one section per NC
// program with one line per block that carries error flags, a summary where ERROR-MAX cut the
// lines short, and with VERBOSE the tools of the steps and timings. It is the run's log, written
// under a temporary name beside the report ("<report>.tmpXXXXXX") to which every operation hands
// its lines at once, so that a crash leaves what happened so far there; Finish puts it in place
// of the report. Until then the report of the last run stays whole, and a run that dies never
// leaves a cut report. With ERROR-ADD the new log starts as a copy of the old report.
//
// Beside the report the error moves of each program can be traced as shapes (ERROR-OUT), one
// file per program: IGES lines, or an NC program of positioning and feed moves (ERROR-NC).
// Every error also reaches the application's NC error list.
//
// Every write, flush and close is checked: operations return 0 (AddError -1) once anything
// failed, and Finish says whether the report and its shape files are complete.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvTextFile.h"

class KvHolderPartNames;
class KvIgesWriter;
class KvParam;
class KvToolRecord;
struct KvHolderSection;

namespace vq {
class MessageService;
}

// The settings the report follows, read once when the run opens it.
struct KvErrorReportSettings {
    int html = 1;            // HTML-ERROR: 1 HTML, else text
    int append = 0;          // ERROR-ADD: 1 appends to the report of earlier runs
    int shapes = 0;          // ERROR-OUT: the error moves also as shape files
    int shapeType = 1;       // ERROR-TYPE: non-zero IGES lines, 0 an NC program
    int maxLines = 0;        // ERROR-MAX: error lines written per section, 0 no limit
    int verbose = 0;         // VERBOSE: 1 writes the tool list and timings
    std::string toolFolder;  // TOOL-FOLDER, named in the tool list

    static KvErrorReportSettings FromParam(const KvParam& param);
};

// The application's NC error list. The line is the block's line number as the report shows it
// (the block index + 1).
class KvNCErrorList {
public:
    virtual ~KvNCErrorList() = default;
    virtual void AddError(int step, int line, std::uint32_t flags,
                          const std::array<float, 3>& start, const std::array<float, 3>& end) = 0;
};

// What the report uses besides the file; each may be absent.
struct KvErrorFileServices {
    KvNCErrorList* errorList = nullptr;
    // Names of the holder parts, for the cause texts and the sections of the tool list.
    const KvHolderPartNames* partNames = nullptr;
    // Seconds of a steady clock, for the timings; the system's steady clock when empty.
    std::function<double()> seconds;
};

// The run's message when its report cannot be opened.
inline constexpr char kCannotOpenReport[] = "レポートファイルが開けません。";

class KvErrorFile : public KvTextFile {
public:
    // Height of the retract moves between separate error moves of an ERROR-NC file.
    static constexpr float kDefaultSafeZ = 100.0f;
    // The one flag of a rapid move into material that was turned into a rapid and a feed move:
    // alone it is a warning, not an error.
    static constexpr std::uint32_t kRapidMadeCutting = 0x20000000;

    // Opens the report on the path: a new one, or with ERROR-ADD one that continues the old
    // report. None when its temporary cannot be made (why, when given, then says why).
    static std::unique_ptr<KvErrorFile> Open(const std::string& path,
                                             const KvErrorReportSettings& settings,
                                             KvErrorFileServices services,
                                             std::string* why = nullptr);
    // Finish, whose result is lost: call Finish to know it.
    ~KvErrorFile() override;

    // Levels 6 (warning, olive), 2 (error, red) and -2 (system error, red) raise the worst level
    // to 1, 2 and 3; every level writes its colour as the base does.
    int SetColor(int level) override;
    // 0 none, 1 a warning was written, 2 an error, 3 a system error.
    int WorstLevel() const { return worstLevel_; }
    // The height of the retract moves of the ERROR-NC files (the run's start Z).
    void SetSafeZ(float z) { safeZ_ = z; }

    // The header with the title; in HTML the anchor of section 0 before it, and before that the
    // page's head unless the report goes on a page of earlier runs.
    int WriteTitle(std::string_view title);
    // Ends the section before (its summary) and starts the one of program `number`, with links
    // to the sections before and after it in HTML. With ERROR-OUT, a shape path other than the
    // current one closes the shape files of the programs before; the new ones are made by the
    // first error that needs them.
    int BeginNcSection(int number, std::string_view name, std::string_view errorShapePath);
    // One error of the section: the block's line number and text, the cause text of its flags,
    // and the move from start to end. Every error reaches the NC error list and is counted; with
    // ERROR-MAX only the first ones are written. 1 written, 0 past ERROR-MAX, -1 a write failed.
    int AddError(int stepIndex, int lineNumber, std::uint32_t flags, std::string_view text,
                 const std::array<float, 3>& start, const std::array<float, 3>& end);
    // A warning the interpreter left on a block (an inch program read in millimetres): written in
    // the warning colour, never counted among the errors or cut by ERROR-MAX, so a run that found
    // no error still shows it. 1 written, -1 a write failed.
    int AddWarning(int lineNumber, std::string_view text, std::string_view warning);
    // A line of an operation's own about the program (the optimised writer's notes), indented
    // and in the colour of the level (0 plain, 6 warning, 2 error). 1 written, -1 a write failed.
    int AddText(int level, std::string_view text);
    // When ERROR-MAX cut the section short: how many errors it had and how many were shown. The
    // section's count starts again.
    int WriteSummary();

    // Timings, with VERBOSE: the seconds since the timer started, after the name and value.
    void StartTimer();
    int WriteTiming(std::string_view name, int value, bool restart);
    // With VERBOSE: the tool folder, then the profile of the first `count` tools; tool i's
    // sections are the first sectionCounts[i] of sections[i * stride ...].
    int WriteToolList(int count, std::span<const KvToolRecord> tools,
                      std::span<const int> sectionCounts, std::span<const KvHolderSection> sections,
                      std::size_t stride);
    // With VERBOSE: the tool (index from 0; negative: the calculation tool) and its holder
    // sections, numbered from 1.
    int WriteProfile(int index, const KvToolRecord& tool,
                     std::span<const KvHolderSection> sections);

    // An output of the run that could not be written (a full disk, a folder without write
    // rights, a name refused): the writer has said so in the report; a run without a window
    // names them and fails. Its path, or what it is when it has no name.
    void NoteUnwritten(std::string path) { unwritten_.push_back(std::move(path)); }
    const std::vector<std::string>& Unwritten() const { return unwritten_; }
    // The report's own path.
    const std::string& Path() const { return path_; }

    // The last summary, in HTML the end of the page, the shape files closed (an ERROR-NC file
    // ends with its "%" line) and the report closed. True when every write and close of the
    // report and its shape files succeeded. Later operations write nothing.
    bool Finish();
    // Drops the report of a run that did not take place (refused before anything was
    // simulated): its temporary goes, and the report of the last run stays as it was. Later
    // operations write nothing.
    void Discard();

private:
    KvErrorFile(const std::string& path, const KvErrorReportSettings& settings,
                KvErrorFileServices services);
    // Finish closes the report, after its summary and its shape files.
    using KvTextFile::Close;

    // The report's lines so far go to the file; 1, or 0 when anything failed.
    int Done();
    int WriteLine(int colour, std::string_view text);
    void TraceShape(int lineNumber, const std::array<float, 3>& start,
                    const std::array<float, 3>& end);
    void TraceNc(int lineNumber, const std::array<float, 3>& start,
                 const std::array<float, 3>& end);
    // Closes the shape files; an ERROR-NC file gets the closing lines first.
    void CloseShapes(std::string_view ncClosing);
    double Seconds() const;
    // In HTML, where the "next" link of the last section written leads; empty before the first.
    std::string NextAnchor() const;

    KvErrorReportSettings settings_;
    KvErrorFileServices services_;
    std::unique_ptr<KvIgesWriter> iges_;
    std::unique_ptr<KvTextFile> ncTrace_;
    double timerStart_ = 0.0;
    float safeZ_ = kDefaultSafeZ;
    std::string path_;
    std::string shapePath_;
    std::vector<std::string> unwritten_;
    // Errors of the current section, those past ERROR-MAX included.
    int errorCount_ = 0;
    int worstLevel_ = 0;
    // The HTML page's head is written (by this run or one before, with ERROR-ADD).
    bool pageOpen_ = false;
    // The number of the last section begun; 0 before the first.
    int lastSection_ = 0;
    // Before the names of this run's anchors: empty for the first run on a page.
    std::string anchorPrefix_;
    // Line number of the last error traced into the current shape file; -1 at its start.
    int lastLine_ = -1;
    bool shapeFailed_ = false;
    bool finished_ = false;
};

// The start of a run's report: opened on the path, given its title. None, after the run's
// message through the message service, when the report cannot be opened or written.
std::unique_ptr<KvErrorFile> OpenRunReport(const std::string& path, std::string_view title,
                                           const KvErrorReportSettings& settings,
                                           KvErrorFileServices services,
                                           vq::MessageService& messages);
