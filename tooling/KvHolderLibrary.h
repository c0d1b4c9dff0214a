#pragma once

// All holders, holder sets and the ten part names of one holder file (.hld). The main object
// owns the library of the run, which the tool window's holder page edits in place; the
// calculation run asks it for the section rows of each step's holder or holder set, and the
// error texts name the parts through it.
//
// Holder file (CP932, CRLF):
//
//   #
//   # Holder File
//   # 2026/12/13-09:05:07
//   #
//   NUMNAME = 2              (the part names, see KvPartNames)
//   ...
//   COUNT = 1                (the holders, see KvHolder)
//   NAME = ...
//   SEGMENT GROUP
//   COUNTGRP = 1             (the holder sets, see KvHolderGroup)
//   NAME = ...
//   SEGMENT END
//
// Names are compared as whole byte strings (case-sensitive); the first match in table order
// wins (DeleteGroup takes the last).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tooling/KvHolder.h"
#include "tooling/KvHolderGroup.h"
#include "tooling/KvPartNames.h"

struct KvLibraryPlace;
class KvMeshSlicer;
class KvSectionRows;

class KvHolderLibrary {
public:
    // Holders and holder sets of the main program's library.
    static constexpr int kDefaultCapacity = 4096;

    explicit KvHolderLibrary(int holderCapacity = kDefaultCapacity,
                             int setCapacity = kDefaultCapacity);

    // Replaces the library by the file: the part names from its start, COUNT holders and
    // COUNTGRP sets, each only as far as the file holds them (a holder block without NAME is
    // not counted; negative counts read nothing). Holders or sets beyond the capacity are
    // read past and reported with the holder limit message. 1, or 0 when the file cannot be
    // opened (the library is then unchanged).
    int ReadFile(const std::string& path);
    // Writes every holder and set, or with `all` false those whose used flag is set. 1 written,
    // or nothing to write (no file is then created or touched); 0 when the file could not be
    // written (an old file stays as it was).
    int WriteFile(const std::string& path, bool all) const;
    // Reads the file the project's library belongs to (LibraryFilePath). Only a file that was
    // read becomes the one SaveHolderFile writes: when the read fails, the holders and their
    // file stay as they were, so they are never saved into a file they did not come from.
    int LoadHolderFile(const KvLibraryPlace& place);
    // Writes everything to FilePath() (the shared file when nothing was read), first keeping
    // the largest earlier file as its "Max" backup. Nothing without holders. 1 saved or nothing
    // to save, 0 when the backup or the file could not be written; the caller reports it.
    int SaveHolderFile(const KvLibraryPlace& place) const;
    // The file the library was last read from; empty before any read succeeded.
    const std::string& FilePath() const { return filePath_; }
    std::string SavePath(const KvLibraryPlace& place) const;
    // No holders, no sets, no part names.
    void Clear();

    // A copy of the holder of that name; false when there is none.
    bool FindHolder(std::string_view name, KvHolder& holder) const;
    int FindHolderIndex(std::string_view name) const;
    int FindGroupIndex(std::string_view name) const;
    // Replaces the holder of the same name by a copy (1) or appends one (0); -1, and nothing
    // changed, when the library is full.
    int AddHolder(const KvHolder& holder);
    // Removes the holder at the index (the later ones move down); false for an index outside
    // the holders.
    bool RemoveHolder(int index);
    // A polygon holder of that name from the model's slice levels: one row per level that has
    // an outline, of the given part, each outline turned to start near the start of the one
    // below (the first at polar angle 0) so that consecutive polygons line up. 1 stored; 0 when
    // no level has an outline; -1 when the library is full (nothing stored).
    int AddPolygonHolder(std::string_view name, const KvMeshSlicer& slicer, int part);

    // The rows of the named holder from base z (KvHolder::ToShape without a cut). Angles 0,
    // or the holder's ANGLE1 and ANGLE2 when ANGLE1 is not 0. A non-zero use flag is stored as
    // the holder's used flag. The rows added; 0 when no holder has that name.
    int HolderToShape(std::string_view name, double baseZ, KvSectionRows& out, double& angle1,
                      double& angle2, std::uint8_t use);
    // True when the set exists and every holder it names exists.
    bool CheckGroup(std::string_view name) const;
    // The rows of the named set stacked from z 0 (StackGroup; the base z has no effect); a
    // non-zero use flag marks the set as well. 0 when no set has that name (angles 0).
    int GroupToShape(std::string_view name, double baseZ, KvSectionRows& out, double& angle1,
                     double& angle2, std::uint8_t use);
    // The set's holders stacked tool side first: each from the height the ones before reached,
    // cut at its slot's height, which then raises the next; a slot naming no holder adds
    // nothing. Then the extra holder, when named and found, whole on top. The angles are the
    // set's. The rows added.
    int StackGroup(const KvHolderGroup& set, double baseZ, KvSectionRows& out, double& angle1,
                   double& angle2, std::uint8_t use, std::string_view extraHolder);
    int GetGroupAngles(const KvHolderGroup& set, double& angle1, double& angle2) const;
    // Compacts the set, then replaces the set of its name or appends it; the index of the
    // stored set, or -1 when the library has no room for a new one.
    int AddGroup(KvHolderGroup set);
    // Removes the last set of that name; the new set count, or -1 when there is none.
    int DeleteGroup(std::string_view name);
    void ClearUsedFlags();
    // Used holders (which 0) or used sets (non-zero).
    int CountUsed(int which) const;

    int HolderCapacity() const { return holderCapacity_; }
    int SetCapacity() const { return setCapacity_; }
    int HolderCount() const { return static_cast<int>(holders_.size()); }
    int SetCount() const { return static_cast<int>(sets_.size()); }
    std::span<KvHolder> Holders() { return holders_; }
    std::span<const KvHolder> Holders() const { return holders_; }
    std::span<KvHolderGroup> Sets() { return sets_; }
    std::span<const KvHolderGroup> Sets() const { return sets_; }
    KvPartNames& PartNames() { return partNames_; }
    const KvPartNames& PartNames() const { return partNames_; }

private:
    // Reads the holders or the sets after their count line; true when the capacity cut some
    // off.
    bool ReadHolders(KvTextReader& in);
    bool ReadSets(KvTextReader& in);

    int holderCapacity_;
    int setCapacity_;
    std::vector<KvHolder> holders_;
    std::vector<KvHolderGroup> sets_;
    KvPartNames partNames_;
    std::string filePath_;
};
