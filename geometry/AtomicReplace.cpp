/*
 * Carries one file's new content from Open, through Write or the stream, to Commit. The open
 * stream, the temporary's name and a failure flag that stays set until the next Open are the
 * shared state. Commit and Discard both clear the stream and the name, so the destructor finds
 * nothing to do after a Commit.
 */
#include "geometry/AtomicReplace.h"

#include <filesystem>
#include <random>

namespace vq {
namespace {

std::string TemporaryName(const std::string& path, std::mt19937& random) {
    static const char kDigits[] = "0123456789abcdef";
    std::string name = path + ".tmp";
    for (int i = 0; i < 8; ++i) name += kDigits[random() % 16];
    return name;
}

}  // namespace

AtomicReplace::AtomicReplace(std::string path) : path_(std::move(path)) {}

AtomicReplace::~AtomicReplace() {
    Discard();
}

bool AtomicReplace::Open() {
    Discard();
    failed_ = false;
    std::mt19937 random(std::random_device{}());
    // "x" refuses an existing file, so a name taken by someone else is never overwritten.
    for (int attempt = 0; attempt < 8 && !file_; ++attempt) {
        tempPath_ = TemporaryName(path_, random);
        file_ = std::fopen(tempPath_.c_str(), "wbx");
    }
    if (!file_) {
        // Without this, Discard would remove a file of that name that belongs to someone else.
        tempPath_.clear();
        return false;
    }
    // A replaced file keeps its permissions; a new one gets the default ones.
    std::error_code ec;
    // An error here or in setting the permissions does not fail Open.
    std::filesystem::file_status old = std::filesystem::status(path_, ec);
    if (!ec && std::filesystem::is_regular_file(old)) {
        std::filesystem::permissions(tempPath_, old.permissions(), ec);
    }
    return true;
}

bool AtomicReplace::Write(const void* data, std::size_t size) {
    if (!file_ || failed_) return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return !failed_;
}

bool AtomicReplace::Commit() {
    if (!file_) return false;
    // ferror also catches failed writes made straight through the stream.
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    // fclose stands first so that it runs even after a failure.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = std::rename(tempPath_.c_str(), path_.c_str()) == 0;
    if (!ok) std::remove(tempPath_.c_str());
    tempPath_.clear();
    return ok;
}

void AtomicReplace::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        std::remove(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace vq
