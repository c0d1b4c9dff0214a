#pragma once

// The main object as the calculation panel calls it: the open-file dispatch, NC loading, the
// view, the work map and its display, the programs that show the report, and the calculation
// run over the current project with the panel as its front end. Viewers are
// started without waiting for them; one still open when this object ends is closed with it.

#include <memory>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "shell/panels/KvCalcDlgServices.h"

class VarnquilGL;

class VarnquilCalcShell : public KvCalcDlgShell, public KvCalcRunStarter {
public:
    explicit VarnquilCalcShell(VarnquilGL& main) : main_(main) {}

    int OpenFile(const std::string& path) override;
    // The merged program of the sub-program merge: one program, not split, the settings'
    // default block.
    int LoadNCFile(const std::string& path) override;
    void RedrawView() override;
    KvZmap2& WorkMap() override;
    void RebuildWorkDisplay() override;
    bool StartViewer(const std::vector<std::string>& argv) override;
    // Through xdg-open, found on PATH.
    KvDocumentStart OpenDocument(const std::string& path) override;
    // The project's calculation with the main object's settings, machine, libraries and work.
    KvCalcRunResult StartRun(const KvCalcRunParts& parts) override;

private:
    VarnquilGL& main_;
    std::vector<std::unique_ptr<vq::ChildProcess>> viewers_;
};
