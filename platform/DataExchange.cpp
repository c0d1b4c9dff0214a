/*
 * Carries out the lines of a dialog's DoDataExchange in the direction fixed by saving_. Numbers go
 * through NumberRules, whose overloads pick parsing, formatting and messages by type. While
 * saving, Assign notes a member's old value before overwriting it, so members change one by one
 * and RestoreMembers can take them back. Once Fail has recorded a refusal, Active is false and the
 * exchanges that follow do nothing.
 */
#include "platform/DataExchange.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "platform/Dialog.h"
#include "platform/Encoding.h"

namespace vq {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The whole text (blanks around it allowed) must be the number; a leading "+" is accepted.
template <class T>
bool ParseWhole(std::string_view text, T& out) {
    text = TrimBlanks(text);
    // from_chars takes no leading plus, so one is dropped: "+5" gives 5. "+-5" keeps its plus and
    // is refused, as is a plus alone.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return false;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // from_chars reads "inf" and "nan" as doubles. They are refused here because Range would let a
    // NaN pass: both of its comparisons are false.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return false;
    }
    out = value;
    return true;
}

bool ParseInt(std::string_view text, int& out) {
    long long wide = 0;
    if (!ParseWhole(text, wide)) return false;
    // 3000000000 fits long long but not int and is refused here; out keeps its value on a refusal.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

bool ParseUnsigned(std::string_view text, unsigned& out) {
    if (!TrimBlanks(text).starts_with('-')) {
        unsigned long long wide = 0;
        if (ParseWhole(text, wide) && wide <= std::numeric_limits<unsigned>::max()) {
            out = static_cast<unsigned>(wide);
            return true;
        }
    }
    return false;
}

struct NumberRules {
    static bool Parse(std::string_view text, int& out) { return ParseInt(text, out); }
    static bool Parse(std::string_view text, unsigned& out) { return ParseUnsigned(text, out); }
    static bool Parse(std::string_view text, double& out) { return ParseWhole(text, out); }
    static std::string Format(int v) { return std::to_string(v); }
    static std::string Format(unsigned v) { return std::to_string(v); }
    static std::string Format(double v) { return FormatDialogDouble(v); }
    static std::string Refusal(int) { return NotIntMessage(); }
    static std::string Refusal(unsigned) { return NotUnsignedMessage(); }
    static std::string Refusal(double) { return NotNumberMessage(); }
    static std::string Range(int min, int max) { return IntRangeMessage(min, max); }
    static std::string Range(unsigned min, unsigned max) { return IntRangeMessage(min, max); }
    static std::string Range(double min, double max) { return DoubleRangeMessage(min, max); }
};

}  // namespace

std::string FormatDialogDouble(double value) {
    char buffer[64];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3. to_chars writes no terminating
    // zero, so the string is built from the two ends.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string IntRangeMessage(long long min, long long max) {
    return std::to_string(min) + " から " + std::to_string(max) + " までの整数を入力してください。";
}

std::string DoubleRangeMessage(double min, double max) {
    return FormatDialogDouble(min) + " から " + FormatDialogDouble(max) +
           " までの数値を入力してください。";
}

std::string NotIntMessage() {
    return "整数を入力してください。";
}
std::string NotUnsignedMessage() {
    return "0 以上の整数を入力してください。";
}
std::string NotNumberMessage() {
    return "数値を入力してください。";
}

std::string TooLongMessage(int maxBytes) {
    return "半角 " + std::to_string(maxBytes) + " 文字以内で入力してください。";
}

template <class T>
DataExchange::Number<T>& DataExchange::Number<T>::Range(T min, T max) {
    // The value is already in the member when its range is checked; a refusal relies on
    // RestoreMembers to undo that. Both limits are allowed: with Range(0, 255), 255 passes and 256
    // fails.
    if (dx_.saving_ && dx_.Active() && value_ && (*value_ < min || *value_ > max)) {
        dx_.Fail(id_, NumberRules::Range(min, max));
    }
    return *this;
}

// The body of Range is visible only in this source file, so the types other files use are
// instantiated here. A further number type needs a line here and its own NumberRules overloads.
template class DataExchange::Number<int>;
template class DataExchange::Number<unsigned>;
template class DataExchange::Number<double>;

template <class T>
DataExchange::Number<T> DataExchange::ExchangeNumber(int id, T& value) {
    // The null value turns a chained Range into a no-op.
    if (!Active()) return {*this, id, nullptr};
    Control& control = dialog_.Item(id);
    if (!saving_) {
        control.SetText(NumberRules::Format(value));
        return {*this, id, &value};
    }
    // Parsing goes to a local, so a text that is no number never touches the member.
    T parsed{};
    if (!NumberRules::Parse(control.Text(), parsed)) {
        Fail(id, NumberRules::Refusal(T{}));
        return {*this, id, nullptr};
    }
    Assign(value, parsed);
    return {*this, id, &value};
}

DataExchange::Number<int> DataExchange::Text(int id, int& value) {
    return ExchangeNumber(id, value);
}

DataExchange::Number<unsigned> DataExchange::Text(int id, unsigned& value) {
    return ExchangeNumber(id, value);
}

DataExchange::Number<double> DataExchange::Text(int id, double& value) {
    return ExchangeNumber(id, value);
}

DataExchange::TextField DataExchange::Text(int id, std::string& value) {
    if (!Active()) return {*this, id, nullptr};
    Control& control = dialog_.Item(id);
    if (saving_) {
        Assign(value, control.Text());
    } else {
        control.SetText(value);
    }
    return {*this, id, &value};
}

DataExchange::TextField& DataExchange::TextField::MaxBytes(int bytes) {
    if (!value_ || !dx_.Active()) return *this;
    if (dx_.saving_) {
        // The limit counts CP932 bytes, not characters: a kanji such as 赤 counts as two. While
        // showing, the limit is handed to the control instead.
        if (Cp932ByteLength(*value_) > static_cast<std::size_t>(bytes)) {
            dx_.Fail(id_, TooLongMessage(bytes));
        }
    } else {
        dx_.dialog_.Item(id_).SetMaxBytes(bytes);
    }
    return *this;
}

void DataExchange::Check(int id, int& value) {
    if (!Active()) return;
    Control& control = dialog_.Item(id);
    if (control.Kind() != ControlKind::CheckBox) {
        throw std::logic_error("control " + std::to_string(id) + " is not a check box");
    }
    if (saving_) {
        Assign(value, control.Check());
    } else {
        control.SetCheck(value);
    }
}

void DataExchange::Radio(int firstId, int& value) {
    if (!Active()) return;
    const std::vector<int> group = dialog_.RadioGroup(firstId);
    // The index is counted from the group's first button, so an id from the middle of a group is a
    // programming error.
    if (group.front() != firstId) {
        throw std::logic_error("radio " + std::to_string(firstId) + " does not start its group");
    }
    if (saving_) {
        int checked = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (dialog_.Item(group[i]).Check()) checked = static_cast<int>(i);
        }
        Assign(value, checked);
    } else {
        // A value outside the group, such as -1, clears every button.
        for (std::size_t i = 0; i < group.size(); ++i) {
            dialog_.Item(group[i]).SetCheck(static_cast<int>(i) == value ? 1 : 0);
        }
    }
}

void DataExchange::Selection(int id, int& value) {
    if (!Active()) return;
    Control& control = dialog_.Item(id);
    if (saving_) {
        Assign(value, control.Selection());
    } else {
        // An index the list doesn't reach is shown as no selection: 5 in a list of three items
        // becomes -1.
        control.SetSelection(value >= 0 && value < control.ItemCount() ? value : -1);
    }
}

void DataExchange::ComboText(int id, std::string& value) {
    if (!Active()) return;
    Control& control = dialog_.Item(id);
    if (saving_) {
        Assign(value, control.Text());
    } else if (control.Kind() == ControlKind::DropList) {
        const int found = control.FindPrefix(value);
        // With no matching item the list keeps the selection it had.
        if (found >= 0) control.SetSelection(found);
    } else {
        control.SetText(value);
    }
}

DataExchange::Number<int> DataExchange::Slider(int id, int& value) {
    if (!Active()) return {*this, id, nullptr};
    Control& control = dialog_.Item(id);
    if (control.Kind() != ControlKind::Slider) {
        throw std::logic_error("control " + std::to_string(id) + " is not a slider");
    }
    if (saving_) {
        Assign(value, control.Pos());
    } else {
        control.SetPos(value);
    }
    return {*this, id, &value};
}

void DataExchange::Date(int id, LocalTime& value) {
    if (!Active()) return;
    Control& control = dialog_.Item(id);
    if (saving_) {
        Assign(value, control.Date());
    } else {
        control.SetDate(value);
    }
}

void DataExchange::Fail(int id, std::string message) {
    // Later refusals are dropped, so the message and the focus belong to the first one.
    if (failed_) return;
    failed_ = true;
    failedId_ = id;
    message_ = std::move(message);
}

void DataExchange::RestoreMembers() {
    // Newest first matters when a member was assigned twice: going 1, 2, 3 leaves the steps "back
    // to 1" and "back to 2", and only the reverse order ends at 1.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    undo_.clear();
}

}  // namespace vq
