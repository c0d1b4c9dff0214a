#pragma once

// The texts that the expression evaluator and the calculation parameter blocks show. They are
// built-in texts only (the message catalogue has no entries for them); every text is taken from
// CalcMessageText, so a catalogue lookup, should one be wanted, goes into that one function.

#include <string>
#include <string_view>

enum class CalcMessage {
    // Expression evaluator; "%s" stands for the expression.
    kExprFullWidth,        // a double-byte character that has no half-width form
    kExprMalformed,        // an empty or malformed expression
    kExprBrackets,         // unbalanced brackets
    kExprUnknownVariable,  // a name that is not a variable
    kExprBadNumber,        // a number that does not scan
    kExprDivisionByZero,   // a divisor of (nearly) zero
    kExprFailed,           // any other failure (a result that is not a finite number)
    // Negative values found after evaluating a block's expression parameters.
    kNegativeApproachFeed,    // AIRCUT-APP-FEED
    kNegativeApproachLength,  // AIRCUT-APP-LEN
    kNegativeClearance,       // AUTO-CLEAR-SPACE
    kNegativeAreaTop,         // AUTO-CLEAR-SPXY
    kNegativeAvoidSpace,      // G00-SPACE
};

// The text of a message, with its placeholders unfilled.
std::string CalcMessageText(CalcMessage message);

// The text with its "%s" replaced by the argument (which is never read as a format).
std::string FormatCalcMessage(CalcMessage message, std::string_view argument);
