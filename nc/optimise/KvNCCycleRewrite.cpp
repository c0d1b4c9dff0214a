// The program with the R and Z levels of its canned cycles set from the work: the reference
// height of each cycle is the top of the material the cycle met (or the one a reference step of
// the same cycle kind met), and the levels are the step's expressions over that height.

#include <cmath>
#include <string>

#include "foundation/KvCalcExpr.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvTextFile.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCTokenizer.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/simulation/KvNCSimulation.h"

namespace {

constexpr double kNoReference = -1000.0;  // heights at or below it were never found
constexpr int kErrorLevel = 2;

// The expression's value over the reference height, when it evaluates to a positive number.
bool Level(const KvCalcParaDouble& parameter, const KvNCData& program, double reference,
           double& value) {
    KvCalcParaDouble copy = parameter;
    const KvCalcExpr expr(program.toolDiameter, 0.0, 0.0, reference, 0);
    if (copy.Evaluate(expr) != KvCalcExpr::kOk || !(copy.value > 0)) return false;
    value = copy.value;
    return true;
}

// Sets or adds the word; false when the line's table has no room for it.
bool Put(KvNCWords& words, std::string_view word) {
    const char letter = word.front();
    for (int i = 0; i < words.Count(); ++i) {
        if (words[i].starts_with(letter)) return ReplaceWord(words, words[i], word) >= 0;
    }
    return !words.IsFull() && SetWord(words, word) > 0;
}

}  // namespace

int WriteCycleRewrite(const KvNCData& program, const std::string& fileName,
                      const KvNCWriteSettings& settings, std::span<const KvNCData* const> earlier,
                      KvErrorFile* report) {
    const KvNCData* reference = nullptr;
    if (program.calc.cycleRefz == 1) {
        for (const KvNCData* step : earlier) {
            if (step && step->flags.cycleUsed && step->lastCycleCode == program.calc.cycleRefg) {
                reference = step;
                break;
            }
        }
        if (!reference) {
            if (report) report->AddText(kErrorLevel, kNoReferenceStepText);
            return 0;
        }
    }
    int firstCycle = -1, lastCycle = -1;
    for (int i = 0; i < program.blockCount; ++i) {
        if (program.blocks[static_cast<std::size_t>(i)].moveClass != KvNCBlock::kClassCycle)
            continue;
        if (firstCycle < 0) firstCycle = i;
        lastCycle = i;
    }

    KvTextFile out(fileName, KvTextFile::kCreate);
    if (!out.IsOpen()) return -2;
    bool ok = true;
    auto emit = [&](std::string_view line) { ok = out.WriteVerbatim(line) && out.NewLine() && ok; };
    for (int i = 0; i < program.blockCount; ++i) {
        const KvNCBlock& block = program.blocks[static_cast<std::size_t>(i)];
        if (!block.text) continue;
        const std::string_view text = block.text;
        const bool retract = block.valid && block.moveClass == KvNCBlock::kClassZUpRapid;
        KvNCWords words;
        const bool readable = block.Tokenize(words, kDialectIso) >= 0;
        const bool inch = (block.endFlags & kEndInchUnits) != 0;
        auto coordinate = [&](double mm) { return FormatCoordTextIn(settings.digits, mm, inch); };
        if (lastCycle >= 0 && i > lastCycle && !retract &&
            text.find("G80") != std::string_view::npos) {
            // The cancel has a block of its own: controllers differ on whether axis words
            // beside G80 move the tool. The tool rises before it crosses over to the origin.
            emit("G80");
            emit("G00Z" + coordinate(program.displayOrigin[2].mm));
            emit("X0Y0");
            continue;
        }
        const KvNCAnnotation* clearance = block.FindNote(kNoteClearance);
        if (retract && firstCycle >= 0 && i > firstCycle && program.calc.autoClearMode == 1 &&
            clearance && readable) {
            const std::string z = "Z" + coordinate(clearance->a / 1000.0);
            if (Put(words, z)) {
                emit(JoinWords(words));
            } else {
                emit(text);
                if (report) report->AddText(kErrorLevel, FormatText(kWordTableFullText, {text}));
            }
            continue;
        }
        if (block.moveClass != KvNCBlock::kClassCycle || !readable) {
            emit(text);
            continue;
        }
        double height = reference ? FindReferenceZ(*reference, block.x.mm(), block.y.mm()) : -1.0e6;
        if (height <= kNoReference) height = block.TopHeight();
        if (height <= kNoReference) {
            if (report) {
                report->AddText(kErrorLevel,
                                FormatText(kNoReferenceZText, {block.x.mm(), block.y.mm()}));
            }
            emit(text);
            continue;
        }
        bool fits = true;
        double value = 0;
        if (program.calc.cycleRChg != 0 && Level(program.calc.cycleRVal, program, height, value)) {
            fits = Put(words, "R" + coordinate(value));
            if (i != lastCycle) ReplaceWord(words, "G98", "G99");
        }
        if (program.calc.cycleZChg != 0 && Level(program.calc.cycleZVal, program, height, value)) {
            fits = fits && Put(words, "Z" + coordinate(value));
        }
        if (fits) {
            emit(JoinWords(words));
        } else {
            emit(text);
            if (report) report->AddText(kErrorLevel, FormatText(kWordTableFullText, {text}));
        }
    }
    return ok && out.Close() ? 1 : -2;
}
