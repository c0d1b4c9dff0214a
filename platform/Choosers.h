#pragma once

// Choosing files and folders. Callers ask through ChooseFiles and ChooseFolder, which the
// application context's chooser service answers: the GUI host's framework dialogs
// (FrameworkChoosers), the scripted one in tests. Without one (batch mode, no window) every choice
// ends as cancelled.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DrawSurface.h"

namespace vq {

enum class FileChooserMode { Open, OpenMultiple, Save };

struct FileChooserRequest {
    FileChooserMode mode = FileChooserMode::Open;
    // "Description|*.a;*.b|...|" (see FileFilter.h); empty: every file.
    std::string filter{};
    // Where the chooser starts; empty or missing: the current folder.
    std::string initialFolder{};
    // The name proposed in the name field.
    std::string fileName{};
    // Saving: added (after a dot) to a name typed without extension; empty: nothing added.
    std::string defaultExtension{};
    // Saving: ask before a file is replaced.
    bool confirmOverwrite = true;
    // Empty: the standard title of the mode.
    std::string title{};
};

struct FolderChooserRequest {
    std::string title{};  // shown above the folders
    std::string initialFolder{};
    // The chooser stays inside this folder; empty: anywhere.
    std::string rootFolder{};
};

struct ColorChooserRequest {
    ColorRef initial = 0;  // the colour the chooser starts on
    std::string title{};   // empty: the standard title
};

class ChooserService {
public:
    virtual ~ChooserService() = default;
    // The chosen paths, in the order chosen; empty when cancelled.
    virtual std::vector<std::string> ChooseFiles(const FileChooserRequest& request) = 0;
    virtual std::optional<std::string> ChooseFolder(const FolderChooserRequest& request) = 0;
    // The chosen colour; none when cancelled.
    virtual std::optional<ColorRef> ChooseColor(const ColorChooserRequest& request) = 0;
};

std::vector<std::string> ChooseFiles(const FileChooserRequest& request);
std::optional<std::string> ChooseFolder(const FolderChooserRequest& request);
std::optional<ColorRef> ChooseColor(const ColorChooserRequest& request);

// Tests: each choice must be expected, in order, and gets the queued answer. Unexpected choices
// and expectations left unused at destruction are reported to the failure handler.
class ScriptedChooserService : public ChooserService {
public:
    using FailureHandler = std::function<void(const std::string& problem)>;
    enum class Kind { Files, Folder, Color };
    explicit ScriptedChooserService(FailureHandler onFailure);
    ~ScriptedChooserService() override;

    // Empty: the user cancels.
    void ExpectFiles(std::vector<std::string> answer);
    void ExpectFolder(std::optional<std::string> answer);
    // None: the user cancels.
    void ExpectColor(std::optional<ColorRef> answer);

    std::vector<std::string> ChooseFiles(const FileChooserRequest& request) override;
    std::optional<std::string> ChooseFolder(const FolderChooserRequest& request) override;
    std::optional<ColorRef> ChooseColor(const ColorChooserRequest& request) override;

    // Every request made so far, in order.
    const std::vector<FileChooserRequest>& FileRequests() const { return fileRequests_; }
    const std::vector<FolderChooserRequest>& FolderRequests() const { return folderRequests_; }
    const std::vector<ColorChooserRequest>& ColorRequests() const { return colorRequests_; }

private:
    struct Expectation {
        Kind kind;
        std::vector<std::string> files;
        std::optional<std::string> chosenFolder;
        std::optional<ColorRef> chosenColor;
    };
    std::optional<Expectation> Next(Kind kind);

    FailureHandler onFailure_;
    std::deque<Expectation> expected_;
    std::vector<FileChooserRequest> fileRequests_;
    std::vector<FolderChooserRequest> folderRequests_;
    std::vector<ColorChooserRequest> colorRequests_;
};

}  // namespace vq
