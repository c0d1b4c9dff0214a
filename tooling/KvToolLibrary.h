#pragma once

// The tool library: every tool that projects can use, in list order, held for the whole run and
// stored in a tool file (.tld). The main object owns the one editable library of the run, which
// the tool window's list page edits in place, and hands it to the project and the run; the tool
// picker and the imports make further copies from other files.
//
// Tool file (CP932, CRLF):
//
//   #
//   # Tool File
//   # 2026/12/13-09:05:07
//   #
//   VERSION = 1000
//   COUNT = 2
//   NO = 1                       (the records, see KvToolRecord)
//   ...
//   # (END OF SEGMENT)
//
// Names are compared exactly (case-sensitive); the first tool in list order wins.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tooling/KvToolRecord.h"

class KvHolderLibrary;
struct KvLibraryPlace;

class KvToolLibrary {
public:
    // Tools the main program's library holds.
    static constexpr int kDefaultCapacity = 4096;

    explicit KvToolLibrary(int capacity = kDefaultCapacity);

    // Replaces the library by the file's tools: COUNT records at most, the first `capacity`
    // of them kept (a file holding more says so with the tool limit message). A file without
    // COUNT, or with a negative one, gives an empty library. Records of files older than
    // version 1000 are upgraded; a record numbered 0 takes its place among those read. 1 read,
    // 0 when the file cannot be opened (the library is then unchanged).
    int ReadToolFile(const std::string& path);
    // Reads the file the project's library belongs to (LibraryFilePath). Only a file that was
    // read becomes the one SaveToolFile writes: when the read fails, the tools and their file
    // stay as they were, so they are never saved into a file they did not come from.
    int LoadToolFile(const KvLibraryPlace& place);
    // Writes all tools, or with `all` false only those marked for export. 1 written, or
    // nothing to write (no file is then created or touched); 0 when the file could not be
    // written (an old file stays as it was).
    int WriteToolFile(const std::string& path, bool all) const;
    // Writes every tool to FilePath() (the shared file when nothing was read), first keeping
    // the largest earlier file as its "Max" backup. Nothing for an empty library. 1 saved or
    // nothing to save, 0 when the backup or the file could not be written (the file is then
    // as it was); the caller reports it.
    int SaveToolFile(const KvLibraryPlace& place) const;
    // The file the tools were last read from (by ReadToolFile or LoadToolFile); empty before
    // any read succeeded.
    const std::string& FilePath() const { return filePath_; }
    // Where SaveToolFile writes.
    std::string SavePath(const KvLibraryPlace& place) const;

    // Copies the first tool of that name into the record (CopyFrom); a non-zero flag marks the
    // library's tool for export. False (the record untouched) when there is none.
    bool GetToolByName(std::string_view name, KvToolRecord& record, std::uint8_t exportFlag);
    // Overwrites the first tool of the record's name by the record, keeping its number. False
    // when there is none.
    bool UpdateToolByName(const KvToolRecord& record);
    // Numbers the record highest number + 1 (raising the highest number) and appends a copy.
    // False, and nothing changed, when the library is full.
    bool AppendTool(KvToolRecord& record);
    // Sets the holder name of the tool at the index; 0 for an index outside the tools.
    int SetToolHolder(int index, std::string_view holderName);
    int CountExportFlags() const;
    void ClearExportFlags();
    // The index of the first tool of that name, or -1.
    int FindTool(std::string_view name) const;
    // Removes the tools at the indices (any order; indices outside the tools are ignored),
    // keeping the order of the others.
    void EraseTools(std::span<const int> indices);

    // Checks every tool's holder name against the holder library's holders and holder sets:
    // a holder-set flag that names the wrong kind is turned round silently; a name found in
    // neither asks whether to clear it (Yes clears, No keeps, Cancel ends the check; in batch
    // mode nothing is cleared). 0 when the user cancelled, else 1. Only the library in memory
    // changes.
    int CheckHolderLinks(const KvHolderLibrary& holders);

    int Capacity() const { return capacity_; }
    int Count() const { return static_cast<int>(tools_.size()); }
    bool IsFull() const { return Count() >= capacity_; }
    std::span<KvToolRecord> Tools() { return tools_; }
    std::span<const KvToolRecord> Tools() const { return tools_; }
    // VERSION of the file last read; 0 when it had none.
    int Version() const { return version_; }

    // The largest number among the tools the list page shows, from which AppendTool numbers.
    // Reading a file sets it from all tools read; the page sets it whenever it lists them.
    int HighestNumber() const { return highestNumber_; }
    void SetHighestNumber(int number) { highestNumber_ = number; }

private:
    int capacity_;
    std::vector<KvToolRecord> tools_;
    int version_ = 0;
    int highestNumber_ = 0;
    std::string filePath_;
};
