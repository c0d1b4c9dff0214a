/*
 * Passes each choice to the chooser service found in the installed context, and implements a
 * scripted service that answers from a queue. The Expect calls fill one queue shared by all three
 * kinds, and each choice takes the front entry through Next. A request is recorded before the
 * queue is looked at, so unexpected choices are recorded too.
 */
#include "platform/Choosers.h"

#include "platform/AppContext.h"

namespace vq {

// Without a chooser service there is no window to choose in (batch mode): the choice is
// cancelled, as the user would have.

std::vector<std::string> ChooseFiles(const FileChooserRequest& request) {
    if (ChooserService* service = Context().Find<ChooserService>()) {
        return service->ChooseFiles(request);
    }
    return {};
}

std::optional<std::string> ChooseFolder(const FolderChooserRequest& request) {
    if (ChooserService* service = Context().Find<ChooserService>()) {
        return service->ChooseFolder(request);
    }
    return std::nullopt;
}

std::optional<ColorRef> ChooseColor(const ColorChooserRequest& request) {
    if (ChooserService* service = Context().Find<ChooserService>()) {
        return service->ChooseColor(request);
    }
    return std::nullopt;
}

namespace {

const char* KindName(ScriptedChooserService::Kind kind) {
    switch (kind) {
        case ScriptedChooserService::Kind::Folder:
            return "folder choice";
        case ScriptedChooserService::Kind::Color:
            return "colour choice";
        default:
            return "file choice";
    }
}

}  // namespace

ScriptedChooserService::ScriptedChooserService(FailureHandler onFailure)
    : onFailure_(std::move(onFailure)) {}

ScriptedChooserService::~ScriptedChooserService() {
    // Entries still queued are choices that were never made. The handler runs inside a destructor
    // here, so it must not throw: that would end the program.
    for (const Expectation& e : expected_) {
        onFailure_(std::string("expected ") + KindName(e.kind) + " was not made");
    }
}

void ScriptedChooserService::ExpectFiles(std::vector<std::string> answer) {
    expected_.push_back({Kind::Files, std::move(answer), std::nullopt, std::nullopt});
}

void ScriptedChooserService::ExpectFolder(std::optional<std::string> answer) {
    expected_.push_back({Kind::Folder, {}, std::move(answer), std::nullopt});
}

void ScriptedChooserService::ExpectColor(std::optional<ColorRef> answer) {
    expected_.push_back({Kind::Color, {}, std::nullopt, answer});
}

std::optional<ScriptedChooserService::Expectation> ScriptedChooserService::Next(Kind kind) {
    const char* what = KindName(kind);
    if (expected_.empty()) {
        onFailure_(std::string("unexpected ") + what);
        return std::nullopt;
    }
    // The entry leaves the queue before its kind is checked, so a mismatch uses it up. With a
    // folder and then a file choice expected, a file choice made first is reported and takes the
    // folder entry; a second file choice then gets its queued answer.
    Expectation next = std::move(expected_.front());
    expected_.pop_front();
    if (next.kind != kind) {
        onFailure_(std::string(what) + " made where another kind was expected");
        return std::nullopt;
    }
    return next;
}

std::vector<std::string> ScriptedChooserService::ChooseFiles(const FileChooserRequest& request) {
    fileRequests_.push_back(request);
    std::optional<Expectation> next = Next(Kind::Files);
    return next ? next->files : std::vector<std::string>();
}

std::optional<std::string> ScriptedChooserService::ChooseFolder(
    const FolderChooserRequest& request) {
    folderRequests_.push_back(request);
    std::optional<Expectation> next = Next(Kind::Folder);
    // A failed Next, already reported to the handler, and a queued cancel both give no value, so
    // the caller sees a cancelled choice either way.
    return next ? next->chosenFolder : std::nullopt;
}

std::optional<ColorRef> ScriptedChooserService::ChooseColor(const ColorChooserRequest& request) {
    colorRequests_.push_back(request);
    std::optional<Expectation> next = Next(Kind::Color);
    return next ? next->chosenColor : std::nullopt;
}

}  // namespace vq
