#include "blankmaker/BlankmakerApp.h"

#include "blankmaker/BlankmakerDlg.h"
#include "blankmaker/BlankmakerMessages.h"
#include "blankmaker/KvBlankParam.h"
#include "platform/MessageService.h"
#include "platform/NumberText.h"
#include "platform/Path.h"

namespace {

constexpr int kCancelled = 1;

bool IsToleranceArgument(const std::string& arg, double& tolerance) {
    if (arg.rfind("tol=", 0) != 0 && arg.rfind("TOL=", 0) != 0) return false;
    return vq::ScanDouble(std::string_view(arg).substr(4), tolerance);
}

bool IsRuzFile(const std::string& path) {
    const std::string ext = vq::SplitPath(path).ext;
    return ext == ".ruz" || ext == ".RUZ";
}

// The size message is the one the stock itself gives; the others are the caller's.
int MakeStock(const KvBlankParam& param) {
    const int status = param.CreateZmap();
    if (status == KvBlankParam::kExtentTooSmall) {
        ShowBlankmakerMessage(kSizeWrongText, vq::MbIconWarning);
    }
    return status;
}

int RunInteractive(const std::string& programPath) {
    KvBlankParam param;
    param.LoadIni(programPath);
    BlankmakerDlg dialog(param);
    if (dialog.DoModal() != vq::IdOk) return kCancelled;
    param.SaveIni();
    const int status = MakeStock(param);
    ShowBlankmakerMessage(status == KvBlankParam::kWritten ? CreatedText(param)
                                                           : std::string(kCannotCreateText));
    return status;
}

int RunParameterFile(const std::string& path) {
    KvBlankParam param;
    param.LoadFile(path);
    return MakeStock(param);
}

int RunConversion(const BlankmakerCommand& command) {
    std::string written;
    const int result = ConvertRuz(command.output, written, command.input, command.tolerance);
    if (result != kRuzConverted) ShowBlankmakerMessage(RuzErrorText(result, written));
    return result;
}

}  // namespace

BlankmakerCommand ParseBlankmakerCommand(std::span<const std::string> args) {
    BlankmakerCommand command;
    if (!args.empty() && IsToleranceArgument(args.back(), command.tolerance)) {
        args = args.first(args.size() - 1);
    }
    if (args.empty()) return command;
    command.input = args[0];
    if (IsRuzFile(args[0])) {
        command.mode = BlankmakerCommand::Mode::kRuz;
        if (args.size() > 1) command.output = args[1];
    } else {
        command.mode = BlankmakerCommand::Mode::kParameterFile;
    }
    return command;
}

int RunBlankmaker(const BlankmakerCommand& command, const std::string& programPath) {
    switch (command.mode) {
        case BlankmakerCommand::Mode::kParameterFile:
            return RunParameterFile(command.input);
        case BlankmakerCommand::Mode::kRuz:
            return RunConversion(command);
        default:
            return RunInteractive(programPath);
    }
}
