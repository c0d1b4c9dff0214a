#pragma once

// The current machine: its general settings, tool changer, work offsets and angle head, and the
// machine file (.mcn) they are stored in. One object exists for the whole run: the main object
// owns it, the machine panel edits it in place, and the NC core (interpreter, loaders, writers,
// simulation) and the tool pages are handed it and read it without any window, so an edit takes
// effect everywhere at once.
//
// The machine file lies in the tool folder (the settings' TOOL-FOLDER, passed in) and is named
// after the machine, the base name of the settings key MACHINE-FILE. It is a key-value text with
// the title "Machine File" and four blocks: SEGMENT GENERAL, SEGMENT ATC, SEGMENT WORK, SEGMENT
// HEAD.

#include <string>
#include <string_view>

#include "foundation/KvAtcTable.h"
#include "foundation/KvMachineGeneral.h"
#include "foundation/KvMachineWork.h"

class KvMachineSettings {
public:
    static constexpr const char* kTitle = "Machine File";
    static constexpr const char* kExtension = ".mcn";
    // The pockets of the tool changer before a machine file sets ATC-NUM.
    static constexpr int kDefaultPockets = 50;

    // Every default, kDefaultPockets pockets and no machine name.
    KvMachineSettings();

    // Reads the machine named by the path (MACHINE-FILE at start-up) over these settings: its
    // file in the tool folder, and when it cannot be read a message says so and the settings
    // stay. The base name of the path becomes the machine name either way. 1 when it was read.
    int LoadNamedMachine(const std::string& toolFolder, std::string_view machineFile);

    // The machine file of a path or machine name: its base name in the tool folder, ".mcn".
    static std::string MakeFilePath(const std::string& toolFolder, std::string_view pathOrName);
    // Keeps the base name of the path as the machine name.
    void SetMachineName(std::string_view path);
    const std::string& GetMachineName() const { return machineName_; }

    // Reads a machine file over the settings; 0 (nothing changes) when it cannot be opened or
    // holds none of the machine's blocks (another kind of file), else 1. A GENERAL block sets the
    // pocket count to ATC-NUM when that is above 0, so the ATC block that follows it fills the
    // right number of pockets.
    int LoadFile(const std::string& path);
    // LoadFile of the current machine's file in the tool folder; 0 when it cannot be opened.
    int ReloadFile(const std::string& toolFolder);
    // Checks the output naming (KvMachineGeneral::Validate), sets the pocket count to ATC-NUM
    // when that is above 0, writes the file and hands SUBPRO-LIST to the sub-program registry.
    // 1 on success; 0 when refused (nothing written) or when the file cannot be written (a
    // message says so; an old file stays as it was).
    int SaveFile(const std::string& path);
    // The angle head turned by the angle: ANGLE-YP + angle counter-clockwise (ANGLE-DIR not 0),
    // ANGLE-YP - angle clockwise.
    double GetHeadAngle(double angle) const;

    KvMachineGeneral general;
    KvAtcTable atc;
    KvMachineWork work;

private:
    // The pocket count follows ATC-NUM; 0 (or less) keeps it.
    void ApplyPocketCount();

    std::string machineName_;
};
