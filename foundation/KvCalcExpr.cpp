#include "foundation/KvCalcExpr.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "foundation/KvCalcMessages.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"

namespace {

// Messages of the evaluator by index; an index outside 0..5 shows the general one.
enum MessageIndex {
    kMsgFullWidth = 0,
    kMsgMalformed = 1,
    kMsgBrackets = 2,
    kMsgUnknownVariable = 3,
    kMsgBadNumber = 4,
    kMsgDivisionByZero = 5,
    kMsgFailed = 6,
};

// Divisors smaller than this in magnitude count as zero.
constexpr double kSmallestDivisor = 1e-9;

// Double-byte characters of code page 932 that stand for an ASCII character.
struct FullWidthRange {
    unsigned first;  // CP932 code of the first character
    unsigned last;
    char ascii;  // the ASCII character of `first`; the range maps in order
};

constexpr FullWidthRange kFullWidth[] = {
    {0x8181, 0x8181, '='},  // "＝"
    {0x8140, 0x8140, ' '},  // ideographic space
    {0x8169, 0x8169, '('},  // "（"
    {0x816A, 0x816A, ')'},  // "）"
    {0x817B, 0x817B, '+'},  // "＋"
    {0x817C, 0x817C, '-'},  // "－"
    {0x815B, 0x815B, '-'},  // "ー"
    {0x817E, 0x817E, '*'},  // "×"
    {0x8196, 0x8196, '*'},  // "＊"
    {0x8180, 0x8180, '/'},  // "÷"
    {0x815E, 0x815E, '/'},  // "／"
    {0x8144, 0x8144, '.'},  // "．"
    {0x8142, 0x8142, '.'},  // "。"
    {0x8143, 0x8143, ','},  // "，"
    {0x8141, 0x8141, ','},  // "、"
    {0x824F, 0x8258, '0'},  // "０" to "９"
    {0x8260, 0x8279, 'A'},  // "Ａ" to "Ｚ"
    {0x8281, 0x829A, 'a'},  // "ａ" to "ｚ"
};

bool HalfWidthOf(unsigned code, char& ascii) {
    for (const FullWidthRange& range : kFullWidth) {
        if (code >= range.first && code <= range.last) {
            ascii = static_cast<char>(range.ascii + (code - range.first));
            return true;
        }
    }
    return false;
}

struct FunctionName {
    std::string_view name;
    int code;
};

bool IsProductClass(int op) {
    return op >= 3 && op <= 9;
}
bool IsSumClass(int op) {
    return op == 1 || op == 2;
}
bool IsMinMaxClass(int op) {
    return op == 11 || op == 12;
}

}  // namespace

KvCalcExpr::KvCalcExpr(double d, double r, double e, double p, int f)
    : D(d), C(d * 0.5), R(r), E(e), F(f), P(p) {}

bool KvCalcExpr::PendingFunctions::PushFunction(int code) {
    if (count_ == kCapacity) return false;
    codes_[count_++] = code;
    return true;
}

int KvCalcExpr::PendingFunctions::PopFunction() {
    return count_ == 0 ? kNone : codes_[--count_];
}

bool KvCalcExpr::ToHalfWidth(std::string_view text, std::string& out) {
    std::optional<std::string> bytes = vq::Utf8ToCp932(text);
    if (!bytes) return false;
    out.clear();
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        const auto c = static_cast<unsigned char>((*bytes)[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char ascii = 0;
        if (!vq::IsCp932LeadByte(c) || i + 1 >= bytes->size() ||
            !HalfWidthOf(c * 256u + static_cast<unsigned char>((*bytes)[i + 1]), ascii)) {
            return false;
        }
        out += ascii;
        ++i;
    }
    return true;
}

bool KvCalcExpr::FindVariable(std::string_view token, double& value) const {
    if (token.size() != 2 || token[0] != '$') return false;
    switch (token[1]) {
        case 'D':
        case 'd':
            value = D;
            return true;
        case 'C':
        case 'c':
            value = C;
            return true;
        case 'R':
        case 'r':
            value = R;
            return true;
        case 'E':
        case 'e':
            value = E;
            return true;
        case 'F':
            value = F;
            return true;
        case 'P':
            value = P;
            return true;
        default:
            return false;
    }
}

KvCalcExpr::Tokens KvCalcExpr::Tokenize(const std::string& text) const {
    // Tested in this order at the current character, upper case only.
    static constexpr FunctionName kFunctions[] = {
        {"SQR", kSqr}, {"SIN", kSin}, {"COS", kCos}, {"ASIN", kAsin}, {"ACOS", kAcos}};
    static constexpr FunctionName kMinMax[] = {{"MIN", kMin}, {"MAX", kMax}};
    auto startsWith = [&](std::size_t at, std::string_view name) {
        return text.compare(at, name.size(), name) == 0;
    };

    // Every operand takes at least one character, so a text of kMaxLength characters never
    // yields more operands than the evaluator was built for.
    Tokens tokens;
    PendingFunctions pending;
    int depth = 0;
    Operand current;
    bool hasDepth = false;  // the operand's depth was set by one of its characters
    std::string token;
    bool isName = false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) {
                tokens.status = kMalformed;
                return tokens;
            }
        } else if (c == '+' || c == '-' || c == '*' || c == '/') {
            current.op = c == '+' ? kAdd : c == '-' ? kSub : c == '*' ? kMul : kDiv;
        } else if (auto f =
                       std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                    [&](const FunctionName& fn) { return startsWith(i, fn.name); });
                   f != std::end(kFunctions)) {
            token.assign(1, '0');  // the ignored left operand of the function
            isName = false;
            current.op = f->code;
            current.operandDepth = depth;
            hasDepth = true;
            i += f->name.size() - 1;
        } else if (auto m =
                       std::find_if(std::begin(kMinMax), std::end(kMinMax),
                                    [&](const FunctionName& fn) { return startsWith(i, fn.name); });
                   m != std::end(kMinMax)) {
            // Dropping a code to make room would leave its comma to join two numbers, and the
            // expression would give a wrong value instead of failing.
            if (!pending.PushFunction(m->code)) {
                tokens.failure = {kMalformed, kMsgMalformed};
                return tokens;
            }
            i += m->name.size() - 1;
        } else if (c == ',') {
            // With no MIN or MAX waiting the comma sets no operator, so the characters on both
            // sides form one token: stored parameter texts write thousands as '1,000'.
            current.op = pending.PopFunction();
        } else if (c != ' ') {
            token += c;
            current.operandDepth = depth;
            hasDepth = true;
            if ((c < '0' || c > '9') && c != '.') isName = true;
        }

        if (current.op == kNone && i + 1 < n) continue;
        // An operand without characters (a sign, or an empty operand such as the one in
        // "(-3)") stands where its operator stands.
        if (!hasDepth) current.operandDepth = depth;
        current.operatorDepth = depth;
        if (i == 0 && current.op == kSub) {
            current.value = 0;  // a leading minus: 0 - the rest
        } else if (!isName) {
            if (!vq::ScanDouble(token, current.value)) tokens.status = kBadNumber;
        } else if (!FindVariable(token, current.value)) {
            tokens.status = kUnknownVariable;
        }
        tokens.operands.push_back(current);
        current = Operand{};
        hasDepth = false;
        token.clear();
        isName = false;
    }
    if (depth != 0) tokens.status = kMalformed;
    if (!pending.Empty()) tokens.failure = {kMalformed, kMsgMalformed};  // MIN or MAX left open
    return tokens;
}

bool KvCalcExpr::FindRun(const std::vector<Operand>& operands, int depth, std::size_t& first,
                         std::size_t& last) {
    auto start = std::find_if(operands.begin(), operands.end(),
                              [&](const Operand& o) { return o.operandDepth == depth; });
    if (start == operands.end()) return false;
    first = static_cast<std::size_t>(start - operands.begin());
    last = first;
    while (last + 1 < operands.size() && operands[last].operandDepth == depth &&
           operands[last].operatorDepth == depth) {
        ++last;
    }
    return true;
}

double KvCalcExpr::Apply(int op, double a, double b) {
    switch (op) {
        case kMul:
            return a * b;
        case kDiv:
            return a / b;
        case kSqr:
            return std::sqrt(b);
        case kSin:
            return std::sin(b);
        case kCos:
            return std::cos(b);
        case kAsin:
            return std::asin(b);
        case kAcos:
            return std::acos(b);
        case kAdd:
            return a + b;
        case kSub:
            return a - b;
        case kMin:
            return a < b ? a : b;
        default:
            return a > b ? a : b;  // kMax
    }
}

KvCalcExpr::Failure KvCalcExpr::CalcRun(std::vector<Operand>& operands, std::size_t first,
                                        std::size_t last) {
    struct Term {
        double value;
        int op;
    };
    std::vector<Term> terms;
    for (std::size_t i = first; i <= last; ++i) {
        terms.push_back({operands[i].value, operands[i].op});
    }

    // One pass per precedence class, left to right; the combined term keeps the operator that
    // followed its right operand.
    for (bool (*inClass)(int) : {IsProductClass, IsSumClass, IsMinMaxClass}) {
        for (std::size_t i = 0; i + 1 < terms.size();) {
            if (!inClass(terms[i].op)) {
                ++i;
                continue;
            }
            const int op = terms[i].op;
            const double divisor = terms[i + 1].value;
            if (op == kDiv && std::fabs(divisor) < kSmallestDivisor) {
                return {kDivisionByZero, kMsgDivisionByZero};
            }
            const double result = Apply(op, terms[i].value, terms[i + 1].value);
            // The square root of a negative number, an arc sine outside [-1, 1] or an overflow
            // would otherwise slip past every later check of the value.
            if (!std::isfinite(result)) return {kMalformed, kMsgFailed};
            terms[i] = {result, terms[i + 1].op};
            terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
    if (terms.size() != 1) return {kMalformed, kMsgMalformed};
    operands[last].value = terms.front().value;
    return {};
}

void KvCalcExpr::CollapseRun(std::vector<Operand>& operands, std::size_t first, std::size_t last) {
    Operand kept = operands[last];
    kept.operandDepth -= 1;
    operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                   operands.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    operands[first] = kept;
}

void KvCalcExpr::ShowError(int index, std::string_view text) {
    if (index < 0 || index > kMsgDivisionByZero) index = kMsgFailed;
    vq::ShowMessage(FormatCalcMessage(static_cast<CalcMessage>(index), text), vq::MbOk);
}

int KvCalcExpr::Fail(const Failure& failure, std::string_view text, bool showMessages) {
    if (showMessages) ShowError(failure.message, text);
    return failure.code;
}

int KvCalcExpr::Evaluate(std::string_view text, double& value, bool showMessages) const {
    std::string converted;
    if (!ToHalfWidth(text, converted)) return Fail({kMalformed, kMsgFullWidth}, text, showMessages);
    if (converted.empty() || converted.size() > kMaxLength) {
        return Fail({kMalformed, kMsgMalformed}, text, showMessages);
    }
    Tokens tokens = Tokenize(converted);
    if (tokens.failure.code != kOk) return Fail(tokens.failure, text, showMessages);
    std::vector<Operand>& operands = tokens.operands;
    if (operands.empty()) return Fail({kMalformed, kMsgMalformed}, text, showMessages);

    int depth = 0;
    for (const Operand& o : operands) depth = std::max(depth, o.operandDepth);
    const std::size_t rounds = operands.size() + static_cast<std::size_t>(depth);
    for (std::size_t round = 0; round < rounds; ++round) {
        std::size_t first = 0, last = 0;
        bool found = FindRun(operands, depth, first, last);
        while (!found && depth > 0) found = FindRun(operands, --depth, first, last);
        if (!found) break;
        Failure failure = CalcRun(operands, first, last);
        if (failure.code != kOk) return Fail(failure, text, showMessages);
        CollapseRun(operands, first, last);
        if (operands.size() < 2) break;
    }

    if (operands.size() != 1) return Fail({kMalformed, kMsgMalformed}, text, showMessages);
    switch (tokens.status) {
        case kOk:
            break;
        case kBadNumber:
            return Fail({kBadNumber, kMsgBadNumber}, text, showMessages);
        case kUnknownVariable:
            return Fail({kUnknownVariable, kMsgUnknownVariable}, text, showMessages);
        default:
            return Fail({kMalformed, kMsgBrackets}, text, showMessages);
    }
    // A variable the caller filled with a non-finite number fails like any other such result.
    if (!std::isfinite(operands.front().value)) {
        return Fail({kMalformed, kMsgFailed}, text, showMessages);
    }
    value = operands.front().value;
    return kOk;
}
