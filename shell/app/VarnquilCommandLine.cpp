#include "shell/app/VarnquilCommandLine.h"

#include <algorithm>
#include <cctype>

#include "foundation/KvParam.h"
#include "platform/Path.h"

namespace {

constexpr const char* kCheckArgument = "/CHECK";
constexpr const char* kFileTitleArgument = "/FILE";

}  // namespace

VarnquilCommand ParseVarnquilCommand(const std::vector<std::string>& args) {
    VarnquilCommand command;
    // The count includes the program's path, so 2 means one argument.
    std::size_t count = args.size();
    if (count >= 2 && args[1] == kCheckArgument) {
        command.checkMode = true;
        count = 1;
    }
    if (count >= 2) {
        // Case matters: a mixed-case ".Prb" is opened as an ordinary project.
        const std::string ext = vq::SplitPath(args[1]).ext;
        command.batchRequested = ext == ".prb" || ext == ".PRB";
    }
    if (args.size() >= 2) command.title = args[1];

    std::size_t glutCount = count;
    if (count >= 2 && args[count - 1] == kFileTitleArgument) {
        command.fileTitle = true;
        command.title.reset();
        --glutCount;
        --count;
    }
    if (count >= 2) command.file = args[1];
    if (!args.empty()) {
        command.glutArguments.assign(args.begin(),
                                     args.begin() + static_cast<std::ptrdiff_t>(glutCount));
    }
    return command;
}

bool SheetRunsWithoutWindow(const VarnquilCommand& command) {
    if (!command.file || command.checkMode) return false;
    std::string ext = vq::SplitPath(*command.file).ext;
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext != ".CSV" && ext != ".SCHD" && ext != ".XLS" && ext != ".XLSX") return false;
    // Read quietly: the main object reads the file again and tells what is wrong with it.
    KvParam settings{KvParam::DefaultsOnly{}};
    if (!settings.LoadFile(KvParam::DefaultPath(), false)) return false;
    return settings.csvAutoCalc == 1 && settings.csvWindow == 0;
}
