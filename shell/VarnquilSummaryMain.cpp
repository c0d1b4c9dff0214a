// Prints the summary of the last calculation run of a project: per step the program, its tool,
// the moves, the volume removed, the machining time before and after optimisation and the
// blocks with errors, then where the outputs lie. The project is opened as the main program
// opens it (same data folder and registry store), so the files are found by its own rules.
//
//     VarnquilSummary <project.prb|project.prj>
//
// Exit code 0 when the summary was printed, 1 when the project or its report cannot be read.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "nc/KvNCOutput.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "shell/VarnquilGL.h"
#include "shell/VarnquilRunSummary.h"

namespace {

// The load report of a step: beside the project when the settings keep reports per project,
// else by the machine's naming; the first that exists.
std::string LoadReportOf(VarnquilGL& main, const KvNCData& program) {
    KvOutputNaming naming;
    naming.machine = &main.Machine().general;
    naming.projectPath = main.Project().GetPath();
    naming.projectFolder = main.Project().GetFolder();
    std::string fallback;
    for (int mode : {main.Settings().projectFolder, 0}) {
        naming.projectFolderMode = mode;
        const std::string path = program.MakeOutputName(kOutputCsv, naming, nullptr);
        if (vq::FileExists(path)) return path;
        if (fallback.empty()) fallback = path;
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: VarnquilSummary <project.prb|project.prj>\n");
        return 1;
    }
    vq::AppContext context;
    vq::ScopedContext installed(context);
    VarnquilEnv env;
    env.exitProgram = [](int code) { std::exit(code); };
    env.programFolder = vq::FolderOf(vq::RunningProgramPath());
    // Batch: whatever the project's reading has to say goes to standard error.
    VarnquilGL main(context, env, true);
    const std::string project = argv[1];
    if (!vq::FileExists(project) ||
        main.OpenFile(project, false, VarnquilGL::kSilentCheck, false) != VarnquilGL::kOpenDone) {
        std::fprintf(stderr, "VarnquilSummary: the project cannot be opened: %s\n",
                     project.c_str());
        return 1;
    }

    KvProject& p = main.Project();
    VarnquilRunFiles files;
    files.project = p.GetPath();
    files.report = p.GetReportPath();
    files.errorReport = p.GetErrorFilePath();
    files.work = p.workPath;
    // The report's rows are the project's programs in slot order, which the project keeps
    // without gaps.
    for (int i = 0; i < p.processCount; ++i) {
        files.loadReports.push_back(LoadReportOf(main, p.Process(i)));
    }
    std::string error;
    const auto summary = ReadRunSummary(files, error);
    if (!summary) {
        std::fprintf(stderr, "VarnquilSummary: %s\n", error.c_str());
        return 1;
    }
    std::fputs(FormatRunSummary(*summary).c_str(), stdout);
    return 0;
}
