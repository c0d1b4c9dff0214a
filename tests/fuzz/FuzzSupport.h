#pragma once

// What the fuzz targets share: the input written to a scratch file for readers that take a
// path, and a quiet application context (batch messages into nowhere).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/AppContext.h"

namespace vqfuzz {

// A file holding the input, in a folder private to this process; overwritten by every call.
std::string WriteInput(const std::uint8_t* data, std::size_t size, const char* name);
// The path of a file of that name in the same folder, for what a target writes itself.
std::string ScratchFile(const char* name);

// Installs a context whose message boxes go nowhere and take their default answers.
class QuietContext {
public:
    QuietContext();

private:
    vq::AppContext context_;
    vq::BatchMessageService messages_;
    vq::ScopedContext scope_{context_};
};

}  // namespace vqfuzz
