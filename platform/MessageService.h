#pragma once

// Every message box of the suite goes through one message service. Three implementations:
// interactive (a modal dialog of the GUI host), scripted (tests queue the texts they expect and
// the answers to give) and batch (the text goes to a sink and the default answer is taken, so
// nothing ever blocks).

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vq {

// The type word of a message box: buttons in the low nibble, the icon in the next one, the
// default button in the third.
enum MessageBoxType : unsigned {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbAbortRetryIgnore = 0x2,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbRetryCancel = 0x5,
    MbButtonMask = 0xF,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbIconMask = 0xF0,
    MbDefButton1 = 0x000,
    MbDefButton2 = 0x100,
    MbDefButton3 = 0x200,
    MbDefMask = 0xF00,
};

// Answers: the button that closed the box.
enum MessageBoxAnswer : int {
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7,
};

struct MessageBoxRequest {
    std::string text;  // may hold line feeds and tabs
    std::string caption;
    unsigned type = MbOk;
    // Replaces the labels of the buttons in order (empty: the standard labels).
    std::vector<std::string> buttonLabels;
};

// The answers of the buttons of a type, in their order on the box.
std::vector<int> ButtonAnswers(unsigned type);
// The answer of the default button.
int DefaultAnswer(unsigned type);

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Batch mode: the text goes to the sink (the run's error report, or stderr when none is set)
// and the default button's answer is returned.
class BatchMessageService : public MessageService {
public:
    using Sink = std::function<void(const std::string& text)>;
    BatchMessageService();
    int Show(const MessageBoxRequest& request) override;
    // An empty sink restores stderr.
    void SetSink(Sink sink);

private:
    Sink sink_;
};

// Tests: each box must be expected, in order, by its exact text; it gets the queued answer.
// An unexpected box, a different text or an expectation left unused at destruction is reported
// to the failure handler (tests fail the test there).
class ScriptedMessageService : public MessageService {
public:
    using FailureHandler = std::function<void(const std::string& problem)>;
    explicit ScriptedMessageService(FailureHandler onFailure);
    ~ScriptedMessageService() override;

    void Expect(std::string text, int answer);
    int Show(const MessageBoxRequest& request) override;

    // Every box shown so far, in order.
    const std::vector<MessageBoxRequest>& Shown() const { return shown_; }
    bool AllAnswered() const { return expected_.empty(); }

private:
    struct Expectation {
        std::string text;
        int answer;
    };
    FailureHandler onFailure_;
    std::deque<Expectation> expected_;
    std::vector<MessageBoxRequest> shown_;
};

}  // namespace vq
