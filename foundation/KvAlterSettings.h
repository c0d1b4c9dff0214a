#pragma once

// How the reverse side of a turned work and thin leftover plates are shown: whether the
// reverse-side work is displayed, which side it faces, whether only the last work is shown, its
// colour and Z-map file, and the thickness below which thin plates are removed with their
// colour. The settings hold the defaults (block "SEGMENT ALTER" of the settings file), the
// project its own copy (top-level keys of the project file) and the reverse-side dialog the copy
// it edits. The Z-map file is stored only in the project file.
//
//   SEGMENT ALTER
//   ALTER-VIEW = 0
//   ALTER-SIDE = 0
//   ALTER-LAST = 1
//   ALTER-COLOR = 7
//   ALTER-TOL = 0.005000
//   BURR-ERASE = 0
//   BURR-COLOR = 5
//   SEGMENT END

#include <string>

class KvTextFile;
class KvTextReader;

class KvAlterSettings {
public:
    // Reads from a reader positioned after the "SEGMENT ALTER" line up to "SEGMENT END" or the
    // end of the file; other keys are ignored, a malformed value leaves its member as it was.
    // Returns 1.
    int Read(KvTextReader& in);
    // The block; 1 when every line was written.
    int Write(KvTextFile& out) const;
    // Copies the seven values, and the Z-map file only when withName is set.
    void Copy(const KvAlterSettings& source, bool withName);

    bool operator==(const KvAlterSettings&) const = default;

    int view = 0;         // ALTER-VIEW: show the reverse-side work
    int side = 0;         // ALTER-SIDE: the reverse side faces Z+
    int last = 1;         // ALTER-LAST: show only the last work
    int color = 7;        // ALTER-COLOR: display colour number 0 to 10
    std::string zmpFile;  // ALTER-ZMP: reverse-side work Z-map (project file only)
    double tol = 0.005;   // ALTER-TOL: thickness below which thin plates are removed, mm
    int burrErase = 0;    // BURR-ERASE: remove thin plates
    int burrColor = 5;    // BURR-COLOR: display colour number of thin plates
};
