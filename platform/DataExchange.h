#pragma once

// Data exchange between a dialog's controls and its members, written once per dialog in
// DoDataExchange and run in both directions:
//
//     dx.Text(1862, percent).Range(0, 100000);   // int, unsigned or double edit
//     dx.Text(1030, name).MaxBytes(32);           // text, at most 32 CP932 bytes
//     dx.Check(1883, calcData);
//     dx.Radio(1530, type);                       // the group that starts at 1530
//     dx.Selection(1189, holder);                 // list, combo box or drop-down list index
//
// Showing formats the members into the controls. Taking reads and checks every control in
// order; the first refusal (a text that is not a number, a value out of range, a text too long)
// stops the exchange, and the dialog puts every member back, shows the refusal's message and
// puts the focus on the control.

#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace vq {

class Dialog;

// The standard refusal messages.
std::string IntRangeMessage(long long min, long long max);
std::string DoubleRangeMessage(double min, double max);
std::string NotIntMessage();
std::string NotUnsignedMessage();
std::string NotNumberMessage();
std::string TooLongMessage(int maxBytes);
// A double as the edits show it: up to 15 significant digits, C locale ("%.15g").
std::string FormatDialogDouble(double value);

class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    DataExchange(const DataExchange&) = delete;
    DataExchange& operator=(const DataExchange&) = delete;

    // True when the controls are taken into the members.
    bool Saving() const { return saving_; }
    bool Failed() const { return failed_; }

    // A number just exchanged, for its range check (taken only while saving).
    template <class T>
    class Number {
    public:
        Number(DataExchange& dx, int id, const T* value) : dx_(dx), id_(id), value_(value) {}
        Number& Range(T min, T max);

    private:
        DataExchange& dx_;
        int id_;
        const T* value_;  // null when this exchange did not take a value
    };

    class TextField {
    public:
        TextField(DataExchange& dx, int id, const std::string* value)
            : dx_(dx), id_(id), value_(value) {}
        // The edit takes at most this many CP932 bytes; a longer text is refused.
        TextField& MaxBytes(int bytes);

    private:
        DataExchange& dx_;
        int id_;
        const std::string* value_;
    };

    Number<int> Text(int id, int& value);
    Number<unsigned> Text(int id, unsigned& value);
    Number<double> Text(int id, double& value);
    TextField Text(int id, std::string& value);
    // Check box: 0 clear, 1 checked.
    void Check(int id, int& value);
    // Radio group starting at firstId: the index of the checked button, -1 for none.
    void Radio(int firstId, int& value);
    // Selected index of a list box, combo box or drop-down list; -1 for none.
    void Selection(int id, int& value);
    // Text of a combo box; a drop-down list shows the first item that begins with the text
    // and gives its selected item.
    void ComboText(int id, std::string& value);
    Number<int> Slider(int id, int& value);
    void Date(int id, LocalTime& value);

    // Refuses the exchange at the control with the message (checks of the dialog's own).
    void Fail(int id, std::string message);

    // For the dialog: the refusal and the way back.
    int FailedId() const { return failedId_; }
    const std::string& Message() const { return message_; }
    void RestoreMembers();

private:
    template <class T>
    void Assign(T& member, T value) {
        undo_.push_back([&member, old = member] { member = old; });
        member = std::move(value);
    }
    template <class T>
    Number<T> ExchangeNumber(int id, T& value);
    bool Active() const { return !Failed(); }

    Dialog& dialog_;
    bool saving_;
    bool failed_ = false;
    int failedId_ = 0;
    std::string message_;
    std::vector<std::function<void()>> undo_;
};

}  // namespace vq
