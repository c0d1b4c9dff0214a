#pragma once

// What the dialog manager's load graph and error list reach of the main object (the project's
// programs and load reports, the tool library, the recalculation of one program, the marks in
// the 3-D view), and the error list as the calculation run fills, empties and saves it. Only
// the dialog manager's own files include this.

#include <array>
#include <cstdint>
#include <string>

#include "nc/KvCalcRunServices.h"
#include "nc/KvErrorFile.h"
#include "shell/KvGLMenu.h"
#include "shell/KvGraphCalc.h"
#include "shell/KvGraphDlg.h"
#include "shell/KvNCErrorDlg.h"

class KvProject;

// The project's programs, their load reports and the recalculation of one of them.
class KvGLMenu::GraphServices : public KvGraphDlgServices, public KvGraphCalcServices {
public:
    explicit GraphServices(KvGLMenu& menu) : menu_(menu) {}

    KvNCData* Program(int slot) override;
    std::string CsvName(KvNCData& nc) override;
    double MachiningMinutes(KvNCData& nc) override;
    KvToolLibrary& Tools() override;
    KvGraphCalcServices& CalcServices() override { return *this; }
    std::string ShowPickedLine(int process, int line) override;
    void ActivatePrevious() override;
    void StoreSmoothing(double mm) override;

    bool UpdateToolByName(const KvToolRecord& tool) override;
    bool SaveToolFile() override;
    // Appends to the run's report (opened for appending when it was closed) and closes it.
    std::string OptimizeProcess(int process, KvNCData& nc) override;

private:
    KvProject& Project();

    KvGLMenu& menu_;
};

// The error list's view of the project and the 3-D window; and the list as the calculation run
// sees it: every error of the run's report is added, the run empties it first and saves it
// beside its report at the end. What else the run asks of the shell goes on to the main object's
// view side. The list is provided in the context while this lives.
class KvGLMenu::ErrorServices : public KvNCErrorDlgServices,
                                public KvNCErrorList,
                                public KvCalcRunShellServices {
public:
    ErrorServices(KvGLMenu& menu, KvCalcRunShellServices& viewRun);
    ~ErrorServices() override;
    ErrorServices(const ErrorServices&) = delete;
    ErrorServices& operator=(const ErrorServices&) = delete;

    // The panel.
    std::string ProgramFileName(int process) override;
    void ShowErrorMove(const KvNCErrorItem& item) override;
    void ActivatePrevious() override;

    // The run's report.
    void AddError(int step, int line, std::uint32_t flags, const std::array<float, 3>& start,
                  const std::array<float, 3>& end) override;

    // The run.
    void ClearErrors() override;
    void SaveErrorList(const std::string& projectPath) override;
    void OpenWorkFile(const std::string& path) override;
    void SetReportButtonColor(unsigned color1, unsigned color2) override;
    void SetToolMode(int bit, int on) override;
    void SetNcMode(int mode) override;

private:
    // The tool of the item's program at the item's end point, in the tool window's preview.
    void ShowErrorTool(const KvNCErrorItem& item);

    KvGLMenu& menu_;
    KvCalcRunShellServices& inner_;
};
