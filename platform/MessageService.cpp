/*
 * Maps the type word of a box to its answers and implements the two services that show no dialog.
 * ButtonAnswers is the single table of answers and their order, and DefaultAnswer indexes it. The
 * batch service returns that default after passing the text on; the scripted one takes answers
 * from the queue that Expect fills.
 */
#include "platform/MessageService.h"

#include <cstdio>

namespace vq {

std::vector<int> ButtonAnswers(unsigned type) {
    switch (type & MbButtonMask) {
        case MbOkCancel:
            return {IdOk, IdCancel};
        case MbAbortRetryIgnore:
            return {IdAbort, IdRetry, IdIgnore};
        case MbYesNoCancel:
            return {IdYes, IdNo, IdCancel};
        case MbYesNo:
            return {IdYes, IdNo};
        case MbRetryCancel:
            return {IdRetry, IdCancel};
        // Unknown button values count as OK alone, so the list is never empty and DefaultAnswer
        // can use front().
        default:
            return {IdOk};
    }
}

int DefaultAnswer(unsigned type) {
    std::vector<int> answers = ButtonAnswers(type);
    // The default bits become an index: MbYesNo | MbDefButton2 gives 0x100 >> 8 = 1, so IdNo.
    // MbDefButton3 on that box gives 2, past the end, and falls back to IdYes.
    std::size_t index = (type & MbDefMask) >> 8;
    return index < answers.size() ? answers[index] : answers.front();
}

BatchMessageService::BatchMessageService() {
    // Installs the stderr sink at once, so Show can call sink_ without testing it.
    SetSink({});
}

void BatchMessageService::SetSink(Sink sink) {
    if (sink) {
        sink_ = std::move(sink);
    } else {
        sink_ = [](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
        };
    }
}

int BatchMessageService::Show(const MessageBoxRequest& request) {
    sink_(request.text);
    return DefaultAnswer(request.type);
}

ScriptedMessageService::ScriptedMessageService(FailureHandler onFailure)
    : onFailure_(std::move(onFailure)) {}

ScriptedMessageService::~ScriptedMessageService() {
    for (const Expectation& e : expected_)
        onFailure_("expected message box was not shown: " + e.text);
}

void ScriptedMessageService::Expect(std::string text, int answer) {
    expected_.push_back({std::move(text), answer});
}

int ScriptedMessageService::Show(const MessageBoxRequest& request) {
    shown_.push_back(request);
    if (expected_.empty()) {
        onFailure_("unexpected message box: " + request.text);
        return DefaultAnswer(request.type);
    }
    Expectation next = expected_.front();
    expected_.pop_front();
    // A wrong text is reported but still uses up its expectation and gets its answer, so later
    // boxes stay matched in order.
    if (next.text != request.text) {
        onFailure_("message box \"" + request.text + "\" shown where \"" + next.text +
                   "\" was expected");
    }
    return next.answer;
}

}  // namespace vq
