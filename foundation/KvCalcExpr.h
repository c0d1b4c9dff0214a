#pragma once

// Evaluates the small arithmetic expressions that several calculation parameters may hold
// instead of plain numbers, so that one parameter set serves tools of different sizes
// ("$D*0.5": half the tool diameter). It knows six variables of the tool and the step, the four
// basic operations, round brackets, SQR, SIN, COS, ASIN, ACOS (radians) and MIN/MAX, and it
// accepts the full-width digits, letters and operators that Japanese input methods produce.
//
// Rules users' parameter texts rely on, kept as they are:
// - a function is a binary operator whose left operand is 0 and ignored, so '2*SQR(16)' is 4
//   (the product 2*0 is formed first), while '2*(SQR(16))' is 8;
// - a minus is a sign only as the very first character ('-3+1'); '(-3)' and '2*-3' fail;
// - blanks are skipped even inside numbers ('1 2' is 12); a trailing operator is ignored;
// - a comma is MIN's or MAX's when one waits for it, otherwise it joins the characters on both
//   sides: '1,000' is 1000, and in 'MAX(1,2,3)' the second comma makes 23.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class KvCalcExpr {
public:
    enum Result {
        kOk = 1,
        kMalformed = -1,  // unconvertible character, empty or malformed text, brackets
        kDivisionByZero = -2,
        kUnknownVariable = -3,
        kBadNumber = -4,
    };
    // Longest expression after conversion to half width; longer ones are refused.
    static constexpr std::size_t kMaxLength = 127;

    // C is set to D * 0.5.
    KvCalcExpr(double d, double r, double e, double p, int f);

    // One of Result; the value is written only on success. With showMessages a failure is shown
    // in a message box naming the expression. Every evaluation is independent of the ones
    // before it.
    int Evaluate(std::string_view text, double& value, bool showMessages) const;

    double D;  // "$D": tool diameter
    double C;  // "$C": half the diameter
    double R;  // "$R": corner radius
    double E;  // "$E": cutting-edge length
    double F;  // "$F": feed
    double P;  // "$P": a reference Z given by the caller

private:
    // Operator codes; classes: products, quotients and functions bind first, then sums, then
    // MIN/MAX.
    enum Op {
        kNone = 0,
        kAdd = 1,
        kSub = 2,
        kMul = 3,
        kDiv = 4,
        kSqr = 5,
        kSin = 6,
        kCos = 7,
        kAsin = 8,
        kAcos = 9,
        kMin = 11,
        kMax = 12,
    };

    struct Operand {
        double value = 0;
        int op = kNone;         // the operator that follows the operand
        int operandDepth = 0;   // bracket depth of the operand's characters
        int operatorDepth = 0;  // bracket depth of the operator that follows
    };

    // MIN and MAX wait here for their comma. Each evaluation has its own, so a malformed
    // expression cannot change the result of a later one.
    class PendingFunctions {
    public:
        static constexpr std::size_t kCapacity = 10;
        // False, and nothing pushed, when kCapacity codes wait already.
        bool PushFunction(int code);
        // The latest code, or kNone when nothing waits.
        int PopFunction();
        bool Empty() const { return count_ == 0; }

    private:
        int codes_[kCapacity] = {};
        std::size_t count_ = 0;
    };

    // A failure: the return code and the message that explains it.
    struct Failure {
        int code = kOk;
        int message = 0;  // index of the evaluator's message table
    };

    struct Tokens {
        std::vector<Operand> operands;
        int status = kOk;  // the last kUnknownVariable or kBadNumber met, or kMalformed
        Failure failure;   // a failure that ends the evaluation at once
    };

    static bool ToHalfWidth(std::string_view text, std::string& out);
    Tokens Tokenize(const std::string& text) const;
    bool FindVariable(std::string_view token, double& value) const;
    // The first and last operand of the run at the depth; false when none is at that depth.
    static bool FindRun(const std::vector<Operand>& operands, int depth, std::size_t& first,
                        std::size_t& last);
    // One operator on its two operands; a function ignores its left operand.
    static double Apply(int op, double a, double b);
    static Failure CalcRun(std::vector<Operand>& operands, std::size_t first, std::size_t last);
    static void CollapseRun(std::vector<Operand>& operands, std::size_t first, std::size_t last);
    static void ShowError(int index, std::string_view text);

    static int Fail(const Failure& failure, std::string_view text, bool showMessages);
};
