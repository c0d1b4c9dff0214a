#pragma once

// A calculation parameter that the user may give as a number or as an expression ("$D*0.5"):
// its text, and in the derived classes the number last obtained from it. Dialogs edit the
// texts; the calculation run evaluates them once the step's tool is known, so a value is only
// as fresh as its last SetValue, Evaluate or Parse.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class KvCalcExpr;

class KvCalcPara {
public:
    // The text holds at most this many CP932 bytes.
    static constexpr std::size_t kMaxTextBytes = 63;

    virtual ~KvCalcPara() = default;

    // A plain text parameter has no value: both return 0.
    virtual int Evaluate(const KvCalcExpr& expr);
    virtual int Parse();

    bool IsEmpty() const { return text_.empty(); }
    const std::string& Text() const { return text_; }
    // Stores the text: up to two trailing blanks or control characters (a line end) are
    // dropped and the rest is cut to kMaxTextBytes on a character boundary. Returns the stored
    // length in bytes (0 for an empty text).
    int SetText(std::string_view text);
    bool TextDiffers(const KvCalcPara& other) const { return text_ != other.text_; }

private:
    std::string text_;
};

class KvCalcParaInt : public KvCalcPara {
public:
    int value = 0;

    // The value, and the text given or else the value as "%d".
    void SetValue(int newValue, std::optional<std::string_view> text = std::nullopt);
    void Copy(const KvCalcParaInt& other) { *this = other; }
    // Evaluates the text without messages; on success the value is the result rounded half up
    // (the result plus 0.5, truncated toward zero). Returns the evaluator's code (1 on success);
    // on failure the value is unchanged. A result outside the int range fails as malformed.
    int Evaluate(const KvCalcExpr& expr) override;
    // The value is the text's leading integer, or 0; returns 1 when one was found.
    int Parse() override;
};

class KvCalcParaDouble : public KvCalcPara {
public:
    double value = 0;

    // The value, and the text given or else the value as "%lf".
    void SetValue(double newValue, std::optional<std::string_view> text = std::nullopt);
    void Copy(const KvCalcParaDouble& other) { *this = other; }
    // Evaluates the text without messages; the evaluator's code (1 on success), the value
    // changed only on success.
    int Evaluate(const KvCalcExpr& expr) override;
    // The value is the text's leading finite number, or 0; returns 1 when one was found.
    int Parse() override;
};
