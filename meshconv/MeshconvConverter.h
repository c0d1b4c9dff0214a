#pragma once

// Reads an IGES or STEP model with Open CASCADE, meshes every face of it (the faces of its
// solids and any loose surfaces) within the surface and curve deviations of the options, and
// writes the triangles as a binary STL, whole or not at all. Every failure of Open CASCADE,
// memory that runs out and a fault inside its readers or mesher included, ends in an exit code
// and a message, and so does a conversion past its time limit or memory ceiling; a model file
// past kMaxModelBytes or cut short (not whole to its last record) is refused before it is read,
// and a model lying so far from the origin that the 32-bit numbers of STL cannot hold it within
// the deviations is refused before it is meshed.

#include <cstdint>
#include <string>

#include "meshconv/MeshconvOptions.h"

enum class MeshconvFormat {
    kIges,
    kStep,
    kRefused,  // Parasolid and ACIS: formats this converter does not read
    kUnknown,
};

// By the extension (any case); a file with another extension is looked at: a STEP file starts
// with "ISO-10303-21", an IGES file has the section letter S or G in column 73 of its first line.
MeshconvFormat DetectMeshconvFormat(const std::string& path);

// Exit codes of the program.
inline constexpr int kMeshconvDone = 0;
inline constexpr int kMeshconvBadArguments = 1;
inline constexpr int kMeshconvRefusedFormat = 2;
inline constexpr int kMeshconvUnreadable = 3;
inline constexpr int kMeshconvNothingToMesh = 4;
inline constexpr int kMeshconvCannotWrite = 5;
inline constexpr int kMeshconvTooLarge = 6;
inline constexpr int kMeshconvOutOfMemory = 7;
inline constexpr int kMeshconvTooFar = 8;
// Faces the mesher gave up on (memory ran short, or the faces are broken): no STL with holes.
inline constexpr int kMeshconvFacesUnmeshed = 9;
// The conversion passed its time limit or its memory ceiling (MeshconvLimits).
inline constexpr int kMeshconvTimeLimit = 10;
inline constexpr int kMeshconvMemoryLimit = 11;

// Models of machined parts are a few megabytes, large assemblies some tens; reading one takes
// Open CASCADE some twenty times its size in memory.
inline constexpr std::uint64_t kMaxModelBytes = std::uint64_t{64} << 20;

// What a Parasolid or ACIS model is told.
extern const char* const kMeshconvRefusedText;

struct MeshconvOutcome {
    int exitCode = kMeshconvDone;
    std::string message;  // what happened, one line for the log and the terminal
    long long triangles = 0;
};

class MeshconvLimits;

// Has a fault inside Open CASCADE (a read through a null pointer, a bus error) end the reading or
// meshing it happened in as a failure the conversion reports, instead of ending the process by
// the signal. Called once at the program's start, before any conversion; hangup, interrupt and
// quit keep ending the program as before.
void CatchOpenCascadeFaults();

// Converts the model within the limits: a limit passed stops it with that limit's outcome. The
// STL is replaced only when the whole mesh was written.
MeshconvOutcome ConvertModelToStl(const MeshconvOptions& options, MeshconvLimits& limits);
