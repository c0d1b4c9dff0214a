/*
 * Plays the user for modal dialogs by running queued scripts in order. ExpectModal fills the
 * queue, RunModal takes one entry from its front for each dialog, and the destructor reports what
 * remains. The failure handler is thus called during destruction too, and whatever it refers to
 * must outlive the host.
 */
#include "platform/ScriptedWindowHost.h"

#include <algorithm>

#include "platform/Dialog.h"

namespace vq {
namespace {

std::string Describe(const Dialog& dialog) {
    return "modal dialog " + std::to_string(dialog.TemplateId()) + " \"" + dialog.Title() + "\"";
}

}  // namespace

ScriptedWindowHost::ScriptedWindowHost(FailureHandler onFailure)
    : onFailure_(std::move(onFailure)) {}

ScriptedWindowHost::~ScriptedWindowHost() {
    for (const Expectation& e : expected_) {
        onFailure_("expected modal dialog " + std::to_string(e.templateId) + " was not run");
    }
}

void ScriptedWindowHost::ExpectModal(int templateId, Script script) {
    expected_.push_back({templateId, std::move(script)});
}

void ScriptedWindowHost::WindowCreated(Window& window) {
    windows_.push_back(&window);
}

void ScriptedWindowHost::WindowDestroyed(Window& window) {
    std::erase(windows_, &window);
    // Otherwise ActiveWindow would hand out a pointer to a destroyed window.
    if (active_ == &window) active_ = nullptr;
}

void ScriptedWindowHost::RunModal(Dialog& dialog) {
    modalsRun_.push_back(dialog.TemplateId());
    if (expected_.empty()) {
        onFailure_("unexpected " + Describe(dialog));
        return;
    }
    // Taken off the queue before the script runs, so a dialog opened by that script meets the next
    // expectation. A mismatch uses up its entry as well and is not reported again at destruction.
    Expectation next = std::move(expected_.front());
    expected_.pop_front();
    if (next.templateId != dialog.TemplateId()) {
        onFailure_(Describe(dialog) + " run where dialog " + std::to_string(next.templateId) +
                   " was expected");
        return;
    }
    DialogDriver ui(dialog);
    next.script(ui);
    if (!dialog.HasEnded()) onFailure_(Describe(dialog) + " was left open by its script");
}

}  // namespace vq
