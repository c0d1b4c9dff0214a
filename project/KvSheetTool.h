#pragma once

// The tool step of the instruction-sheet import: one step record names its tool (from a cell,
// from fixed places of the material sheet, or from the tool's sizes), builds the holder its
// holder columns describe, finds, adds or updates the tool in the tool library and gives it to
// the process. The libraries are those the import works on; a tool or holder that finds no room
// is remembered for one message at the end, and the step keeps the tool's name all the same.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "project/KvSheetRecord.h"
#include "tooling/KvToolRecord.h"

class KvHolder;
class KvHolderLibrary;
class KvNCData;
class KvParam;
class KvProject;
class KvToolLibrary;

class KvSheetTool {
public:
    // Either library may be absent: the step then gets the name only.
    KvSheetTool(const KvParam& settings, int variant, KvToolLibrary* tools,
                KvHolderLibrary* holders);

    // Settles the tool of process `index` of the project from its record.
    void Settle(KvProject& project, int index, std::span<const std::string> record);
    // One message naming the tools and holders that found no room; nothing when all were stored.
    void ReportUnstored() const;
    bool LibrariesChanged() const { return changed_; }
    // The first cell of the records settled so far whose text was no number, or whose size no
    // tool can have; the import refuses the sheet at it, and the libraries got nothing of that
    // record.
    const std::optional<KvSheetBadNumber>& BadNumber() const { return badNumber_; }

private:
    struct Sizes;

    // A number cell of the record, with KvSheetRecord's rule for texts that are no numbers.
    double SizeCell(std::span<const std::string> record, int code) const;
    // A diameter, radius or length of the tool, which no tool has below 0: a negative one is
    // noted as well, naming the setting that points at the cell.
    double ToolSize(std::span<const std::string> record, int code, const char* setting) const;

    Sizes ReadSizes(std::span<const std::string> record) const;
    // The lengths only a tool stored in the library takes, read into the sizes; false, with the
    // cell noted, when they or the diameter cannot make the tool `name`.
    bool ReadStoredSizes(std::span<const std::string> record, const std::string& name,
                         Sizes& sizes) const;
    std::string NameMaterialTool(KvProject& project, KvNCData& process, bool first,
                                 std::span<const std::string> record) const;
    std::optional<KvToolRecord> SettleLibraryTool(KvProject& project, int index, std::string name,
                                                  Sizes& sizes,
                                                  std::span<const std::string> record);
    std::string SizedName(const std::string& name, const Sizes& sizes) const;
    std::string BuildHolder(std::span<const std::string> record);
    bool MakeHolderRows(std::span<const std::string> record, KvHolder& holder) const;
    void SetHead(KvNCData& process, bool first) const;
    void StoreTool(KvToolRecord& tool, bool found, const Sizes& sizes,
                   const std::string& holderName);
    void SetShank(KvToolRecord& tool, const Sizes& sizes) const;
    void ReadToolOffset(KvNCData& process, const Sizes& sizes,
                        std::span<const std::string> record) const;
    void MaterialExtras(KvNCData& process, const Sizes& sizes, const KvToolRecord* found,
                        std::span<const std::string> record) const;

    const KvParam& settings_;
    const int variant_;
    KvToolLibrary* tools_;
    KvHolderLibrary* holders_;
    bool changed_ = false;
    std::vector<std::string> unstoredTools_;
    std::vector<std::string> unstoredHolders_;
    // Noted while the const readers read the sizes.
    mutable std::optional<KvSheetBadNumber> badNumber_;
};
