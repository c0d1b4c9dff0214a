#pragma once

// The error panel ("エラー表示"): steps through the errors of the last calculation, naming the
// NC file, the process, the block and the cause of the one on show and marking its move.

#include <string>

#include "foundation/KvDialogBase.h"
#include "nc/reports/KvNCErrorItems.h"

class KvHolderPartNames;

// What the panel reaches outside itself; the shell implements it, tests hand in fakes.
class KvNCErrorDlgServices {
public:
    virtual ~KvNCErrorDlgServices() = default;
    // The file name and extension of the program in the project slot; empty when the slot
    // holds none.
    virtual std::string ProgramFileName(int process) = 0;
    // Shows the tool at the item's end point and marks its move in the 3-D view.
    virtual void ShowErrorMove(const KvNCErrorItem& item) = 0;
    // "閉じる": the previously active panel becomes the active one again.
    virtual void ActivatePrevious() = 0;
};

class KvNCErrorDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 258;
    enum ControlId {
        kNumber = 2322,
        kCount = 2327,
        kProcess = 2380,
        kBlock = 2383,
        kCause = 2386,
        kFile = 2389,
        kPrevious = 2373,
        kNext = 2368,
    };

    // The holder part names word the interference of the parts (none: the part bits add
    // nothing).
    KvNCErrorDlg(KvNCErrorDlgServices& services, const KvHolderPartNames* partNames,
                 vq::Window* parent = nullptr);

    KvNCErrorItems& Errors() { return errors_; }

    void ClearErrors();
    int AddError(const KvNCErrorItem& item);
    int SaveErrorList(const std::string& reportName) const {
        return errors_.SaveErrorList(reportName);
    }
    int LoadErrorList(const std::string& reportName);
    // Shows error n (1-based, kept within the list); 0 when the list is empty.
    int ShowError(int n);

protected:
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void Refresh();
    // The panel as at start: no error on show, so no step, block, program or cause of one.
    void ForgetShownError();

    KvNCErrorDlgServices& services_;
    const KvHolderPartNames* partNames_;
    KvNCErrorItems errors_;
    int number_ = 1;
    int count_ = 0;
    // The step and block of the error on show (1-based); empty with none on show.
    std::string process_;
    std::string block_;
    std::string cause_;
    std::string file_;
};
