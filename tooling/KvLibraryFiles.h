#pragma once

// Where the tool file (.tld) and the holder file (.hld) live, and the backup kept beside them.
//
// A project that keeps its own tools (project key TOOL-FOLDER non-zero) has them beside the
// project file, named after it ("work/p1.prj" -> "work/p1.tld"). Otherwise the shared files
// "Varnquil.tld" and "Varnquil.hld" lie in the project's tool folder (WIZ-TOOL-FOLDER) when it
// names one, else in the settings' TOOL-FOLDER. A library is saved back to the file it was read
// from, so one project's tools never replace the shared library and a file that could not be
// read never receives the library that stayed in memory.
//
// Saving keeps a backup "<name>Max<ext>" beside the file: the largest file that was ever
// replaced there ("VarnquilMax.tld").

#include <string>
#include <string_view>

// The current project, as far as the tool and holder libraries and the ATC registration read
// it. The project layer implements it.
class KvToolProjectServices {
public:
    virtual ~KvToolProjectServices() = default;

    // The project file's path; empty when the project has not been saved or opened.
    virtual std::string GetPath() const = 0;
    // Base name of the project file, without folder and extension.
    virtual std::string GetName() const = 0;
    // Folder of the project file, ending with its separator.
    virtual std::string GetFolder() const = 0;
    // Non-zero: the project keeps its own tool and holder files beside the project file.
    virtual int GetOwnToolFile() const = 0;
    // The project's tool folder (may be empty).
    virtual std::string GetToolFolder() const = 0;
    // The project's machine file name, such as "abc.mcn" (empty when it names none).
    virtual std::string GetMachineFileName() const = 0;
};

// Where the library files live: the current project, and the settings' TOOL-FOLDER for when
// the project names no tool folder of its own.
struct KvLibraryPlace {
    const KvToolProjectServices* project = nullptr;  // none when no project is open
    std::string toolFolder;
};

// The file the current project's library belongs to; the extension with its dot.
std::string LibraryFilePath(const KvLibraryPlace& place, std::string_view extension);
// The shared file: "Varnquil<ext>" in the project's tool folder or the settings' TOOL-FOLDER.
std::string SharedLibraryPath(const KvLibraryPlace& place, std::string_view extension);
// "<folder>/<name>Max<ext>" for "<folder>/<name><ext>".
std::string BackupPathOf(const std::string& path);
// Before the file is replaced: when it exists and is larger than the backup (or there is no
// backup), it is copied over the backup. False when that copy failed (the backup is then as
// it was).
bool KeepLargestBackup(const std::string& path);
