#pragma once

// Sheetreader's layout choice: the parameter file's three layouts and their labels, and the
// dialog that lets the user pick one when the file labels at least the first two.

#include <optional>
#include <string>

#include "platform/Dialog.h"
#include "sheet/KvSheetLayout.h"

class SheetreaderDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 102;

    enum ControlId {
        kLayout1 = 1008,  // radio group: layouts 1, 2 and 3
        kLayout2 = 1009,
        kLayout3 = 1010,
        kFileName = 1011,
    };

    // Reads the parameter file when prmPath is not empty; bookName is shown in the dialog.
    SheetreaderDlg(const std::string& prmPath, const std::string& bookName,
                   vq::Window* owner = nullptr);

    // The mask, or -1 (nothing changed) when the file cannot be opened.
    int ReadParamFile(const std::string& path) { return params_.ReadFile(path); }

    const KvSheetParams& Params() const { return params_; }
    int Chosen() const { return chosen_; }
    const std::string& FileName() const { return fileName_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    KvSheetParams params_;
    int chosen_ = 0;
    std::string fileName_;
};

// The layout Sheetreader reads with: with the first two layouts labelled, the one the user
// picks (nullopt when the choice is cancelled, the defaults when the dialog ends otherwise);
// else layout 2 when only SELECT2 was given, layout 1 in every other case.
std::optional<KvSheetLayout> ChooseSheetLayout(const std::string& prmPath,
                                               const std::string& bookName);
