#include "platform/Choosers.h"

#include "platform/AppContext.h"
#include "platform/FileChooserDialog.h"
#include "platform/FolderChooserDialog.h"

namespace vq {

std::vector<std::string> ChooseFiles(const FileChooserRequest& request) {
    if (ChooserService* service = Context().Find<ChooserService>()) {
        return service->ChooseFiles(request);
    }
    FileChooserDialog dialog(request);
    return dialog.DoModal() == IdOk ? dialog.Chosen() : std::vector<std::string>();
}

std::optional<std::string> ChooseFolder(const FolderChooserRequest& request) {
    if (ChooserService* service = Context().Find<ChooserService>()) {
        return service->ChooseFolder(request);
    }
    FolderChooserDialog dialog(request);
    if (dialog.DoModal() != IdOk) return std::nullopt;
    return dialog.Chosen();
}

ScriptedChooserService::ScriptedChooserService(FailureHandler onFailure)
    : onFailure_(std::move(onFailure)) {}

ScriptedChooserService::~ScriptedChooserService() {
    for (const Expectation& e : expected_) {
        onFailure_(e.folder ? "expected folder choice was not made"
                            : "expected file choice was not made");
    }
}

void ScriptedChooserService::ExpectFiles(std::vector<std::string> answer) {
    expected_.push_back({false, std::move(answer), std::nullopt});
}

void ScriptedChooserService::ExpectFolder(std::optional<std::string> answer) {
    expected_.push_back({true, {}, std::move(answer)});
}

std::optional<ScriptedChooserService::Expectation> ScriptedChooserService::Next(bool folder) {
    const char* what = folder ? "folder choice" : "file choice";
    if (expected_.empty()) {
        onFailure_(std::string("unexpected ") + what);
        return std::nullopt;
    }
    Expectation next = std::move(expected_.front());
    expected_.pop_front();
    if (next.folder != folder) {
        onFailure_(std::string(what) + " made where another kind was expected");
        return std::nullopt;
    }
    return next;
}

std::vector<std::string> ScriptedChooserService::ChooseFiles(const FileChooserRequest& request) {
    fileRequests_.push_back(request);
    std::optional<Expectation> next = Next(false);
    return next ? next->files : std::vector<std::string>();
}

std::optional<std::string> ScriptedChooserService::ChooseFolder(
    const FolderChooserRequest& request) {
    folderRequests_.push_back(request);
    std::optional<Expectation> next = Next(true);
    return next ? next->chosenFolder : std::nullopt;
}

}  // namespace vq
