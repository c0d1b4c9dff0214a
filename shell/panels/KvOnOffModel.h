#pragma once

// The headless part of the display on/off panel and its tool page: which processes are drawn,
// the numbered work state that goes with a process, and the tool page's process list.
//
// The tool page lists only the processes that hold an NC program, so an entry's position is not
// its process number once a process in between is empty; every entry keeps the process it
// stands for, and whatever the page writes goes to that process.

#include <string>
#include <vector>

// What the tool page can write into a process's NC program for the calculation panel.
struct KvOnOffToolChoices {
    std::string toolName;
    bool tilt = false;
    double tiltAngle = 0.0;
    double turnAngle = 0.0;
    bool calcTool = false;
    double stickOut = 0.0;
    bool holderChange = false;
    std::string holderName;
};

// The panel's view of the project's programs; the shell implements it over the project.
class KvOnOffPrograms {
public:
    virtual ~KvOnOffPrograms() = default;
    virtual int ProcessCount() const = 0;
    // The original program of the process is loaded.
    virtual bool IsLoaded(int process) const = 0;
    // The name and extension of its file.
    virtual std::string FileName(int process) const = 0;
    // The shown flag of the original program and, when loaded, of the optimised one.
    virtual void SetShown(int process, bool shown) = 0;
    virtual void WriteToolChoices(int process, const KvOnOffToolChoices& choices) = 0;
    // The shown flag of the process's original program.
    virtual bool IsShown(int process) const = 0;
    // Only the original program's shown flag ("全・表示", "全・非表示").
    virtual void SetOriginalShown(int process, bool shown) = 0;
};

// One-process mode: of all processes only this one stays drawn (others of every tab cleared).
void KvShowOnlyProcess(KvOnOffPrograms& programs, int process);

// The work file of work state n: the project's work file for 0, otherwise the same path with
// "-nn" before its extension. State a + 1 is the work after process a ("加工後"), a before it.
std::string KvWorkStateFile(const std::string& workFile, int reference, bool afterCut);

// The tool page's list of processes.
class KvOnOffToolEntries {
public:
    // Rebuilds the list from the loaded processes: "[%d] %s" with the process number from 1.
    void Fill(const KvOnOffPrograms& programs);
    const std::vector<std::string>& Texts() const { return texts_; }
    int Count() const { return static_cast<int>(processes_.size()); }
    // The process of a list position, -1 when out of the list.
    int ProcessOf(int entry) const;
    // The list position of a process, -1 when it is not listed.
    int EntryOf(int process) const;

    // "計算ダイアログに反映": writes the choices into the process of the list position; the
    // process written, -1 when the position is out of the list.
    int WriteChoices(KvOnOffPrograms& programs, int entry, const KvOnOffToolChoices& choices) const;

private:
    std::vector<int> processes_;
    std::vector<std::string> texts_;
};
