// Opening a project: the one path of the project panel, the open-file dispatch and batch mode.

#include <string>

#include "foundation/KvTextLimits.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCState.h"
#include "nc/reports/KvErrorFile.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "project/KvProjectServices.h"

namespace {

constexpr char kNoWork[] = "プロジェクトで使用しているワークファイルがありません。";
constexpr char kNoNc[] = "プロジェクトで使用している NC ファイルがありません。";

}  // namespace

int KvProject::OpenProject(const std::string& file) {
    const bool ownToolsBefore = toolFolderFlag != 0;
    if (!ReadFile(file)) return 0;
    if (env_.shell) {
        // A project that keeps its tools and holders beside its file is calculated with them,
        // and the one after it with the shared ones again; its programs take their tools'
        // diameters from them.
        if (toolFolderFlag != 0 || ownToolsBefore) env_.shell->ReloadToolLibrary();
        // Its programs are read with the machine it names (number units, codes to ignore, work
        // offsets), which becomes the program's one machine before they are.
        env_.shell->RefreshToolsAndMachine();
    }
    if (!workPath.empty() && !vq::FileExists(workPath)) {
        // Something that is there but no file (a folder, a named pipe) is named, and what it is.
        const vq::InputKind kind = vq::InputKindOf(workPath);
        ReportOpenProblem(kind == vq::InputKind::kMissing
                              ? std::string(kNoWork)
                              : std::string(kNoWork) + "\n" + NotReadText(workPath, kind));
    } else if (!workPath.empty()) {
        const KvWorkData::ZmapLoad load = DisplayLoad(KvWorkData::kWork);
        if (workDisplay_->LoadZMapData(workPath, load) == 0) ReportOpenProblem(kNoWork);
    }
    NCRunEnv().state.subPrograms.Clear();
    bool missing = false;
    for (int i = 0; i < processCount && i < kMaxProcesses; ++i) {
        const KvNCData& program = Process(i);
        if (program.FilePath().empty() || program.IsValid()) continue;
        if (!LoadProgram(i, false, false)) missing = true;
    }
    // A caller read before the programs it calls could not follow its calls.
    RecalcStartPositions();
    if (missing) ReportOpenProblem(kNoNc);
    return 1;
}

void KvProject::ReportOpenProblem(const std::string& text) {
    if (!vq::Context().batchMode) {
        vq::ShowMessage(text, vq::MbOk | vq::MbIconError);
        return;
    }
    // A run without a window never waits for a box: the note goes where the run's results go.
    if (KvErrorFile* report = GetErrorFile(false)) {
        std::string escaped;
        for (char c : text) escaped += c == '%' ? std::string("%%") : std::string(1, c);
        report->WriteText(escaped + "\n");
        return;
    }
    vq::ShowMessage(text, vq::MbOk);
}
