#pragma once

// The package builder: setup started with one argument, the path of a package definition file.
// The definition (CP932 text) names the folder of the suite's files and lists them:
//
//     # comment
//     P /home/build/varnquil/bin        source folder of the F lines below it
//     D 2026 3 14                       accepted, without effect (the dialog gives the date)
//     F 1 Varnquil                      entry type and name, relative to the source folder
//     F 10 Varnquil.ini
//     F 20 Tools
//
// The builder measures every file, takes the main program's name and version (the first type-1
// entry), lets the user confirm the date in the date dialog and writes "<definition>.dat" beside
// the definition. The package is built into a temporary file that replaces the old package only
// when complete; every appended file must still have the size it was measured with.

#include <string>

#include "platform/FileIo.h"
#include "setup/KvPackageHeader.h"

// Builds the package and reports the result in a message box; the number of entries written,
// 0 when nothing was built.
int BuildPackage(const std::string& definitionPath);

// When the header's version is still 0: the file's base name (cut to 31 bytes) becomes the
// application name and its version note the version. 0 when the file carries no version.
int TakeMainProgramInfo(KvPackageHeader& header, const std::string& path);

// Appends the file's bytes for the entry; 0 when the file cannot be read or its size is no
// longer the entry's. An entry of size 0 appends nothing.
int AppendPackageFile(const KvPackageEntry& entry, const std::string& path,
                      vq::AtomicFileWriter& output);
