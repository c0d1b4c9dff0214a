#pragma once

// The sub-programs met while NC programs are loaded. The interpreter registers every program
// number it reads (an "O" word) and every sub-program call (M98/M198/G65 with P). A call whose
// program is already registered is resolved at once; the others wait until a program with that
// number is loaded, which then starts where the call was made. The machine's own sub-programs
// (its SUBPRO-LIST ranges) are not sub-program calls at all.
//
// One registry exists for the whole run, held by the NC core's state (KvNCState); the
// sub-program dialog (KvSubProDlg) shows the calls that still wait.

#include <string>
#include <vector>

#include "foundation/KvMachineGeneral.h"
#include "geometry/KvCoordValue.h"

class KvSubProRegistry : public KvSubProgramRegistry {
public:
    static constexpr int kMaxPrograms = 100;
    static constexpr int kMaxCalls = 1024;
    static constexpr int kMaxRanges = 100;
    // The mapping text shows the first calls only.
    static constexpr int kMaxShownCalls = 999;

    struct Program {
        int number = 0;
        KvCoordOffset start{};  // where the call that it resolved was made; 0 when none
        bool called = false;    // a call resolved it: start is where a caller left the tool
        int callMode = 0;       // that call's distance mode (90, 91 or 92)
        int slot = -1;          // the slot of the program that registered the number
        // Where the program leaves the tool, as it was last read (relative to its call when
        // it was called incrementally).
        bool ended = false;
        KvCoordOffset end{};
    };
    struct Call {
        int caller = 0;  // 0: the main program
        int called = 0;
        int distanceMode = 0;  // 90, 91 or 92 at the call
        int toolNo = 0;
        KvCoordOffset position{};
    };
    struct Range {
        int low = 0;
        int high = 0;
        bool operator==(const Range&) const = default;
    };

    // 1 when the call was added to the waiting calls; 0 when the called program is registered
    // already, the same caller already waits for it, or the table is full.
    int AddCall(int caller, int called, int distanceMode, int toolNo, double x, double y, double z);
    // Registers the program: every waiting call to it is resolved and removed, and the last of
    // them gives the program its start point (its position) and toolNo. Returns that call's
    // distance mode; 0 (toolNo 0) when no call waited, and 0 with nothing registered when the
    // number is registered already or the table is full.
    // slot is the registering program's slot (-1 when none is known).
    int AddProgram(int number, int& toolNo, int slot = -1);
    // 1 with the program's start point (quantised); 0 when the number is not registered.
    int GetProgramStart(int number, KvCoordPoint& start) const;
    // The program of that number that a call resolved, when the program of that slot
    // registered it (another program may carry the same number); null otherwise. A program
    // another program calls starts where it is called, every figure of it included.
    const Program* CalledProgram(int number, int slot) const;
    // 1 with CalledProgram's call point (quantised); 0, start unchanged, when there is none.
    int GetCallPoint(int number, int slot, KvCoordPoint& start) const;
    // Records where the program that registered the number (of that slot) ends.
    void SetProgramEnd(int number, int slot, const KvCoordPoint& end);
    // Where a call of the number made at the point returns to: the called program's end, added
    // to the point when the program was read relative to its call. 1 with it; 0, out
    // unchanged, while that program has not been read.
    int GetReturnPoint(int number, const KvCoordPoint& call, KvCoordPoint& out) const;

    // 0 when the number lies in a built-in range (both ends included), else 1.
    int IsNotBuiltin(int number) const;
    // 1, or 0 when the table is full.
    int AddBuiltinRange(int low, int high);
    // Replaces the built-in ranges by those of a list such as "9000-9999,8000": digits make a
    // number, "-" starts the second number of a range, "," or the end closes an entry, which is
    // kept when its first number is not 0 (a single number n is n..n); other characters are
    // ignored.
    void SetBuiltinList(const std::string& list) override;

    // Forgets the registered programs and the waiting calls; the built-in ranges stay.
    void Clear();

    // One line per waiting call (at most kMaxShownCalls): "O%4.4d -> P%4.4d" (caller, called)
    // or "MAIN  -> P%4.4d" for calls of the main program, each ended by CR LF, and two blanks
    // after the last.
    std::string MakeMappingText() const;

    const std::vector<Program>& Programs() const { return programs_; }
    const std::vector<Call>& Calls() const { return calls_; }
    const std::vector<Range>& Ranges() const { return ranges_; }

private:
    const Program* FindProgram(int number) const;

    std::vector<Program> programs_;
    std::vector<Call> calls_;
    std::vector<Range> ranges_;
};
