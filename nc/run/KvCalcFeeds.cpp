/*
 * Turns the calculation run's feed steps into calls of the NC core's free functions, adding the
 * settings, machine and program slots they need. The setup calls mostly pass straight through,
 * while Optimize first has MakeOptimizeEnv gather an environment for one program and step. That
 * environment carries callbacks into this object and a pointer to its machine data, so the
 * optimizer has to outlive its use.
 */
#include "nc/run/KvCalcFeeds.h"

#include <new>
#include <span>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/optimise/KvFeedStage.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/run/KvCalcRunServices.h"
#include "nc/simulation/KvNCSimulation.h"

namespace {

// A batch run holds a program of at most this many blocks beside its loaded optimised program
// while its load report is written: a few MB.
constexpr int kLoadReportAsideBlocks = 65536;

// Whether a program of the run calls the program number as a sub-program: the program is read
// again whenever its caller is simulated.
bool CalledByAny(KvCalcRunPrograms& programs, int number) {
    // Scans the used blocks of each valid slot for a call note with this number and stops at the
    // first hit. The caller may sit in a slot before or after the program, so the scan is not
    // limited to earlier steps.
    for (int i = 0; i < KvCalcRun::kSteps; ++i) {
        const KvNCData& program = programs.Process(i);
        if (!program.IsValid()) continue;
        for (const KvNCBlock& block : program.UsedBlocks()) {
            for (const KvNCAnnotation& note : block.Notes()) {
                if (note.key == kNoteSubCall && note.a == number) return true;
            }
        }
    }
    return false;
}

}  // namespace

KvCalcFeedOptimizer::KvCalcFeedOptimizer(KvCalcFeedEnv env) : env_(std::move(env)) {}

void KvCalcFeedOptimizer::SetupTool(KvNCData& program, const KvToolRecord& tool, int calcMode) {
    ::SetupTool(program, tool, calcMode, env_.settings.spinSet);
}

void KvCalcFeedOptimizer::SetFeedFactors(KvNCData& program, std::array<float, 6>& factors) {
    ::SetFeedFactors(program, std::span<float, 6>(factors));
}

void KvCalcFeedOptimizer::SetFeedFactorsD(KvNCData& program, std::array<double, 6>& factors) {
    ::SetFeedFactorsD(program, std::span<double, 6>(factors));
}

int KvCalcFeedOptimizer::SetupFeedLimits(KvNCData& program) {
    // The leading :: picks the free function; without it the name would find this member first.
    return ::SetupFeedLimits(program);
}

void KvCalcFeedOptimizer::ApplyConstantFeed(KvNCData& program, double factor) {
    ::ApplyConstantFeed(program, factor);
}

KvOptimizeEnv KvCalcFeedOptimizer::MakeOptimizeEnv(const KvNCData& program, int step) {
    const KvParam& s = env_.settings;
    // The fallback is a member and not a local, because the naming below may keep a pointer to
    // this machine after the function has returned.
    const KvMachineGeneral& machine = (env_.machine ? *env_.machine : defaultMachine_).general;
    KvOptimizeEnv o;
    o.feeds = {.appRatio = s.appRatio,
               .vertG01 = s.vertG01,
               .blockFeed = s.blockFeed,
               .smoothArea = s.smoothArea,
               .smoothLen = s.smoothLen,
               .feedAcc = machine.feedAcc};
    o.naming = env_.naming;
    if (!o.naming.machine) o.naming.machine = &machine;
    o.write = {.digits = machine.GetOutputDigits(),
               .decimalType = machine.decimalType,
               .spinSet = s.spinSet,
               .spinData = s.spinData,
               .clearFeed = s.clearFeed,
               .returnHeight = program.sim.returnHeight};
    // Slots 0 to step - 1, valid or not: step 3 lists slots 0, 1 and 2, and step 0 lists none.
    earlier_.clear();
    for (int i = 0; i < step; ++i) earlier_.push_back(&env_.programs.Process(i));
    o.earlier = earlier_;
    o.rapidFeed = machine.GetRapidFeed();
    o.createCsv = s.createCsv;
    o.errorOut = s.errorOut;
    o.errorType = s.errorType;
    o.optNcAll = s.optNcAll;
    o.aircutNc = s.aircutNc;
    o.workPitchX = env_.work.Header().pitchX;
    // A tilted step whose tilt angle is 0 carries no extra body on its tool.
    o.noToolBody = program.calc.toolAngleUse != 0 && program.calc.toolAngle1 == 0.0;
    o.gl = env_.gl;
    o.overLoad = s.overLoad;
    // Three outcomes: a negative read throws, 0 gives null, and otherwise the slot's program is
    // returned if it is valid.
    o.loadOptimized = [this, step](const std::string& path) -> const KvNCData* {
        const int read = env_.programs.LoadOptimizedNC(step, path);
        // Without the program read back the run would leave its check out and report none.
        if (read < 0) throw std::bad_alloc();
        if (read == 0) return nullptr;
        const KvNCData& loaded = env_.programs.Optimized(step);
        return loaded.IsValid() ? &loaded : nullptr;
    };
    o.clearOptimized = [this, step] { env_.programs.Optimized(step).ClearProgram(true); };
    // Outside a batch run the && skips the scan through the programs' notes.
    o.releaseWritten = env_.batchRun && !CalledByAny(env_.programs, program.programNo);
    // A program that is kept anyway may be of any size here; one that would be released is held
    // back only up to the limit, so 65536 blocks still qualify and 65537 do not.
    o.loadReportAside = KvSimEnv::DefaultThreads() > 1 &&
                        (!o.releaseWritten || program.blockCount <= kLoadReportAsideBlocks);
    return o;
}

int KvCalcFeedOptimizer::Optimize(KvNCData& program, int step, KvErrorFile* errorFile,
                                  const KvCoordPoint& start, std::vector<KvNCRoute>* routes,
                                  bool keepFeeds) {
    const KvOptimizeEnv o = MakeOptimizeEnv(program, step);
    return OptimizeProgram(program, errorFile, step, start, o, routes, keepFeeds);
}
