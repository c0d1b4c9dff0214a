// The optimised NC program of a step: every line of the program as loaded is written again, with
// the optimised feed where it changed, long moves split where their pieces' feeds differ,
// air-cut intervals replaced by a retract, a traverse and a plunge, raised clearances, and deep
// cuts repeated as added passes from the top down.
//
// The output must never break a program that ran: a line the writer cannot change safely (its
// word table is full) is written as it stands, a line taken out with the air keeps every word
// that is not its move (spindle, coolant, offsets) on a line of its own, the program ends where it
// ended, a line of G20 is written in inches, and the file replaces an old one only when every
// line and the close succeeded.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvTextFile.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCNumber.h"
#include "nc/program/KvNCTokenizer.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/reports/KvNCReports.h"
#include "nc/simulation/KvNCSimulation.h"
#include "platform/NumberText.h"

namespace {

constexpr double kUnknownAxis = 999900.0;  // a last written coordinate not known yet
constexpr int kNCWriterErrorLevel = 2;
constexpr double kReturnHeightLimit = 100000.0;
constexpr double kLayerPassOffset = 0.01;  // mm: passes above the last ignore air-cut notes
constexpr int kAddedPassFeed = 1300;       // feed of the moves that start an added pass

// The number after a word's address letter, when it is an integer ("G01" 1, "M8" 8).
bool WordCode(std::string_view word, int& code) {
    if (word.size() < 2) return false;
    const char* first = word.data() + 1;
    const char* last = word.data() + word.size();
    const auto [end, error] = std::from_chars(first, last, code);
    return error == std::errc() && end == last;
}

// A word of the move itself: sequence number, motion code, axes, arc centre and radius, feed.
bool IsMoveWord(std::string_view word) {
    if (word.empty()) return true;
    if (word.front() == 'G') {
        int code = 0;
        return WordCode(word, code) && code >= 0 && code <= 3;
    }
    return std::string_view("NXYZIJKRFABCUVW").find(word.front()) != std::string_view::npos;
}

int FindLetter(const KvNCWords& words, char letter) {
    for (int i = 0; i < words.Count(); ++i) {
        if (words[i].starts_with(letter)) return i;
    }
    return -1;
}

// The first G word whose code lies in [low, high], or -1.
int FindGWord(const KvNCWords& words, int low, int high) {
    for (int i = 0; i < words.Count(); ++i) {
        int code = 0;
        if (words[i].starts_with('G') && WordCode(words[i], code) && code >= low && code <= high) {
            return i;
        }
    }
    return -1;
}

std::string GCode(int code) {
    char text[8];
    std::snprintf(text, sizeof text, "G%2.2d", code);
    return text;
}

// Replaces entry i with the word, or puts the word in when i is -1 (at the front with front,
// else at the end); false when the table has no room for it.
bool PutWord(KvNCWords& words, int i, std::string_view word, bool front) {
    if (i >= 0) {
        SetWordAt(words, i, word);
        return true;
    }
    if (words.IsFull()) return false;
    if (front) return InsertWord(words, word) > 0;
    return SetWord(words, word) > 0;
}

std::array<float, 3> ToFloats(const std::array<double, 3>& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

class OptimizedWriter {
public:
    OptimizedWriter(KvNCData& program, const KvNCWriteSettings& settings, KvErrorFile* report,
                    std::vector<KvNCRoute>* routes, KvTextFile& out)
        : p_(program),
          calc_(program.calc),
          set_(settings),
          report_(report),
          routes_(routes),
          out_(out) {}

    // 1, -2 when a write failed, -3 for an unusable return height.
    int Run(const KvCoordPoint& start);

private:
    struct AxisMove {
        int axis;
        double value;
    };

    void WriteBlock(int index, int layer, double offset);
    bool WriteStill(KvNCBlock& block);
    bool WriteMove(int index, KvNCBlock& block, const KvNCWords& words, int layer, double offset);
    // The words of a block that wrote no line and that are not its move: its own line keeps
    // what they switch on (spindle, coolant, tool offsets, work offsets).
    void WriteKeptWords(const KvNCWords& words);
    bool WritePiece(KvNCBlock& block, const KvNCWords& words, KvSubSegment& piece, int feed,
                    double offset);
    void OpenInterval(const KvNCBlock& block, const KvNCAnnotation& note);
    void WriteRoute(const KvNCBlock& block, const KvSubSegment& piece, const KvNCAnnotation& note);
    // A move of the writer's own in the block's distance mode.
    void Move(int motion, std::initializer_list<AxisMove> axes, int feed, int distanceMode);
    int AddedPasses(int index);
    int LayerRunEnd(int index) const;
    void CountCodes(const KvNCWords& words);
    void ReportBlock(int index, const KvNCBlock& block, bool wrote);
    void ReportDeletedCodes();
    void Emit(std::string_view line);
    // A line of words as the ISO tokenizer reads them, and of numbers: every byte of it is a
    // printable ASCII character, which needs no look before it goes to the file.
    void EmitWords(std::string_view line);
    void WriteUnchanged(const KvNCBlock& block);
    int RapidLikeFeed() const;
    // The coordinate word, valid until the next call.
    std::string_view Coordinate(char letter, int axis, double value, int distanceMode);
    // The feed word, valid until the next call.
    std::string_view FeedWord(int feed);

    KvNCData& p_;
    const KvCalcSetData& calc_;
    const KvNCWriteSettings& set_;
    KvErrorFile* report_;
    std::vector<KvNCRoute>* routes_;
    KvTextFile& out_;
    // A word and a line being built, their buffers kept from line to line.
    vq::TextLine word_;
    vq::TextLine line_;

    std::array<double, 3> last_{};
    std::array<double, 3> previousEnd_{};
    int motion_ = 0;
    int plane_ = 17;
    int feed_ = -1;
    bool inAir_ = false;
    bool airToEnd_ = false;  // the open air run goes on to the end of the program
    int lastMove_ = -1;      // the program's last block with a move
    bool inch_ = false;      // the block being written is in inches
    bool firstRoute_ = true;
    bool failed_ = false;
    // How often each motion code (G00..G03) went with a deleted line.
    std::array<int, 4> deletedMotions_{};
};

void OptimizedWriter::Emit(std::string_view line) {
    if (!out_.WriteLine(line)) failed_ = true;
}

void OptimizedWriter::EmitWords(std::string_view line) {
    if (!out_.WritePlainLine(line)) failed_ = true;
}

std::string_view OptimizedWriter::Coordinate(char letter, int axis, double value,
                                             int distanceMode) {
    const std::size_t a = static_cast<std::size_t>(axis);
    if (distanceMode != 90 && last_[a] < kUnknownAxis) value -= last_[a];
    word_.Clear();
    word_.Char(letter);
    AppendCoordTextIn(word_, set_.digits, value, inch_);
    return word_.View();
}

std::string_view OptimizedWriter::FeedWord(int feed) {
    word_.Clear();
    AppendFeedWord(word_, feed, inch_);
    return word_.View();
}

int OptimizedWriter::RapidLikeFeed() const {
    if (calc_.rapidFCam >= 1) return calc_.rapidFCam;
    if (set_.clearFeed != 0 && calc_.optFeedZero.value >= 1) return calc_.optFeedZero.value;
    return calc_.aircutAppFeed.value;
}

void OptimizedWriter::Move(int motion, std::initializer_list<AxisMove> axes, int feed,
                           int distanceMode) {
    static constexpr char kLetters[] = "XYZ";
    std::string line;
    if (motion != motion_) line += GCode(motion);
    for (const AxisMove& m : axes) {
        line += Coordinate(kLetters[m.axis], m.axis, m.value, distanceMode);
    }
    if (motion != 0 && feed > 0 && (feed != feed_ || motion != motion_)) {
        line += FeedWord(feed);
        feed_ = feed;
    }
    Emit(line);
    motion_ = motion;
    for (const AxisMove& m : axes) last_[static_cast<std::size_t>(m.axis)] = m.value;
}

void OptimizedWriter::WriteUnchanged(const KvNCBlock& block) {
    Emit(block.text);
    if (report_)
        report_->AddText(kNCWriterErrorLevel, FormatText(kWordTableFullText, {block.text}));
    const KvCoordPoint end = block.Point();
    for (int k = 0; k < 3; ++k) {
        if ((block.axisMask >> k) & 1) last_[static_cast<std::size_t>(k)] = end[k].mm;
    }
    feed_ = -1;
}

bool OptimizedWriter::WriteStill(KvNCBlock& block) {
    const KvNCAnnotation* s = block.FindNote(kNoteToolWord);
    std::string line = block.text;
    if (s && s->a == -1 && s->c > 0 && set_.spinSet != 0) {
        if (set_.spinData != 0) {
            block.SetSpindleWord(s->c, line);
        } else if (p_.feedFactors[5] > 0.001f) {
            block.ScaleSpindleWord(p_.feedFactors[5], line);
        }
    }
    Emit(line);
    // Positioning words of a line without a move (G92, G28) still tell where the tool is.
    KvNCWords words;
    if (block.Tokenize(words, kDialectIso) > 0) {
        for (int i = 0; i < words.Count(); ++i) {
            if (words[i].empty()) continue;
            const std::size_t axis = std::string_view("XYZ").find(words[i].front());
            double v = 0;
            if (axis == std::string_view::npos ||
                !ReadNCNumber(words[i].substr(1), set_.decimalType, v)) {
                continue;
            }
            if (inch_) v *= kMmPerInch;
            if (block.distanceMode == 91 && last_[axis] < kUnknownAxis) v += last_[axis];
            last_[axis] = v;
        }
    }
    return true;
}

bool OptimizedWriter::WritePiece(KvNCBlock& block, const KvNCWords& blockWords, KvSubSegment& piece,
                                 int feed, double offset) {
    KvNCWords words = blockWords;
    int motion = piece.motion;
    bool ok = true;
    if (motion == kMotionRetreat) {
        // The feed part of a rapid that plunged into material.
        StripWords(words);
        motion = kMotionLinear;
    }
    const bool rapid = motion == kMotionRapid;
    const bool motionChanged = motion != motion_;
    const bool feedChanged = !rapid && feed > 0 && (feed != feed_ || motionChanged);
    const int f = FindLetter(words, 'F');
    if (feedChanged) {
        ok = PutWord(words, f, FeedWord(feed), false);
    } else if (f >= 0) {
        SetWordAt(words, f, "");
    }

    std::array<double, 3> target = last_;
    const KvCoordPoint end = piece.Point();
    const bool compensated = block.compMode != 0;
    double clearance = 0.0;
    int role = 0;
    if (calc_.autoClearMode == 1) {
        if (const KvNCAnnotation* note = block.FindNote(kNoteClearance)) {
            clearance = note->a / 1000.0;
            role = note->b;
        }
    }
    static constexpr char kLetters[] = "XYZ";
    for (int k = 0; k < 3; ++k) {
        const std::size_t a = static_cast<std::size_t>(k);
        const bool known = (block.axisMask >> k) & 1;
        double value = end[k].mm;
        if (k == 2) value += offset;
        if (k == 2 && (role == 1 || role == 32)) value = clearance;
        const int at = FindLetter(words, kLetters[k]);
        const bool forced = k == 2 && (offset != 0.0 || role == 1 || role == 32);
        if (k < 2 && compensated) {
            if (known) target[a] = value;
            continue;
        }
        if (at >= 0 || forced) {
            ok = ok &&
                 PutWord(words, at, Coordinate(kLetters[k], k, value, block.distanceMode), false);
        }
        if (known || forced) target[a] = value;
    }
    if (motionChanged) {
        ok = ok && PutWord(words, FindGWord(words, 0, 3), GCode(motion), true);
    }
    if (block.Plane() != plane_) {
        ok = ok && PutWord(words, FindGWord(words, 17, 19), GCode(block.Plane()), true);
    }
    if (!ok) return false;

    line_.Clear();
    AppendWords(line_, words);
    EmitWords(line_.View());
    if (&piece == &block) block.SetOutLength(static_cast<float>(piece.length));
    if (role == 1) block.SetOutLength(static_cast<float>(clearance - last_[2]));
    if (role == 13) block.SetOutLength(static_cast<float>(clearance - end[2].mm));
    if (role == 32 && routes_) {
        routes_->push_back({ToFloats(last_), ToFloats(target)});
    }
    last_ = target;
    motion_ = motion;
    plane_ = block.Plane();
    if (feedChanged) feed_ = feed;
    return true;
}

void OptimizedWriter::OpenInterval(const KvNCBlock& block, const KvNCAnnotation& note) {
    inAir_ = true;
    airToEnd_ = note.a == 1;
    const double height = std::bit_cast<float>(note.b);
    if (!(last_[2] < height)) return;
    const bool shortRoute = (note.c & 2) != 0;
    const int motion = shortRoute || calc_.rapidFCam >= 1 ? 1 : 0;
    int feed = calc_.rapidFCam;
    if (calc_.rapidFCam < 1) feed = calc_.optFeedZero.value >= 1 ? calc_.optFeedZero.value : 0;
    Move(motion, {{2, height}}, feed, block.distanceMode);
}

void OptimizedWriter::WriteRoute(const KvNCBlock& block, const KvSubSegment& piece,
                                 const KvNCAnnotation& note) {
    inAir_ = false;
    const double x = piece.x.mm(), y = piece.y.mm(), z = piece.z.mm();
    double distance = std::hypot(x - last_[0], y - last_[1]);
    bool shortRoute = (note.c & 2) != 0;
    if (firstRoute_) {
        // The first route of a file starts from wherever the machine stands.
        distance = calc_.aircutG01Clear + 10;
        shortRoute = false;
        firstRoute_ = false;
    }
    const int motion =
        shortRoute || distance < calc_.aircutG01Clear || calc_.rapidFCam >= 1 ? 1 : 0;
    const int mode = block.distanceMode;
    const int appFeed = calc_.aircutAppFeed.value;
    const std::array<double, 3> from = last_;
    if (z > last_[2]) Move(motion, {{2, z}}, appFeed, mode);
    Move(motion, {{0, x}, {1, y}}, RapidLikeFeed(), mode);
    double approach = z;
    const bool direct = note.c == 1 || (block.moveClass == KvNCBlock::kClassClearTraverse &&
                                        piece.motion == kMotionRapid);
    if (!direct) approach = GetHighestTouchedZ(p_, x, y, z + calc_.aircutAppLen.value);
    if (approach < last_[2]) Move(motion_, {{2, approach}}, RapidLikeFeed(), mode);
    if (approach != z && last_[2] != z) Move(1, {{2, z}}, appFeed, mode);
    if (routes_) routes_->push_back({ToFloats(from), ToFloats(last_)});
}

bool OptimizedWriter::WriteMove(int index, KvNCBlock& block, const KvNCWords& words, int layer,
                                double offset) {
    const bool compensated =
        calc_.compensationMarker != 0 || p_.flags.compensationUsed != 0 || block.compMode != 0;
    bool perPiece = block.motionCode == 1 && !compensated;
    if (block.motion == kMotionRetreat) {
        perPiece = true;
        if (std::fabs(block.x.mm() - last_[0]) + std::fabs(block.y.mm() - last_[1]) < 0.002) {
            inAir_ = false;
        }
    }
    int blockFeed = 0;
    if (!perPiece) {
        for (int k = 0; k < block.PieceCount(); ++k) {
            const int f = block.GetSegment(k).optFeed;
            if (f > 0 && (blockFeed == 0 || f < blockFeed)) blockFeed = f;
        }
        // The block runs as one line at that feed: its pieces take it, so that the load report
        // shows the feed the machine runs.
        if (blockFeed > 0) {
            for (int k = 0; k < block.PieceCount(); ++k) block.GetSegment(k).optFeed = blockFeed;
        }
    }
    const bool airNotes = calc_.aircutMode != 0 && offset <= kLayerPassOffset;
    const bool straight = block.motionCode <= 1 || block.motion == kMotionRetreat;
    bool wrote = false;
    for (int k = 0; k < block.PieceCount(); ++k) {
        KvSubSegment& piece = block.GetSegment(k);
        const bool own = k == block.SegCount();
        const KvNCAnnotation* start = airNotes ? block.FindNote(kNoteAirCutStart, k) : nullptr;
        const KvNCAnnotation* end = airNotes ? block.FindNote(kNoteAirCutEnd, k) : nullptr;
        if (inAir_) {
            // A run to the end of the program still returns to where the program ends.
            const bool programEnd = airToEnd_ && own && index == lastMove_;
            if (!end && !programEnd) continue;
            WriteRoute(block, piece, end ? *end : KvNCAnnotation{kNoteAirCutEnd, 0, 0, 0});
            wrote = true;
            if (!straight) return true;
        } else if (!own && !start) {
            // Pieces of one feed are written as one line ending where the last of them ends.
            const KvSubSegment& next = block.GetSegment(k + 1);
            if (!perPiece || next.optFeed == piece.optFeed) continue;
        }
        int feed = perPiece ? piece.optFeed : blockFeed;
        if (layer > 0 && block.Layers(k).Feed(layer) > 0) feed = block.Layers(k).Feed(layer);
        if (!WritePiece(block, words, piece, feed, offset)) {
            WriteUnchanged(block);
            return true;
        }
        wrote = true;
        if (own && calc_.aircutMode == 0) piece.cutState = 1;
        if (start) OpenInterval(block, *start);
        if (start && start->a == 1) return true;
    }
    return wrote;
}

void OptimizedWriter::WriteKeptWords(const KvNCWords& words) {
    std::string line;
    for (int i = 0; i < words.Count(); ++i) {
        if (!IsMoveWord(words[i])) line += words[i];
    }
    if (!line.empty()) Emit(line);
}

void OptimizedWriter::CountCodes(const KvNCWords& words) {
    for (int i = 0; i < words.Count(); ++i) {
        int code = 0;
        if (!words[i].starts_with('G') || !IsMoveWord(words[i]) || !WordCode(words[i], code)) {
            continue;
        }
        ++deletedMotions_[static_cast<std::size_t>(code)];
    }
}

void OptimizedWriter::ReportBlock(int index, const KvNCBlock& block, bool wrote) {
    // A block without errors or warnings has nothing to report: the usual one goes on at once.
    if (block.errorFlags == 0 && block.warnings == 0) return;
    if (::ReportBlock(p_, p_.slot, index, ToFloats(previousEnd_), *report_) <= 0) return;
    const KvNCAnnotation* clearance = block.FindNote(kNoteClearance);
    if (calc_.autoClearMode == 1 && clearance && clearance->b == 32) {
        report_->AddText(0, kClearanceRaisedText);
    }
    if (!wrote) report_->AddText(0, kAirCutDeletedText);
}

void OptimizedWriter::WriteBlock(int index, int layer, double offset) {
    KvNCBlock& block = p_.blocks[static_cast<std::size_t>(index)];
    if (!block.text) return;
    inch_ = (block.endFlags & kEndInchUnits) != 0;
    KvNCWords words;
    const int count = block.Tokenize(words, kDialectIso);
    bool wrote = true;
    if (!block.valid || count < 0) {
        WriteStill(block);
    } else if (block.motionCode >= 73 && block.motionCode <= 89) {
        Emit(block.text);
        const KvCoordPoint end = block.Point();
        for (int k = 0; k < 3; ++k) last_[static_cast<std::size_t>(k)] = end[k].mm;
    } else {
        wrote = WriteMove(index, block, words, layer, offset);
    }
    if (!wrote) {
        CountCodes(words);
        WriteKeptWords(words);
    }
    if (layer == 0 && report_) ReportBlock(index, block, wrote);
    if (block.valid) {
        const KvCoordPoint end = block.Point();
        previousEnd_ = {end[0].mm, end[1].mm, end[2].mm};
    }
}

int OptimizedWriter::LayerRunEnd(int index) const {
    int last = index;
    for (int i = index + 1; i < p_.blockCount; ++i) {
        const KvNCBlock& block = p_.blocks[static_cast<std::size_t>(i)];
        if (!block.valid) continue;
        if (block.layerCount <= 0) break;
        last = i;
    }
    return last;
}

int OptimizedWriter::AddedPasses(int index) {
    const int runEnd = LayerRunEnd(index);
    int layers = 0;
    for (int i = index; i <= runEnd; ++i) {
        layers = std::max(layers, p_.blocks[static_cast<std::size_t>(i)].layerCount);
    }
    const std::array<double, 3> origin = last_;
    const int mode = p_.blocks[static_cast<std::size_t>(index)].distanceMode;
    inch_ = (p_.blocks[static_cast<std::size_t>(index)].endFlags & kEndInchUnits) != 0;
    const double cut = calc_.addCut.value;
    const double approach = calc_.aircutAppLen.value;
    for (int k = layers; k >= 0; --k) {
        const double level = k * cut + origin[2];
        if (last_[2] > level) Move(1, {{2, level + approach}}, kAddedPassFeed, mode);
        Move(1, {{2, level}}, kAddedPassFeed, mode);
        for (int i = index; i <= runEnd; ++i) WriteBlock(i, k, k * cut);
        if (k == 0) break;
        const double up = std::max(set_.returnHeight, level + approach);
        if (up > kReturnHeightLimit) return -3;
        Move(0, {{2, up}}, 0, mode);
        Move(0, {{0, origin[0]}, {1, origin[1]}}, 0, mode);
        Move(0, {{2, level + approach}}, 0, mode);
    }
    return runEnd;
}

void OptimizedWriter::ReportDeletedCodes() {
    if (!report_) return;
    std::string line(kDeletedGCodesText);
    bool any = false;
    for (std::size_t code = 0; code < deletedMotions_.size(); ++code) {
        if (deletedMotions_[code] == 0) continue;
        line += FormatText("%2.2d ", {static_cast<int>(code)});
        any = true;
    }
    if (any) report_->AddText(0, line);
}

int OptimizedWriter::Run(const KvCoordPoint& start) {
    p_.errorBlockCount = 0;
    last_ = {start[0].mm, start[1].mm, start[2].mm};
    previousEnd_ = last_;
    for (int i = 0; i < p_.blockCount; ++i) {
        if (p_.blocks[static_cast<std::size_t>(i)].valid) lastMove_ = i;
    }
    for (int i = 0; i < p_.blockCount && !failed_; ++i) {
        const KvNCBlock& block = p_.blocks[static_cast<std::size_t>(i)];
        if (block.valid && block.layerCount > 0) {
            const int runEnd = AddedPasses(i);
            if (runEnd < 0) return runEnd;
            i = runEnd;
            continue;
        }
        WriteBlock(i, 0, 0.0);
    }
    if (failed_) return -2;
    ReportDeletedCodes();
    return 1;
}

}  // namespace

int WriteOptimized(KvNCData& program, const std::string& fileName,
                   const KvNCWriteSettings& settings, KvErrorFile* report,
                   const KvCoordPoint& start, std::vector<KvNCRoute>* routes) {
    KvTextFile out(fileName, KvTextFile::kCreate);
    if (!out.IsOpen()) return -2;
    OptimizedWriter writer(program, settings, report, routes, out);
    const int result = writer.Run(start);
    // Leaving without Close discards the file: an old output stays as it was.
    if (result != 1) return result;
    return out.Close() ? 1 : -2;
}
