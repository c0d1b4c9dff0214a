#include "nc/program/KvNCInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <string>

#include "foundation/KvAtcTable.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCFeedGroups.h"
#include "nc/program/KvNCMessages.h"
#include "nc/program/KvNCNumber.h"
#include "nc/program/KvNCProjectServices.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCState.h"
#include "platform/AppContext.h"
#include "platform/NumberText.h"

namespace {

// Feed groups collected after every interpretation.
constexpr int kFeedGroups = 8;
// A tool diameter below this is no diameter.
constexpr double kMinDiameter = 0.001;
constexpr double kDefaultDiameter = 10;
// The piece arena's allowance outside the blocks' interpretation: the sub-division of
// compensated moves keeps the program's limit itself.
constexpr std::size_t kNoAllowance = std::numeric_limits<std::size_t>::max();

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

int ReadInt(std::string_view text, int fallback) {
    int value = fallback;
    return vq::ScanInt(text, value) ? value : fallback;
}

// An F word of an inch program, inches a minute, as millimetres a minute.
int ReadInchFeed(std::string_view text, int fallback) {
    double value = 0;
    if (!vq::ScanDouble(text, value)) return fallback;
    return static_cast<int>(std::lround(value * kMmPerInch));
}

// A G word's number and the digit after its point: G90.1 is 90 and 1, G01 is 1 and 0. The number
// is -1 when it does not read.
struct GWord {
    int code = -1;
    int sub = 0;
};

GWord ReadGWord(std::string_view text) {
    GWord g;
    g.code = ReadInt(text, -1);
    const std::size_t point = text.find('.');
    if (point != std::string_view::npos && point + 1 < text.size() && text[point + 1] >= '0' &&
        text[point + 1] <= '9') {
        g.sub = text[point + 1] - '0';
    }
    return g;
}

// G90.1 and G91.1: the arc centre mode, not the distance mode.
bool IsArcCentreMode(const GWord& g) {
    return (g.code == 90 || g.code == 91) && g.sub == 1;
}

// Non-modal G codes that set data (offsets, a local origin) with their axis words: they never
// move the tool.
bool IsDataSetting(int code) {
    return code == 10 || code == 11 || code == 52;
}

// The interpreter's messages are built-in texts only; in batch mode they go to the run's
// report without waiting.
void Tell(const std::string& text) {
    vq::ShowMessage(text, vq::MbOk);
}

}  // namespace

int KvNCInterpreter::Interpret(KvNCData& program, const KvNCRunEnv& env, int slot, int firstSlot,
                               double toolDiameter, int toolComments) {
    return KvNCInterpreter(env, program, slot, toolDiameter, toolComments != 0).Run(firstSlot);
}

KvNCInterpreter::KvNCInterpreter(const KvNCRunEnv& env, KvNCData& program, int slot,
                                 double toolDiameter, bool toolComments)
    : env_(env),
      program_(program),
      slot_(slot),
      diameter_(toolDiameter),
      toolComments_(toolComments),
      state_(env.state) {}

int KvNCInterpreter::Run(int firstSlot) {
    try {
        ReadSettings();
        Start(firstSlot);
        const int result = InterpretAll();
        program_.TrimPieces();
        return result;
    } catch (const std::bad_alloc&) {
        // What the run made goes first, so that there is memory for the message.
        ForgetFrom(0);
        program_.SetValid(0);
        Tell(FormatNcMessage(NcMessage::kOutOfMemory, {program_.FilePath()}));
        return -1;
    }
}

int KvNCInterpreter::InterpretAll() {
    KvPieceArena& arena = program_.pieceArena;
    for (int i = 0; i < program_.blockCount; ++i) {
        // What is left of the program's limit bounds the block's pieces before they are made.
        const std::int64_t left = std::max<std::int64_t>(program_.limits.maxPieces - pieces_, 0);
        arena.SetAllowance(arena.Count() + static_cast<std::size_t>(left));
        bool interpreted = false;
        try {
            interpreted = InterpretBlock(i);
        } catch (const KvPieceArena::PastAllowance&) {
            // The block's pieces would pass the program's limit: refused before they are made.
            RefuseTooManyPieces();
            return 0;
        }
        if (!interpreted) {
            ForgetFrom(i + 1);
            CutLaterArcs();
            return 0;
        }
        if (!CountPieces(program_.blocks[static_cast<std::size_t>(i)])) return 0;
    }
    CutLaterArcs();
    return Finish() ? 1 : 0;
}

bool KvNCInterpreter::CountPieces(const KvNCBlock& block) {
    pieces_ += block.SegCount() + block.valid;
    if (pieces_ <= program_.limits.maxPieces) return true;
    RefuseTooManyPieces();
    return false;
}

void KvNCInterpreter::CutLaterArcs() {
    // Counted with their blocks, so they keep the program within its limit.
    program_.pieceArena.SetAllowance(kNoAllowance);
    for (const LaterArc& arc : laterArcs_) {
        MakeChords(program_.blocks[static_cast<std::size_t>(arc.block)], arc.chords);
    }
    laterArcs_.clear();
}

void KvNCInterpreter::RefuseTooManyPieces() {
    // Calculating the part before the limit would write a program cut short.
    ForgetFrom(0);
    laterArcs_.clear();
    program_.ReleasePieces();
    program_.SetValid(0);
    program_.flags.refused = 1;
    Tell(FormatNcMessage(NcMessage::kTooManyPieces,
                         {std::to_string(program_.limits.maxPieces), program_.FilePath()}));
}

void KvNCInterpreter::ReadSettings() {
    if (const KvMachineSettings* machine = env_.machine) {
        machine_ = &machine->general;
    } else {
        machine_ = &defaultMachine_.emplace();
    }
    if (const KvNCProjectServices* project = env_.project) atc_ = &project->GetAtcTable();
    if (const KvParam* settings = env_.settings) {
        spinSet_ = settings->spinSet;
        csvKoral_ = settings->csvKoral;
        csvType_ = settings->GetCsvType();
        toolTable_ = settings->toolTable.get();
    }
}

void KvNCInterpreter::Start(int firstSlot) {
    KvNCData& p = program_;
    if (diameter_ < kMinDiameter) diameter_ = p.divideLength;
    if (diameter_ < kMinDiameter) diameter_ = kDefaultDiameter;
    p.rapidThreshold = p.calc.rapidFCam;
    p.divideLength = p.calc.GetDivideLength(diameter_);
    if (firstSlot != KvNCData::kKeepFirstSlot) p.firstSlot = firstSlot;
    p.fullCircleCount = 0;
    p.ResetBox();
    if (p.calc.calcToolUse == 1) diameter_ = p.calc.calcToolD;

    // What the words set is counted afresh, so that interpreting again gives the same program.
    p.cycleCount = 0;
    p.lastCycleCode = 0;
    p.firstW = 0;
    p.wCount = 0;
    p.dNumber = 0;
    p.firstToolNo = 0;
    p.flags.incrementalFeed = p.flags.compensationUsed = 0;
    p.flags.rotationUsed = p.flags.cycleUsed = 0;
    p.flags.refused = 0;

    // Every piece is made again, in program order into an empty arena.
    p.ReleasePieces();
    programmed_ = lastEnd_ = p.startPoint;
    returnTo_.reset();
    const double radius = atc_ ? atc_->GetRadiusOffset(p.toolNo - 1, diameter_) : 0;
    comp_.Reset(radius);
    p.compRadius = radius;
    p.toolDiameter = diameter_;
    p.endPoint = p.startPoint;
    headState_ = machine_->ncHeadCode.empty() ? 1 : 0;
}

void KvNCInterpreter::PrepareBlock(KvNCBlock& block) {
    block.distanceMode = static_cast<std::uint8_t>(distanceMode_);
    block.SetPlane(plane_);
    block.axisMask = 7;
    block.SetPoint(lastEnd_);
    block.length = 0;
    block.volume = block.calcVolume = 0;
    block.SetOutLength(0.0f);
    // A block interpreted before keeps nothing of that run: its pieces, its move and the notes
    // the interpreter gave it go, so that they are not doubled.
    block.ReserveSegments(0);
    block.motion = kMotionNone;
    block.valid = 0;
    block.motionCode = 255;
    block.moveClass = KvNCBlock::kClass3D;
    block.endFlags = 0;
    block.warnings = 0;
    block.RemoveNotes(kInterpreterNoteKeys);
}

bool KvNCInterpreter::Skipped(std::string_view line) {
    const std::string& head = machine_->ncHeadCode;
    const std::string& tail = machine_->ncTailCode;
    if (headState_ == 0) {
        if (!head.empty() && Contains(line, head)) headState_ = 1;
        return true;
    }
    if (headState_ == 2) return true;
    if (!tail.empty() && Contains(line, tail)) {
        headState_ = 2;
        return true;
    }
    if (line.starts_with('/') && !machine_->noSkip) return true;
    if (line.starts_with('%')) {
        ++percentCount_;
        return true;
    }
    return machine_->percentNc && percentCount_ != 1;
}

bool KvNCInterpreter::InterpretBlock(int index) {
    KvNCBlock& block = program_.blocks[static_cast<std::size_t>(index)];
    const std::string_view line = block.text ? std::string_view(block.text) : std::string_view();
    if (index == 0 && program_.dialect == kDialectIso && Contains(line, "BEGIN") &&
        Contains(line, "PGM")) {
        program_.dialect = kDialectConversational;
    }
    PrepareBlock(block);
    if (Skipped(line)) return true;

    BlockWords w;
    w.count = TokenizeLine(words_, program_.dialect, line);
    if (w.count < 0) {
        if (program_.dialect == kDialectIso) {
            Tell(FormatNcMessage(NcMessage::kMacroLine, {line}));
            return false;
        }
        // A conversational line the dialect does not know repeats an active cycle, no more.
        w.count = 0;
    } else if (w.count == 0) {
        ReadToolComment(line);
        return true;
    }
    if (!ReadWords(block, w)) return false;
    MakeMove(index, w);
    if (returnTo_) {
        // The called program moved the tool: the call ends where it left it, and what the
        // caller leaves out, and its next move's pieces, start there.
        programmed_ = lastEnd_ = *returnTo_;
        if (!block.valid) block.SetPoint(lastEnd_);
        returnTo_.reset();
    }
    return true;
}

double KvNCInterpreter::Number(std::string_view text, bool& ok) const {
    double value = 0;
    ok = ReadNCNumber(text, machine_->decimalType, value);
    return inch_ ? value * kMmPerInch : value;
}

void KvNCInterpreter::ScanNonModal(KvNCBlock& block, int count, BlockWords& w) {
    for (int j = 0; j < count; ++j) {
        if (!words_[j].starts_with('G')) continue;
        const int code = ReadInt(words_[j].substr(1), -1);
        // In a dwell block X is the dwell time.
        if (code == 4) w.dwell = true;
        if (IsDataSetting(code)) {
            w.dataSetting = true;
            block.warnings |= kWarnDataSetting;
        }
        // The unit holds for the words of its own line, wherever G20 or G21 stands in it.
        if ((code == 20 || code == 21) &&
            machine_->CheckIgnoreList(KvMachineGeneral::kListG, code)) {
            inch_ = code == 20;
        }
    }
    if (inch_) block.endFlags |= kEndInchUnits;
}

bool KvNCInterpreter::ReadWords(KvNCBlock& block, BlockWords& w) {
    const int count = std::min(w.count, kMaxWordsRead);
    ScanNonModal(block, count, w);
    const bool conversational = program_.dialect == kDialectConversational;
    for (int j = 0; j < count; ++j) {
        const std::string_view word = words_[j];
        if (word.empty()) continue;
        if (conversational && ReadDialectWord(word, w)) continue;
        const std::string_view rest = word.substr(1);
        bool ok = false;
        switch (word.front()) {
            case 'D': {
                int d = 0;
                if (!vq::ScanInt(rest, d)) break;
                program_.dNumber = d;
                comp_.radius = atc_ ? atc_->GetRadiusOffset(d - 1, diameter_) : 0;
                program_.compRadius = comp_.radius;
                break;
            }
            case 'F':
                feed_ = inch_ ? ReadInchFeed(rest, feed_) : ReadInt(rest, feed_);
                break;
            case 'G': {
                const GWord g = ReadGWord(rest);
                if (g.code >= 0 && g.code <= 3) {
                    motion_ = g.code;
                } else if (IsArcCentreMode(g)) {
                    centreAbsolute_ = g.code == 90;
                } else if (machine_->CheckIgnoreList(KvMachineGeneral::kListG, g.code)) {
                    ReadGCode(block, g.code, w);
                }
                break;
            }
            case 'I':
            case 'J':
            case 'K': {
                if (w.dataSetting) break;
                const int axis = word.front() - 'I';
                w.ijk[axis] = static_cast<float>(Number(rest, ok));
                if (ok) {
                    ++w.centreWords;
                    w.centreMask |= 1 << axis;
                }
                break;
            }
            case 'L':
                if (ReadInt(rest, -1) == 0) w.noCycle = true;
                break;
            case 'M': {
                const int code = ReadInt(rest, -1);
                if (code == 2 || code == 30) block.endFlags |= kEndProgram;
                if (code == 6) block.endFlags |= kEndToolChange;
                if (code == 98 || code == 198) w.callAnnounced = true;
                break;
            }
            case 'O': {
                int number = 0;
                if (j == 0 && vq::ScanInt(rest, number)) ReadProgramNumber(number);
                break;
            }
            case 'P': {
                int number = 0;
                if (w.callAnnounced && vq::ScanInt(rest, number) &&
                    !ReadSubCall(block, number, word))
                    return false;
                break;
            }
            case 'R': {
                const double r = static_cast<float>(Number(rest, ok));
                if (!ok || w.dataSetting) break;
                w.hasRadius = true;
                w.radius = r;
                if (InCycle()) cycleR_ = machine_->incRef ? r + programmed_[2].mm : r;
                break;
            }
            case 'S':
                if (spinSet_) {
                    block.AddNote(kNoteToolWord, -1, 0, 0);
                } else {
                    int speed = 0;
                    if (vq::ScanInt(rest, speed) && program_.calc.optSChange == 0)
                        program_.spindle = speed;
                }
                break;
            case 'T':
                w.afterToolWord = true;
                ReadToolWord(block, rest, w.count);
                break;
            case 'W':
                ReadWWord(rest);
                break;
            case 'X':
            case 'Y':
            case 'Z': {
                const int axis = word.front() - 'X';
                if (w.dataSetting) break;
                if (conversational && w.afterToolWord) {
                    w.ijk[axis] = static_cast<float>(Number(rest, ok));
                    if (ok) ++w.centreWords;
                } else if (!(axis == 0 && w.dwell)) {
                    ReadAxis(axis, rest, w);
                }
                break;
            }
            default:
                break;
        }
    }
    return true;
}

bool KvNCInterpreter::ReadDialectWord(std::string_view word, BlockWords& w) {
    const int match = MatchDialectKeyword(word);
    if (match == 0) return false;
    // Every keyword of the dialect is a word of its own, never an address letter.
    const std::string_view keyword = word.substr(0, static_cast<std::size_t>(std::abs(match)));
    if (keyword == "L" || keyword == "LN") {
        motion_ = 1;
    } else if (keyword == "CC") {
        // The centre of the next C: only the programmed position moves.
        motion_ = -1;
    } else if (keyword == "C") {
        motion_ = 2;
        for (int axis = 0; axis < 3; ++axis) w.ijk[axis] = programmed_[axis].mm - lastEnd_[axis].mm;
        w.centreWords += 3;
    } else if (keyword == "DR") {
        if (word.size() > 2 && word[2] == '+' && motion_ == 2) motion_ = 3;
    } else if (keyword == "FMAX") {
        motion_ = 0;
    }
    return true;
}

void KvNCInterpreter::ReadGCode(KvNCBlock& block, int code, BlockWords& w) {
    KvNCData& p = program_;
    switch (code) {
        case 17:
        case 18:
        case 19:
            plane_ = code;
            block.SetPlane(code);
            break;
        case 40:
            comp_.Cancel();
            break;
        case 41:
        case 42:
            comp_.Start(code);
            p.flags.compensationUsed = 1;
            break;
        case 54:
        case 55:
        case 56:
        case 57:
        case 58:
        case 59:
            block.AddNote(kNoteWorkOffset, code, distanceMode_, p.toolNo);
            break;
        case 60:
            motion_ = 60;
            p.flags.cycleUsed = 1;
            p.lastCycleCode = 60;
            break;
        case 65:
            w.callAnnounced = true;
            break;
        case 68:
        case 69:
            if (csvKoral_ == 0) p.flags.rotationUsed = 1;
            break;
        case 73:
        case 74:
        case 76:
        case 81:
        case 82:
        case 83:
        case 84:
        case 85:
        case 86:
        case 87:
        case 88:
        case 89:
            motion_ = code;
            p.flags.cycleUsed = 1;
            p.lastCycleCode = code;
            block.moveClass = KvNCBlock::kClassCycle;
            break;
        case 80:
            motion_ = 0;
            cycleR_ = machine_->incRef ? 0 : programmed_[2].mm;
            break;
        case 90:
            distanceMode_ = 90;
            block.distanceMode = 90;
            break;
        case 91:
            // Incremental from a sub-program's entry or the first move stays so.
            if (distanceMode_ != 92) distanceMode_ = 91;
            block.distanceMode = static_cast<std::uint8_t>(distanceMode_);
            break;
        case 92:
            w.coordinateSetting = true;
            break;
        case 98:
        case 99:
            returnMode_ = code;
            break;
        default:
            break;
    }
}

void KvNCInterpreter::ReadAxis(int axis, std::string_view text, BlockWords& w) {
    bool ok = false;
    const double v = Number(text, ok);
    if (InCycle() && axis == 2) {
        cycleBottom_ = distanceMode_ == 90 ? v : programmed_[2].mm + v;
        return;
    }
    // A number that does not read is 0: the axis goes to 0 when absolute, stays when
    // incremental.
    const KvCoordValue value = KvCoordValue::Quantize(v);
    programmed_[axis] = distanceMode_ == 90 ? value : programmed_[axis] + value;
    if (ok) ++w.axisWords;
}

void KvNCInterpreter::ReadToolWord(KvNCBlock& block, std::string_view text, int wordCount) {
    const int tool = ReadInt(text, 0);
    if (!machine_->CheckIgnoreList(KvMachineGeneral::kListT, tool)) return;
    // With tool changes by M06 a T alone on its line only prepares the next tool.
    if (machine_->atcMode == 1 && wordCount == 1 && program_.toolNo != 0) return;
    if (!toolSeen_) {
        toolSeen_ = true;
        program_.firstToolNo = tool;
        if (program_.toolNo == 0) program_.toolNo = tool;
    }
    block.AddNote(kNoteToolWord, tool, distanceMode_, program_.toolNo);
}

void KvNCInterpreter::ReadProgramNumber(int number) {
    program_.programNo = number;
    int tool = 0;
    int callMode = state_.subPrograms.AddProgram(number, tool, slot_);
    if (program_.toolNo == 0 && tool > 0) program_.toolNo = tool;
    // Read again (a new division, a recalculated start), a program that a call placed starts
    // where that call left the tool, as when it was read first.
    if (const KvSubProRegistry::Program* known = state_.subPrograms.CalledProgram(number, slot_);
        callMode == 0 && known) {
        callMode = known->callMode;
    }
    if (callMode == 90) {
        // Called in absolute mode: the program starts where it was called.
        distanceMode_ = 90;
        KvCoordPoint start = QuantizePoint({0, 0, 0});
        state_.subPrograms.GetProgramStart(number, start);
        programmed_ = lastEnd_ = start;
    } else if (callMode == 91 || callMode == 92) {
        // Called in incremental mode: its moves are relative to the call.
        distanceMode_ = 92;
        programmed_ = lastEnd_ = QuantizePoint({0, 0, 0});
    } else {
        distanceMode_ = 90;
        programmed_ = lastEnd_ = program_.startPoint;
    }
}

bool KvNCInterpreter::ReadSubCall(KvNCBlock& block, int number, std::string_view word) {
    KvSubProRegistry& registry = state_.subPrograms;
    // The controller's own sub-programs are no calls.
    if (!registry.IsNotBuiltin(number)) return true;
    if (slot_ == 0) {
        state_.subProgramMode = 1;
    } else if (!state_.subProgramMode) {
        Tell(FormatNcMessage(NcMessage::kSubCallRefused, {word}));
        return false;
    }
    block.AddNote(kNoteSubCall, number, distanceMode_, program_.toolNo);
    registry.AddCall(program_.programNo, number, distanceMode_, program_.toolNo, lastEnd_[0].mm,
                     lastEnd_[1].mm, lastEnd_[2].mm);
    KvCoordPoint back{};
    if (registry.GetReturnPoint(number, lastEnd_, back)) returnTo_ = back;
    return true;
}

void KvNCInterpreter::ReadWWord(std::string_view text) {
    bool ok = false;
    const double w = Number(text, ok);
    if (std::abs(w) <= 0.001) return;
    if (program_.wCount == 0) {
        program_.firstW = w;
        program_.wCount = 1;
    } else {
        ++program_.wCount;
    }
}

bool KvNCInterpreter::Finish() {
    KvNCData& p = program_;
    p.endPoint = lastEnd_;
    if (p.programNo > 0) state_.subPrograms.SetProgramEnd(p.programNo, slot_, lastEnd_);
    const std::string& file = p.FilePath();
    if (headState_ == 0) {
        Tell(FormatNcMessage(NcMessage::kNoHeadCode, {machine_->ncHeadCode, file}));
    }
    if (radiusError_) Tell(FormatNcMessage(NcMessage::kArcRadius, {file}));
    if (compensationError_) Tell(FormatNcMessage(NcMessage::kArcCompensation, {file}));
    const int divided = SubdivideMoves(p, diameter_);
    if (divided < p.blockCount) {
        RefuseTooManyPieces();
        return false;
    }
    p.SetVisible(1);
    p.SetValid(1);
    std::array<int, kFeedGroups> feeds{};
    std::array<double, kFeedGroups> lengths{};
    int baseIndex = 0;
    CollectFeeds(p, kFeedGroups, feeds, lengths, baseIndex);
    return true;
}

void KvNCInterpreter::ForgetFrom(int index) {
    // The blocks after a stop are not interpreted: nothing of an earlier run may stay on them.
    for (int i = index; i < program_.blockCount; ++i) {
        KvNCBlock& block = program_.blocks[static_cast<std::size_t>(i)];
        block.FreeSegments();
        block.motion = kMotionNone;
        block.valid = 0;
        block.motionCode = 255;
        block.moveClass = KvNCBlock::kClass3D;
        block.axisMask = 0;
        block.warnings = 0;
        block.RemoveNotes(kInterpreterNoteKeys);
    }
}
