#pragma once

// The product shape chosen as a RUZ grid file is converted into a Z-map beside it, which is
// then loaded in its place. An existing Z-map of that name is never replaced unasked: the user
// decides, and a run without a window keeps the existing file and says so.
//
//     const std::string shape = PrepareProductShape(chosenPath);  // the path to load

#include <string>

enum class KvRuzConversion {
    kConverted,     // the Z-map was written from the grid
    kKeptExisting,  // a Z-map of that name was there and stays as it was
    kFailed,        // the grid could not be read or the Z-map not written; no file made
};

// Reads the grid file into a fresh Z-map and saves it to the target, asking first when the
// target exists (batch mode: keeps it and reports).
KvRuzConversion ConvertRuzToZmp(const std::string& source, const std::string& target);

// The file to load for a chosen product shape: for a ".ruz" or ".RUZ" file the Z-map of the
// same folder and base name once it was converted (or kept), else the chosen path itself.
std::string PrepareProductShape(const std::string& chosen);
