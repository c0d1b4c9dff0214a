/*
 * Matches sub-program calls with programs that may be loaded later. AddCall queues a call while
 * its program is unknown, and AddProgram takes the queued calls to a number out and keeps the last
 * one's position and mode with the program. SetProgramEnd then adds the end point, from which
 * GetReturnPoint works out where a caller continues. The built-in ranges are a separate table that
 * neither AddCall nor AddProgram consults.
 */
#include "nc/program/KvSubProRegistry.h"

#include <algorithm>
#include <climits>
#include <cstdio>

const KvSubProRegistry::Program* KvSubProRegistry::FindProgram(int number) const {
    for (const Program& program : programs_) {
        if (program.number == number) return &program;
    }
    return nullptr;
}

int KvSubProRegistry::AddCall(int caller, int called, int distanceMode, int toolNo, double x,
                              double y, double z) {
    if (FindProgram(called)) return 0;
    for (const Call& call : calls_) {
        // A repeated call from the same caller is dropped, so the position and mode of its first
        // one stay.
        if (call.caller == caller && call.called == called) return 0;
    }
    if (static_cast<int>(calls_.size()) >= kMaxCalls) return 0;
    calls_.push_back({caller, called, distanceMode, toolNo, {x, y, z}});
    return 1;
}

int KvSubProRegistry::AddProgram(int number, int& toolNo, int slot) {
    // Cleared before the checks, so a refusal also reports tool 0.
    toolNo = 0;
    if (FindProgram(number) || static_cast<int>(programs_.size()) >= kMaxPrograms) return 0;
    Program program{.number = number, .slot = slot};
    int distanceMode = 0;
    // Runs on to the end on purpose, each match overwriting the one before. If callers 1 and 2
    // wait for 100 with modes 90 and 91, program 100 starts at caller 2's position and 91 is
    // returned.
    for (const Call& call : calls_) {
        if (call.called != number) continue;
        distanceMode = call.distanceMode;
        toolNo = call.toolNo;
        program.start = call.position;
        program.called = true;
        program.callMode = call.distanceMode;
    }
    std::erase_if(calls_, [number](const Call& call) { return call.called == number; });
    programs_.push_back(program);
    return distanceMode;
}

int KvSubProRegistry::GetProgramStart(int number, KvCoordPoint& start) const {
    const Program* program = FindProgram(number);
    if (!program) return 0;
    start = QuantizePoint(program->start);
    return 1;
}

// Numbers are unique in the table, so a program in another slot carrying the same number fails the
// slot test and gets null.
const KvSubProRegistry::Program* KvSubProRegistry::CalledProgram(int number, int slot) const {
    const Program* program = FindProgram(number);
    return program && program->called && program->slot == slot ? program : nullptr;
}

int KvSubProRegistry::GetCallPoint(int number, int slot, KvCoordPoint& start) const {
    const Program* program = CalledProgram(number, slot);
    if (!program) return 0;
    start = QuantizePoint(program->start);
    return 1;
}

void KvSubProRegistry::SetProgramEnd(int number, int slot, const KvCoordPoint& end) {
    for (Program& program : programs_) {
        if (program.number != number || program.slot != slot) continue;
        program.ended = true;
        program.end = ToMillimetres(end);
        return;
    }
}

int KvSubProRegistry::GetReturnPoint(int number, const KvCoordPoint& call,
                                     KvCoordPoint& out) const {
    const Program* program = FindProgram(number);
    if (!program || !program->ended) return 0;
    KvCoordOffset at = program->end;
    // The end of a program read in mode 91 or 92 is relative to its call: end X5 called at X10
    // returns to X15. In any other mode the end is taken as it is, X5.
    if (program->callMode == 91 || program->callMode == 92) {
        const KvCoordOffset from = ToMillimetres(call);
        for (std::size_t k = 0; k < at.size(); ++k) at[k] += from[k];
    }
    out = QuantizePoint(at);
    return 1;
}

int KvSubProRegistry::IsNotBuiltin(int number) const {
    for (const Range& range : ranges_) {
        if (number >= range.low && number <= range.high) return 0;
    }
    return 1;
}

int KvSubProRegistry::AddBuiltinRange(int low, int high) {
    if (static_cast<int>(ranges_.size()) >= kMaxRanges) return 0;
    ranges_.push_back({low, high});
    return 1;
}

void KvSubProRegistry::SetBuiltinList(const std::string& list) {
    ranges_.clear();
    int numbers[2] = {0, 0};
    int which = 0;  // 0 while reading the first number of an entry, 1 after its "-"
    auto closeEntry = [&] {
        // For "9000-9999,8000" the comma closes 9000..9999 and the final call below closes
        // 8000..8000. An empty entry has first number 0 and adds nothing, so a trailing comma does
        // no harm.
        if (numbers[0] != 0) AddBuiltinRange(numbers[0], which == 1 ? numbers[1] : numbers[0]);
        numbers[0] = numbers[1] = 0;
        which = 0;
    };
    for (const char c : list) {
        if (c >= '0' && c <= '9') {
            // The list comes from the machine file: an over-long number saturates.
            int& n = numbers[which];
            // The test comes before the multiplication because signed overflow is undefined.
            n = n > (INT_MAX - (c - '0')) / 10 ? INT_MAX : n * 10 + (c - '0');
        } else if (c == '-') {
            which = 1;
        } else if (c == ',') {
            closeEntry();
        }
    }
    closeEntry();
}

void KvSubProRegistry::Clear() {
    programs_.clear();
    calls_.clear();
}

std::string KvSubProRegistry::MakeMappingText() const {
    std::string text;
    const std::size_t shown = std::min<std::size_t>(calls_.size(), kMaxShownCalls);
    // Two int values of at most 11 characters each plus the fixed text need about 30 characters,
    // so a line is not cut off.
    char line[64];
    for (std::size_t i = 0; i < shown; ++i) {
        const Call& call = calls_[i];
        if (call.caller == 0) {
            std::snprintf(line, sizeof line, "MAIN  -> P%4.4d\r\n", call.called);
        } else {
            // %4.4d pads with zeros to four digits: 12 is shown as 0012, while longer numbers
            // appear in full.
            std::snprintf(line, sizeof line, "O%4.4d -> P%4.4d\r\n", call.caller, call.called);
        }
        text += line;
    }
    if (shown > 0) text += "  ";
    return text;
}
