/*
 * Loads and saves the machine file by handing each block to the settings object that understands
 * it, and keeps the machine name from which the file's path is built. The pocket count links two
 * of these objects: it has to be applied after the general settings are known and before the tool
 * changer's block is read or written.
 */
#include "foundation/KvMachineSettings.h"

#include "foundation/KvMsgText.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"
#include "platform/Path.h"

KvMachineSettings::KvMachineSettings() {
    atc.SetCount(kDefaultPockets);
}

int KvMachineSettings::LoadNamedMachine(const std::string& toolFolder,
                                        std::string_view machineFile) {
    const std::string path = MakeFilePath(toolFolder, machineFile);
    const int loaded = LoadFile(path);
    if (!loaded) vq::ShowMessage(FormatMsg(MsgOf("PARAM-MSG", "NO-MCN-FILE"), {path}));
    SetMachineName(machineFile);
    return loaded;
}

std::string KvMachineSettings::MakeFilePath(const std::string& toolFolder,
                                            std::string_view pathOrName) {
    // Any folder and extension of the input are dropped: "old/MILL.txt" and "MILL" both give
    // MILL.mcn in the tool folder.
    return vq::AppendPath(toolFolder, vq::SplitPath(pathOrName).name + kExtension);
}

void KvMachineSettings::SetMachineName(std::string_view path) {
    machineName_ = vq::SplitPath(path).name;
}

int KvMachineSettings::LoadFile(const std::string& path) {
    return ReadGuarded(path, [&] {
        KvTextReader in;
        if (!in.Open(path)) return 0;
        std::string line;
        bool blocks = false;
        while (in.Next(line, true)) {
            if (IsSegmentStart(line, "GENERAL")) {
                general.ReadSegment(in);
                ApplyPocketCount();
            } else if (IsSegmentStart(line, "ATC")) {
                atc.ReadSegment(in);
            } else if (IsSegmentStart(line, "WORK") || IsSegmentStart(line, "HEAD")) {
                // One reader serves both blocks, as it accepts the keys of either.
                work.ReadSegment(in);
            } else {
                continue;
            }
            blocks = true;
        }
        return blocks ? 1 : 0;
    });
}

int KvMachineSettings::ReloadFile(const std::string& toolFolder) {
    // The name may hold dots of its own: only the added extension may be split off again.
    return LoadFile(MakeFilePath(toolFolder, machineName_ + kExtension));
}

int KvMachineSettings::SaveFile(const std::string& path) {
    if (!general.Validate()) return 0;
    // Comes after the check, so a refused save keeps the pocket table, and before writing: with
    // ATC-NUM 30 and 50 pockets, the ATC block is written from a table set to 30.
    ApplyPocketCount();

    KvTextFile out(path, KvTextFile::kCreate);
    out.WriteHeader(kTitle);
    general.WriteSegment(out);
    atc.WriteSegment(out);
    work.WriteSegment(out);
    if (!out.Close()) {
        vq::ShowMessage(FormatMsg(MsgOf("PARAM-MSG", "SAVE-MCN-FILE"), {path}));
        return 0;
    }
    general.ApplySubprogramList();
    return 1;
}

// With ANGLE-YP 90, turning by 30 gives 120 counter-clockwise and 60 clockwise. The result is not
// wrapped: 350 + 30 gives 380.
double KvMachineSettings::GetHeadAngle(double angle) const {
    return work.angleDir != 0 ? work.angleYp + angle : work.angleYp - angle;
}

void KvMachineSettings::ApplyPocketCount() {
    if (general.atcNum > 0 && general.atcNum != atc.GetCount()) atc.SetCount(general.atcNum);
}
