/*
 * Writes a run's error report line by line as text or an HTML page, and traces the error moves
 * into a shape file beside it. Open creates the object, WriteTitle comes next, then BeginNcSection
 * goes ahead of the errors and warnings of each program, and Finish or Discard ends it. The steps
 * share their state: errorCount_ feeds the summary, lastSection_ the page's links, lastLine_ the
 * joining of traced moves. shapeFailed_ is never cleared, so one shape failure marks each later
 * result, and finished_ turns later writes into no-ops.
 */
#include "nc/reports/KvErrorFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/KvErrorCause.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "geometry/KvHolderSection.h"
#include "geometry/KvIgesWriter.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "tooling/KvToolRecord.h"

namespace {

// Colours of the report's lines (KvTextFile::SetColor).
constexpr int kColourEnd = -1;
constexpr int kColourError = 2;
// Stays out of the base class: SetColor turns it into kColourError and keeps the difference only
// in worstLevel_.
constexpr int kColourSystemError = -2;
constexpr int kColourVerbose = 4;
constexpr int kColourWarning = 6;

// Error shapes as IGES lines: red, solid.
constexpr int kIgesRed = 2;
constexpr int kIgesSolid = 1;

constexpr int kIndent = 4;
constexpr int kSectionIndent = 8;

// The HTML report is one page: its head before the title's lines, its end after the last line.
constexpr char kPageStart[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">\n"
    "<html>\n<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n"
    "<title>%s</title>\n</head>\n<body>\n";
// Must stay the same text as kPageEndBytes apart from the line ends, or ReopenPage no longer finds
// the closing tags to take off.
constexpr char kPageEnd[] = "</body>\n</html>\n";
// kPageEnd as it lies on disk.
constexpr std::string_view kPageEndBytes = "</body>\r\n</html>\r\n";

// Where a run's title lies on its page.
constexpr std::string_view kTitleAnchor = "NC0\"></A>";

// An earlier run's page that this run appends to: its end is taken off, so that the new lines
// stay inside its body (a run cut short leaves the old page without its closing tags only). The
// number of runs the page holds already (0: a new page).
int ReopenPage(const std::string& path) {
    // A missing or empty page counts as 0 runs, so WriteTitle later writes a full head.
    const std::optional<std::string> page = vq::ReadWholeFile(path);
    if (!page || page->empty()) return 0;
    int runs = 0;
    // WriteTitle puts this anchor once before each title, so counting it counts the runs. The
    // closing "></A>" in the pattern keeps out links back to the title, which have text after the
    // quote and bracket.
    for (std::size_t at = page->find(kTitleAnchor); at != std::string::npos;
         at = page->find(kTitleAnchor, at + 1)) {
        ++runs;
    }
    if (page->ends_with(kPageEndBytes)) {
        std::error_code error;
        std::filesystem::resize_file(path, page->size() - kPageEndBytes.size(), error);
    }
    // A page of a run that did not get to its title still has its head.
    return std::max(runs, 1);
}

// Only differences between two readings mean anything; a change of the system's date or time does
// not disturb them.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

KvErrorReportSettings KvErrorReportSettings::FromParam(const KvParam& param) {
    KvErrorReportSettings s;
    s.html = param.htmlError;
    s.append = param.errorAdd;
    s.shapes = param.errorOut;
    s.shapeType = param.errorType;
    s.maxLines = param.errorMax;
    s.verbose = param.verbose;
    s.toolFolder = param.toolFolder;
    return s;
}

std::unique_ptr<KvErrorFile> KvErrorFile::Open(const std::string& path,
                                               const KvErrorReportSettings& settings,
                                               KvErrorFileServices services, std::string* why) {
    // Has to come before the constructor, which starts the new log from the old page: the closing
    // tags must be gone by then. A text report has no end to take off.
    const int runs = settings.append && settings.html == 1 ? ReopenPage(path) : 0;
    // Cleared so that a value found below comes from this opening and not from an earlier call.
    errno = 0;
    std::unique_ptr<KvErrorFile> file(new KvErrorFile(path, settings, std::move(services)));
    // With two runs on the page, this run's prefix becomes "R3-" and its section 5 is anchored as
    // "R3-NC5".
    file->pageOpen_ = runs > 0;
    // The anchors of every run on a page must differ: later runs name theirs after their number.
    if (runs > 0) file->anchorPrefix_ = FormatText("R%d-", {runs + 1});
    if (!file->IsOpen()) {
        if (why) *why = errno != 0 ? std::strerror(errno) : "cannot be opened";
        return nullptr;
    }
    return file;
}

KvErrorFile::KvErrorFile(const std::string& path, const KvErrorReportSettings& settings,
                         KvErrorFileServices services)
    : KvTextFile(path, settings.append ? kExtend : kCreate),
      settings_(settings),
      services_(std::move(services)),
      path_(path) {
    // Must precede StartTimer: Seconds calls the function without a test, and an empty
    // std::function would throw.
    if (!services_.seconds) services_.seconds = SteadySeconds;
    SetFormat(settings_.html == 1 ? kHtml : kText);
    StartTimer();
}

// Does nothing after Finish or Discard. An object simply let go is therefore finished, so a run
// that should leave no report has to call Discard first.
KvErrorFile::~KvErrorFile() {
    Finish();
}

// The worst level only rises: a warning, an error and another warning leave it at 2. The end and
// verbose colours take the default branch and do not touch it.
int KvErrorFile::SetColor(int level) {
    switch (level) {
        case kColourWarning:
            worstLevel_ = std::max(worstLevel_, 1);
            return KvTextFile::SetColor(kColourWarning);
        case kColourError:
            worstLevel_ = std::max(worstLevel_, 2);
            return KvTextFile::SetColor(kColourError);
        case kColourSystemError:
            worstLevel_ = std::max(worstLevel_, 3);
            return KvTextFile::SetColor(kColourError);
        default:
            return KvTextFile::SetColor(level);
    }
}

int KvErrorFile::Done() {
    // Flush stands first so that the report's lines still go out after a shape file has failed.
    return Flush() && !shapeFailed_ ? 1 : 0;
}

// Callers end the text with its newline and take their own result from Done, which also covers the
// flush and the shape files.
int KvErrorFile::WriteLine(int colour, std::string_view text) {
    WriteSpaces(kIndent);
    SetColor(colour);
    WriteText(text);
    SetColor(kColourEnd);
    return Failed() ? 0 : 1;
}

int KvErrorFile::WriteTitle(std::string_view title) {
    if (finished_) return 0;
    if (GetFormat() == kHtml) {
        if (!pageOpen_) WriteVerbatim(FormatText(kPageStart, {HtmlEscaped(title)}));
        pageOpen_ = true;
        // The first run gets the name "NC0", a third one "R3-NC0"; both end in the text ReopenPage
        // counts.
        WriteVerbatim("<A NAME=\"" + anchorPrefix_ + std::string(kTitleAnchor));
    }
    WriteHeader(title);
    return Done();
}

int KvErrorFile::BeginNcSection(int number, std::string_view name,
                                std::string_view errorShapePath) {
    if (finished_) return 0;
    // Before the heading, so that a cut-short line stands under the section it counts, and the new
    // section starts from zero errors.
    WriteSummary();
    NewLine();
    if (GetFormat() == kHtml) {
        // The sections written are not every step's: the links lead to the section before and
        // to whatever comes after this one, which marks its place when it is written.
        WriteVerbatim(NextAnchor() +
                      FormatText("<A NAME=\"%sNC%d\"></A>[%d] %s <A HREF=\"#%sNC%d\">前へ</A> "
                                 "<A HREF=\"#%sNEXT%d\">次へ</A>",
                                 {anchorPrefix_, number, number, HtmlEscaped(name), anchorPrefix_,
                                  lastSection_, anchorPrefix_, number}));
        // Set only after the links were built from the old value. With sections 2 and then 5,
        // section 2 links back to NC0, the title, and on to NEXT2; starting section 5 writes the
        // NEXT2 anchor and links back to NC2.
        lastSection_ = number;
    } else {
        WriteText(FormatText("[%d] %s", {number, name}));
    }
    NewLine();
    // The same path again, or an empty one, leaves the current shape file open, and further errors
    // go on in it.
    if (settings_.shapes && !errorShapePath.empty() && errorShapePath != shapePath_) {
        // The closing lines retract to the safe height, move to X0 Y0 and end the program; they
        // are used only if an NC trace was started.
        CloseShapes(FormatText("G00Z%.3f\nX0.Y0.\nM30\n%%\n", {safeZ_}));
        shapePath_ = errorShapePath;
        // The new file's first error is positioned from the safe height, whatever line the
        // last program's errors ended on.
        lastLine_ = -1;
    }
    return Done();
}

int KvErrorFile::AddError(int stepIndex, int lineNumber, std::uint32_t flags, std::string_view text,
                          const std::array<float, 3>& start, const std::array<float, 3>& end) {
    // Ahead of the finished_ test and the limit, so the list also gets errors the report does not
    // write.
    if (services_.errorList)
        services_.errorList->AddError(stepIndex, lineNumber, flags, start, end);
    if (finished_) return -1;
    ++errorCount_;
    // With a limit of 3, the fourth error raises the count to 4 and returns here: it gets no line
    // and no shape, but the summary counts it.
    if (settings_.maxLines != 0 && errorCount_ > settings_.maxLines) return 0;
    const std::string cause = GetErrorCauseText(flags, services_.partNames);
    // Compared for equality, not as a bit: together with any other flag the block is an error.
    if (flags == kRapidMadeCutting) {
        WriteLine(kColourWarning, FormatText("%d 行目 [%s] : %s\n", {lineNumber, text, cause}));
    } else {
        WriteLine(kColourError, FormatText("ERROR %d 行目 [%s] : %s\n", {lineNumber, text, cause}));
    }
    if (settings_.shapes && !shapePath_.empty()) TraceShape(lineNumber, start, end);
    // After TraceShape, which needs the line of the error before this one.
    lastLine_ = lineNumber;
    return Done() ? 1 : -1;
}

// Leaves errorCount_ and lastLine_ alone, so a warning between two neighbouring errors does not
// break their traced path.
int KvErrorFile::AddWarning(int lineNumber, std::string_view text, std::string_view warning) {
    if (finished_) return -1;
    WriteLine(kColourWarning, FormatText("%d 行目 [%s] : %s\n", {lineNumber, text, warning}));
    return Done() ? 1 : -1;
}

int KvErrorFile::AddText(int level, std::string_view text) {
    if (finished_) return -1;
    // The text is shown as it stands: a "%" in it is no escape.
    std::string line;
    for (char c : text) {
        line += c;
        if (c == '%') line += '%';
    }
    // An empty text becomes a blank line, and the next line of the report always starts on its
    // own.
    if (line.empty() || line.back() != '\n') line += '\n';
    WriteLine(level, line);
    return Done() ? 1 : -1;
}

void KvErrorFile::TraceShape(int lineNumber, const std::array<float, 3>& start,
                             const std::array<float, 3>& end) {
    if (settings_.shapeType != 0) {
        // Made by the first error, so a program without errors creates no shape file here.
        if (!iges_) iges_ = std::make_unique<KvIgesWriter>(shapePath_);
        if (!iges_->AddLine(kIgesRed, start[0], start[1], start[2], end[0], end[1], end[2],
                            kIgesSolid)) {
            shapeFailed_ = true;
        }
        return;
    }
    TraceNc(lineNumber, start, end);
}

void KvErrorFile::TraceNc(int lineNumber, const std::array<float, 3>& start,
                          const std::array<float, 3>& end) {
    if (!ncTrace_) {
        ncTrace_ = std::make_unique<KvTextFile>(shapePath_, kCreate);
        ncTrace_->WriteText("%\n(====ERROR-NC====)\nG90\n");
    }
    std::string moves;
    if (lastLine_ == -1) {
        moves = FormatText("G00X%.3fY%.3f\nZ%.3f\n", {start[0], start[1], start[2]});
    } else if (lineNumber != lastLine_ + 1) {
        // Separate moves: up to the safe height, across, and down to the next one.
        moves = FormatText("G00Z%.3f\nX%.3fY%.3f\nZ%.3f\n", {safeZ_, start[0], start[1], start[2]});
    }
    // G01 is stated each time because a G00 from the positioning moves would otherwise stay in
    // force.
    moves += FormatText("G01X%.3fY%.3fZ%.3fF100\n", {end[0], end[1], end[2]});
    if (!ncTrace_->WriteText(moves)) shapeFailed_ = true;
}

// Dropping the writers lets the next error create a new one on the current shapePath_. Without a
// started shape file nothing happens.
void KvErrorFile::CloseShapes(std::string_view ncClosing) {
    if (iges_) {
        if (!iges_->Close()) shapeFailed_ = true;
        iges_.reset();
    }
    if (ncTrace_) {
        ncTrace_->WriteText(ncClosing);
        if (!ncTrace_->Close()) shapeFailed_ = true;
        ncTrace_.reset();
    }
}

int KvErrorFile::WriteSummary() {
    if (finished_) return 0;
    // With a limit of 10 and 25 errors the line says that 10 of 25 are shown; exactly 10 errors
    // give no line.
    if (settings_.maxLines != 0 && settings_.maxLines < errorCount_) {
        WriteLine(kColourError, FormatText("ERROR %d 件のうち、%d 件表示しました。\n\n",
                                           {errorCount_, settings_.maxLines}));
    }
    // Also keeps Finish from repeating a summary already written.
    errorCount_ = 0;
    return Done();
}

double KvErrorFile::Seconds() const {
    return services_.seconds();
}

void KvErrorFile::StartTimer() {
    timerStart_ = Seconds();
}

int KvErrorFile::WriteTiming(std::string_view name, int value, bool restart) {
    if (finished_) return 0;
    // Skipped output counts as success, so callers need not test the setting; the timer is not
    // restarted then either.
    if (settings_.verbose != 1) return 1;
    const double now = Seconds();
    WriteLine(kColourVerbose, FormatText("%s[%d] = %.3lf\n", {name, value, now - timerStart_}));
    // Uses the reading already taken, so the time spent writing this line falls into the next
    // interval. Started at 10.0 and read at 12.5, it shows 2.500; a reading at 13.0 then shows
    // 0.500, or 3.000 without the restart.
    if (restart) timerStart_ = now;
    return Done();
}

int KvErrorFile::WriteToolList(int count, std::span<const KvToolRecord> tools,
                               std::span<const int> sectionCounts,
                               std::span<const KvHolderSection> sections, std::size_t stride) {
    if (finished_) return 0;
    if (settings_.verbose != 1) return 1;
    WriteLine(kColourVerbose, FormatText("工具フォルダ[%s]\n", {settings_.toolFolder}));
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(count, 0)) && i < tools.size();
         ++i) {
        // A count or a stride past the rows given is held to the rows there are.
        const std::size_t first = std::min(i * stride, sections.size());
        // A negative count is raised to 0 before the cast, which would otherwise make it huge.
        const std::size_t wanted =
            i < sectionCounts.size() ? static_cast<std::size_t>(std::max(sectionCounts[i], 0)) : 0;
        // With 50 rows and a stride of 20, tool index 2 starts at row 40 and gets at most 10 rows;
        // index 3 starts at 50 and gets none.
        WriteProfile(static_cast<int>(i), tools[i],
                     sections.subspan(first, std::min(wanted, sections.size() - first)));
    }
    return Done();
}

int KvErrorFile::WriteProfile(int index, const KvToolRecord& tool,
                              std::span<const KvHolderSection> sections) {
    if (finished_) return 0;
    if (settings_.verbose != 1) return 1;
    WriteSpaces(kIndent);
    SetColor(kColourVerbose);
    if (index >= 0) {
        WriteText(FormatText("No.%d 工具[%s] 突き出し長さ[%.2lf] ホルダ[%s]\n",
                             {index + 1, tool.name, tool.realLen, tool.holder}));
    } else {
        WriteText(FormatText("計算用工具[%s] 突き出し長さ[%.2lf] ホルダ[%s]\n",
                             {tool.name, tool.realLen, tool.holder}));
    }
    int number = 0;
    for (const KvHolderSection& section : sections) {
        std::string parts;
        // Without the names the brackets stay empty, but the section's sizes are still listed.
        if (services_.partNames) {
            services_.partNames->MaskToText(section.partBits, kHolderPartFirstBit, parts);
        }
        WriteSpaces(kSectionIndent);
        WriteText(FormatText("%d : φ:%.3fmm Z:%.3fmm [%s]\n",
                             {++number, section.sizeA, section.z, parts}));
    }
    // Ends the colour set before the tool's line; the section lines in between share it.
    SetColor(kColourEnd);
    return Done();
}

// Callers must ask before lastSection_ moves on: the anchor belongs to the section being left.
std::string KvErrorFile::NextAnchor() const {
    return lastSection_ > 0 ? FormatText("<A NAME=\"%sNEXT%d\"></A>", {anchorPrefix_, lastSection_})
                            : std::string();
}

bool KvErrorFile::Finish() {
    if (finished_) return false;
    // Has to run while finished_ is still false, or it would return without writing.
    WriteSummary();
    if (GetFormat() == kHtml) {
        SetColor(kColourEnd);
        WriteVerbatim(NextAnchor());
        // Closing tags go only onto a page that has its head.
        if (pageOpen_) WriteVerbatim(kPageEnd);
    }
    CloseShapes("%\n");
    finished_ = true;
    // Closed before shapeFailed_ is looked at, so a failed shape file does not keep the report
    // from being closed. A second Finish returns false whatever the first one gave.
    const bool closed = Close();
    return closed && !shapeFailed_;
}

void KvErrorFile::Discard() {
    if (finished_) return;
    // Makes the destructor's Finish return at once, so Close is never called and the report is not
    // put in place.
    finished_ = true;
    // Unclosed, the shape files and the report's temporary are dropped by their writers.
    iges_.reset();
    ncTrace_.reset();
}

std::unique_ptr<KvErrorFile> OpenRunReport(const std::string& path, std::string_view title,
                                           const KvErrorReportSettings& settings,
                                           KvErrorFileServices services,
                                           vq::MessageService& messages) {
    std::unique_ptr<KvErrorFile> report = KvErrorFile::Open(path, settings, std::move(services));
    // The title's result includes a flush, so a report that opens but cannot be written is refused
    // here, before the run starts.
    if (report && report->WriteTitle(title)) return report;
    messages.Show({kCannotOpenReport, {}, vq::MbOk | vq::MbIconError, {}});
    return nullptr;
}
