#pragma once

// The tool picker ("工具選択"): the tool list page and the chuck-holder page on read-only copies
// of the libraries, on two tabs. The calculation dialog creates it once and keeps it; the ATC
// pages run it to name the tool of a pocket, which is the tool the tool page shows after OK (the
// row selected last). In the main program its copies are taken from the libraries the program
// holds (the ones the tool window edits and the calculation uses) at every ReloadData, so it
// offers the tools the user sees there, saved or not. Without them its copies come from the
// tool and holder files and are only as fresh as the last ReloadData: the calculation dialogs'
// refresh marks them changed, and the next use with the only-if-changed flag reads the files.

#include <optional>
#include <string>

#include "foundation/KvMachineATC.h"
#include "platform/Dialog.h"
#include "tooling/KvHolderSetDlg.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvToolSetDlg.h"

class KvParam;

class KvToolDlg2 : public vq::Dialog, public KvToolPicker {
public:
    static constexpr int kTemplateId = 186;
    enum ControlId { kTabs = 1324 };
    enum Tab { kToolTab = 0, kHolderTab = 1 };

    // Reads the tool and holder files of the place (the current project, the settings'
    // TOOL-FOLDER).
    KvToolDlg2(KvParam& settings, const KvToolWindowEnv& env, KvLibraryPlace place,
               vq::Window* parent = nullptr);

    // The libraries the copies are taken from from now on; none: the files.
    void CopyFrom(const KvToolLibrary* tools, const KvHolderLibrary* holders);
    // Copies the libraries again, or reads both files again (with onlyIfChanged 1 only when the
    // libraries were marked changed since the last reload). Returns 1.
    int ReloadData(int onlyIfChanged);
    // The libraries may have changed (a tool was added, the folders or the project moved).
    void MarkChanged() { changed_ = 1; }
    void SetPlace(KvLibraryPlace place) { place_ = std::move(place); }
    int IsChanged() const { return changed_; }
    int IsInitialised() const { return initialised_; }

    KvToolSetDlg& ToolPage() { return toolPage_; }
    KvHolderSetDlg& HolderPage() { return holderPage_; }
    const KvToolLibrary& Tools() const { return toolPage_.Library(); }
    const KvHolderLibrary& Holders() const { return holderPage_.Library(); }

    // Reloads when changed, runs the picker modally and gives the picked tool's name after OK.
    std::optional<std::string> PickTool() override;

protected:
    void OnInitDialog() override;

private:
    void OnTabChange();

    KvLibraryPlace place_;
    const KvToolLibrary* sourceTools_ = nullptr;
    const KvHolderLibrary* sourceHolders_ = nullptr;
    KvHolderSetDlg holderPage_;
    KvToolSetDlg toolPage_;
    // The tool picked last, shown again when the picker opens.
    std::string picked_;
    unsigned char initialised_ = 0;
    unsigned char changed_ = 0;
};
