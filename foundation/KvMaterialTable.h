#pragma once

// The work materials: each known by name, with six ratios that scale the cutting conditions of a
// step (a base feed factor, factors for up-cut milling, slotting, cutting down and hard
// material, and a spindle-speed factor). The table lies in Varnquil.mtr in the tool folder. The
// material page of the environment window owns the one table of the run and edits it; the
// calculation run and the project and work dialogs are handed it and look materials up by name:
//
//   KvMaterialTable table;
//   table.LoadDefaultFile(settings.toolFolder);
//   auto ratios = table.FindRatios("S50C");
//
// File (no header line):
//
//   SEGMENT MATERIAL
//   NUM-MATERAL = 2          (so spelt)
//   NAME = S50C
//   FEED0 = 1.000000
//   FEED1 = 0.800000
//   ...
//   SPIN = 1.000000
//   NAME = ...
//   SEGMENT END
//
// Names are compared exactly (case-sensitive), and every operation by name acts on the first
// material of that name.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KvTextReader;

// FEED0 to FEED4 and SPIN, in that order.
using KvMaterialRatios = std::array<double, 6>;

struct KvMaterialEntry {
    // The indexes of the ratios.
    enum Ratio { kFeed0 = 0, kFeed1, kFeed2, kFeed3, kFeed4, kSpin };

    std::string name;
    KvMaterialRatios ratios{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

    bool operator==(const KvMaterialEntry&) const = default;
};

class KvMaterialTable {
public:
    // The file may announce at most this many materials (NUM-MATERAL).
    static constexpr int kMaxDeclared = 4096;
    // Materials read beyond the announced number before reading stops.
    static constexpr int kReadAllowance = 16;
    // AddFile's results besides a count.
    static constexpr int kAddUnreadable = -1;
    static constexpr int kAddCancelled = -2;

    // Varnquil.mtr in the tool folder (the settings' TOOL-FOLDER).
    static std::string DefaultPath(const std::string& toolFolder);
    int LoadDefaultFile(const std::string& toolFolder);
    int SaveDefaultFile(const std::string& toolFolder) const;

    // Replaces the table by the file's materials: at most NUM-MATERAL + 16 of them, none when
    // the file has no (or an out-of-range) NUM-MATERAL. 0 when the file cannot be opened (the
    // table is then empty) or is refused by the reader's limits (the table stays as it was),
    // else 1.
    int LoadFile(const std::string& path);
    // Writes the table; 1 on success, 0 (with a message; an old file stays as it was) when the
    // file cannot be written.
    int SaveFile(const std::string& path) const;

    // The ratios of the first material of that name; none when there is no such material.
    std::optional<KvMaterialRatios> FindRatios(std::string_view name) const;
    // The index of the first material of that name, or -1.
    int FindIndex(std::string_view name) const;

    // Gives the first material of the entry's name the entry's ratios, or appends the entry when
    // there is none; nothing for an empty name. The index of the changed entry, or -1.
    int ChangeOrAdd(const KvMaterialEntry& entry);
    // Removes the first material of that name; false when there is none.
    bool Remove(std::string_view name);
    // Merges the materials of another file: new names are appended, and for a name the table
    // already holds (appended ones included) the first such case asks whether to overwrite,
    // and the answer holds for the rest of the merge; Cancel stops it, keeping what was merged.
    // Returns the number of materials added or overwritten (and says so), kAddUnreadable when
    // the file cannot be read (with a message), or kAddCancelled.
    int AddFile(const std::string& path);

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<KvMaterialEntry>& Entries() const { return entries_; }
    // The material names in table order (the choices of a material combo box).
    std::vector<std::string> Names() const;
    // The file last read, shown on the material page.
    const std::string& GetFileName() const { return fileName_; }

private:
    void ReadEntries(KvTextReader& in, const std::string& path);

    std::vector<KvMaterialEntry> entries_;
    std::string fileName_;
};
