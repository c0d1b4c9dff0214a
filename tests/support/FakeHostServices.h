/*
 * Lets code that needs a project or a shell run in a test without either. Getters answer from
 * public fields that the test fills beforehand, and actions append their name to calls, some with
 * an argument after a colon, so a test can compare both what happened and in which order. The mode
 * setters, AddError and ClearErrors change fields instead and leave no entry. The two fakes share
 * no state, so the order between a project call and a shell call is not recorded.
 */
#pragma once

// Fakes of the project and shell services for tests: plain fields to set, and a record of the
// calls made. Each fake stands for the one project or shell and implements every interface the
// lower layers declare of it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/KvAtcTable.h"
#include "nc/program/KvNCProjectServices.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/run/KvCalcRunServices.h"
#include "shell/app/KvSubProDlg.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvToolShellServices.h"

namespace vqtest {

class FakeProjectServices : public KvToolProjectServices,
                            public KvNCProjectServices,
                            public KvCalcRunMessages {
public:
    std::string path, workPath, machineFileName, toolFolder, materialName;
    std::string missingWorkNote, toolFile;  // as the run reads them
    int ownToolFile = 0, radiusCentre = 0, programCount = 0, subProgramMode = 0;
    int reportErrorAnswer = 1;
    KvAtcTable atcTable;
    std::vector<std::string> calls;  // "ReportError:<text>", "WriteReport:<mode>"

    std::string GetPath() const override { return path; }
    std::string GetName() const override;
    std::string GetFolder() const override;
    std::string GetMachineFileName() const override { return machineFileName; }
    int GetOwnToolFile() const override { return ownToolFile; }
    std::string GetToolFolder() const override { return toolFolder; }
    const KvAtcTable& GetAtcTable() const override { return atcTable; }
    // The project as a calculation run reads it.
    KvCalcRunProject RunProject() const {
        // Only mode 1 counts as sub-program mode here; a value of 2 gives false. The initialisers
        // must keep the order in which KvCalcRunProject declares its fields, as C++20 requires.
        return {.workPath = workPath,
                .programCount = programCount,
                .subProgramMode = subProgramMode == 1,
                .radiusCentre = radiusCentre,
                .materialName = materialName,
                .missingWorkNote = missingWorkNote,
                .toolFile = toolFile};
    }

    // The second argument is dropped, so calls shows the text alone. Set reportErrorAnswer before
    // the code under test runs to steer what it does next.
    int ReportError(const std::string& text, unsigned) override {
        calls.push_back("ReportError:" + text);
        return reportErrorAnswer;
    }
    int WriteReport(int mode) override {
        calls.push_back("WriteReport:" + std::to_string(mode));
        return 1;
    }
    void DiscardReport() override { calls.push_back("DiscardReport"); }
};

class FakeShellServices : public KvSubProShellServices,
                          public KvCalcRunShellServices,
                          public KvToolShellServices,
                          public KvNCErrorList {
public:
    struct Error {
        int step, line;
        std::uint32_t flags;
        std::array<float, 3> start, end;
    };
    std::vector<std::string> calls;
    std::vector<Error> errors;
    int toolMode = 0, ncMode = 0;

    void RecalcStartPositions() override { calls.push_back("RecalcStartPositions"); }
    void CloseAllNC() override { calls.push_back("CloseAllNC"); }
    void FitView() override { calls.push_back("FitView"); }
    void RedrawView() override { calls.push_back("RedrawView"); }
    void OpenWorkFile(const std::string& p) override { calls.push_back("OpenWorkFile:" + p); }
    void ActivatePrevious() override { calls.push_back("ActivatePrevious"); }
    void SetReportButtonColor(unsigned, unsigned) override {
        calls.push_back("SetReportButtonColor");
    }
    // Changes the given bits and keeps the others: with toolMode 3, switching 4 on gives 7, and
    // switching 1 off then gives 6.
    void SetToolMode(int bit, int on) override {
        toolMode = on ? (toolMode | bit) : (toolMode & ~bit);
    }
    // Zero leaves the last mode standing, so ncMode cannot return to 0 through this call.
    void SetNcMode(int mode) override {
        if (mode) ncMode = mode;
    }
    void RefreshCalcDialogs(int flag) override {
        calls.push_back("RefreshCalcDialogs:" + std::to_string(flag));
    }
    void AddError(int step, int line, std::uint32_t flags, const std::array<float, 3>& start,
                  const std::array<float, 3>& end) override {
        // Filled by position, so the order must match the fields of Error; swapped step and line
        // would still compile.
        errors.push_back({step, line, flags, start, end});
    }
    void ClearErrors() override { errors.clear(); }
    void SaveErrorList(const std::string& p) override { calls.push_back("SaveErrorList:" + p); }
};

// Cuts at the last dot after the last slash: "jobs.v1/a.b.prb" gives "a.b", and a dot in the
// folder does no harm.
inline std::string FakeProjectServices::GetName() const {
    std::size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Keeps the trailing slash, so a file name can be appended directly; a path without a slash gives
// an empty folder.
inline std::string FakeProjectServices::GetFolder() const {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace vqtest
