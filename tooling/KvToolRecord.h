#pragma once

// One cutting tool of the tool library: its number and name, the holder or holder set it sits
// in, its type and the sizes of cutter and shank, the inputs of the cut-amount calculator and
// its own calculation block ("SEGMENT CALC"), which the steps that take the tool use when
// CALC_DATA is 1.
//
// Members are named after the keys of the tool file (T_UPDIAM is tUpdiam). Lengths are in mm,
// angles in degrees, the cut amount in mm³ per tooth. Text form of one record:
//
//   NO = 3                      (32 key lines in the order of Keys())
//   NAME = BALL-6.0
//   ...
//   AUTO_CV = 0
//   SEGMENT CALC                (the tool's calculation block)
//   ...
//   SEGMENT END
//   # (END OF SEGMENT)
//
// The tool's block never carries a substitute tool or holder (CALC-TOOL-USE ... -HNAME): they
// are cleared whenever a block is read into a record.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvKeyTable.h"
#include "geometry/KvToolType.h"

class KvTextFile;
class KvTextReader;

class KvToolRecord {
public:
    // Tool types (TYPE).
    using enum KvToolType::Code;
    // Shank types (T_TYPE).
    static constexpr int kStraightShank = 0;
    static constexpr int kTaperShank = 1;
    // Records of files older than this have their shank diameter reset (UpgradeVersion).
    static constexpr int kFileVersion = 1000;
    // The most bytes of a name made by ReadXml.
    static constexpr std::size_t kMaxXmlNameBytes = 63;
    // Bytes of a tool description that ReadXml looks at.
    static constexpr std::size_t kXmlReadBytes = 8192;

    // Marks of the key rows.
    enum KeyFlag : unsigned {
        kNotBasic = 1,          // not copied by CopyBasic (calculator inputs and the two switches)
        kNotCompared = 2,       // not compared by Equals
        kCompareIfBoth = 4,     // compared only when both texts are non-empty (HOLDER)
        kCompareCutVolume = 8,  // compared within 1e-6, only when the first is above 0.001
        kByteValue = 16,        // held as a byte: reading keeps the low eight bits (MARK)
    };

    // ReadXml results.
    static constexpr int kXmlRead = 1;
    static constexpr int kXmlNotOpened = 0;
    static constexpr int kXmlRefused = -1;

    // Number 0, empty texts, every number 0, the calculation block at its defaults.
    KvToolRecord();

    // The key rows in the order of the text form.
    static std::span<const KvKeyRow<KvToolRecord>> Keys();

    // Every key member 0 or empty and the export flag 0; the calculation block is kept.
    void Clear();
    // Reads one record from the reader's position: keys change only what they give, nothing is
    // cleared first. Until NAME, comment lines are passed over; after it, the first comment
    // line ends the record. 1 when a NAME line was read, 0 at the end of the file without one.
    int Read(KvTextReader& in);
    // The record's text form; 1 when every line was written.
    int Write(KvTextFile& out) const;

    // Number, name, holder, type, shank type, holder-set flag, mark, flutes and the sizes from
    // DIAM to LENS_R; not the calculator inputs, CALC_DATA, AUTO_CV, the block or the export
    // flag.
    void CopyBasic(const KvToolRecord& source);
    // Everything but the export flag.
    void CopyFrom(const KvToolRecord& source);
    // Whether an edit changed the tool: sizes within 0.001, ints exactly, the holder only when
    // both name one, the cut amount within 1e-6 when this one's is above 0.001, the blocks by
    // their compared keys. Name, holder-set flag, mark and export flag are not compared.
    bool Equals(const KvToolRecord& other) const;

    // Tool length at least the stick-out and the edge length.
    bool CheckLength() const;
    // Taper-shank checks: 1 fine (always for a straight shank), -1 diameter above the shank
    // diameter, -2 shank taper angle below 0.01, -3 edge longer than the neck.
    int CheckTaper() const;
    // Brings corner radius and diameter in line with the type (a ball's radius is half its
    // diameter, a flat has none, a corner radius of zero or of half the diameter changes the
    // type; a square insert gets a chip width of at least 0.1); 1 when a type or size changed.
    int NormalizeRadius();
    // For records of files older than kFileVersion: a straight shank had no shank diameter.
    void UpgradeVersion();
    // Diameter at the top of the cutting edge (a taper cutter widens along its edge).
    double GetTopDiameter() const;
    // The block's substitute tool (CALC-TOOL-D, -R, -L) for this tool: 0 applied, -2 the
    // substitute does not fit the type, -3 its radius exceeds its stick-out; nothing changes
    // on a negative result.
    int ApplyCalcTool(const KvCalcSetData& block);
    // False when the cutter is more than 10 mm wider than the shank (the neck's lower
    // diameter for a taper shank that has one).
    bool CheckShankMargin() const;
    // Clears the record (the block stays) and fills it from a tool description XML file (its
    // first kXmlReadBytes bytes): tooth_number, geometry type (flat, ball or radius), height
    // (the stick-out; the tool length is 40 mm more), cutting_height, diameter and
    // fillet_radius. The name is made from type and sizes ("BALL-6.0", "RADIUS-10.0R1.0").
    // kXmlRead; kXmlNotOpened, or kXmlRefused when a value runs into the end of the text (a
    // cut-off file): the record is unchanged then.
    int ReadXml(const std::string& path);

    int no = 0;                  // NO: number shown in lists, 0 not yet numbered
    std::string name;            // NAME: the key by which tools are found (case-sensitive)
    std::string holder;          // HOLDER: holder or holder set; may be empty
    int type = kFlat;            // TYPE
    int tType = kStraightShank;  // T_TYPE
    int holderSet = 0;           // HOLDER_SET: 1 when HOLDER names a holder set
    int mark = 0;                // MARK: the user's list mark, 0 or 1 (a byte in the file)
    int flute = 0;               // FLUTE: number of teeth
    double diam = 0;             // DIAM: cutter diameter
    double rad = 0;              // RAD: corner radius
    double ang = 0;              // ANG: point angle (drill, chamfer) or taper angle
    double edge = 0;             // EDGE: length of the cutting edge
    double length = 0;           // LENGTH: overall length
    double realLen = 0;          // REAL_LEN: stick-out
    double cutVolume = 0;        // CUT_VOLUME: volume removed per tooth
    double tpNoseLen = 0;        // TP_NOSE_LEN: tip to the end of the shank taper
    double tStart = 0;           // T_START: neck length (tip to the start of the shank)
    double tDiam = 0;            // T_DIAM: shank diameter
    double tUpdiam = 0;          // T_UPDIAM: diameter where the shank taper ends
    double tAng = 0;             // T_ANG: shank taper angle to the axis
    double tLowDiam = 0;         // T_LOW_DIAM: neck diameter (used when above 1)
    double centerD = 0;          // CENTER_D: insert centre depth
    double chipW = 0;            // CHIP_W: insert width
    double barrelZ = 0;          // BARREL_Z, BARREL_R, LENS_R: lens and barrel profile
    double barrelR = 0;
    double lensR = 0;
    int volSpin = 0;     // VOL_SPIN: calculator spindle speed, min⁻¹
    int volFeed = 0;     // VOL_FEED: calculator feed, mm/min
    double volAd = 0;    // VOL_AD: calculator axial depth
    double volRd = 0;    // VOL_RD: calculator radial depth
    int calcData = 0;    // CALC_DATA: 1 when the steps use the tool's block
    int autoCv = 0;      // AUTO_CV: 1 when the cut amount is found automatically
    KvCalcSetData calc;  // SEGMENT CALC

    // Marks the tool for a project's own tool file; never stored.
    std::uint8_t exportFlag = 0;
};
