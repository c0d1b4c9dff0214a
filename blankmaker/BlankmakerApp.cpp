/*
 * Turns the command arguments into one of three jobs and runs it: a dialog that makes a stock, a
 * stock made from a parameter file, or a conversion of a .ruz file. ParseBlankmakerCommand picks
 * the mode and RunBlankmaker dispatches on it. Each job shows its own messages and returns its
 * status as an int.
 */
#include "blankmaker/BlankmakerApp.h"

#include "blankmaker/BlankmakerDlg.h"
#include "blankmaker/BlankmakerMessages.h"
#include "blankmaker/KvBlankParam.h"
#include "blankmaker/RuzConversion.h"
#include "foundation/KvTextLimits.h"
#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/NumberText.h"
#include "platform/Path.h"

namespace {

constexpr int kCancelled = 1;

// Also false when the text after "tol=" is no number; the argument then stays in the list as an
// ordinary one.
bool IsToleranceArgument(const std::string& arg, double& tolerance) {
    if (arg.rfind("tol=", 0) != 0 && arg.rfind("TOL=", 0) != 0) return false;
    return vq::ScanDouble(std::string_view(arg).substr(4), tolerance);
}

// The match is exact, so a mixed-case ".Ruz" is taken as a parameter file.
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
    // Saved before the stock is made, so the entered values are kept even when making it fails; a
    // cancelled dialog saves nothing.
    param.SaveIni();
    const int status = MakeStock(param);
    ShowBlankmakerMessage(status == KvBlankParam::kWritten ? CreatedText(param)
                                                           : std::string(kCannotCreateText));
    return status;
}

// A file that cannot be read leaves every value zero, which fails the pitch's check; the
// message says why instead of that check.
int RunParameterFile(const std::string& path) {
    KvBlankParam param;
    KvTextReader in;
    if (!in.Open(path)) {
        // A refused file (too large, no regular file) has been told already.
        if (!in.Refused()) {
            ShowBlankmakerMessage(std::string(kCannotCreateText) + "\n" +
                                  NotReadText(path, vq::InputKindOf(path)));
        }
        return KvBlankParam::kPitchTooSmall;
    }
    param.ReadKeys(in);
    const int status = MakeStock(param);
    // MakeStock has already told of a too small extent, so a second message is held back here.
    if (status != KvBlankParam::kWritten && status != KvBlankParam::kExtentTooSmall) {
        ShowBlankmakerMessage(FailedStockText(param, status, path));
    }
    return status;
}

int RunConversion(const BlankmakerCommand& command) {
    std::string written;
    RuzProblem problem;
    const int result =
        ConvertRuz(command.output, written, command.input, command.tolerance, &problem);
    // Success shows no message here; the caller sees it only in the result.
    if (result != kRuzConverted) {
        ShowBlankmakerMessage(RuzErrorText(result, written) + "\n" +
                              RuzProblemText(problem, command.input));
    }
    return result;
}

}  // namespace

BlankmakerCommand ParseBlankmakerCommand(std::span<const std::string> args) {
    BlankmakerCommand command;
    // The tolerance is looked for only in the last place and removed before the rest is read:
    // "a.ruz out tol=0.01" leaves input "a.ruz" and output "out".
    if (!args.empty() && IsToleranceArgument(args.back(), command.tolerance)) {
        args = args.first(args.size() - 1);
    }
    if (args.empty()) return command;
    command.input = args[0];
    if (IsRuzFile(args[0])) {
        command.mode = BlankmakerCommand::Mode::kRuz;
        // Without a second argument the output keeps its default value.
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
