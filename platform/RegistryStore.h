#pragma once

// A small file-backed stand-in for the per-user registry: one file per store key holding named
// string and integer values. The file lies under $VARNQUIL_REGISTRY_DIR, else
// $XDG_CONFIG_HOME, else ~/.config, at <root>/<key>/<key>/.../<store>.reg. Reads never create
// anything; a write creates the folders and the file and replaces the file atomically.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vq {

class RegistryStore {
public:
    // keyPath: the keys from the root down to the store key, e.g. {"Brenvolt", "Varnquil"}.
    explicit RegistryStore(std::vector<std::string> keyPath);

    static std::string RootFolder();
    std::string FilePath() const;

    // Reads the store's file; false when it does not exist or cannot be read.
    bool Load();
    bool Exists() const;

    // A value of the other type does not count: reading an integer as a string fails.
    std::optional<std::string> GetString(const std::string& name) const;
    std::optional<std::uint32_t> GetInt(const std::string& name) const;

    // Set a value and write the file at once; false when it cannot be written.
    bool SetString(const std::string& name, const std::string& value);
    bool SetInt(const std::string& name, std::uint32_t value);

    // The key class recorded when the store is created (kept for the installer's view).
    void SetKeyClass(std::string keyClass) { keyClass_ = std::move(keyClass); }

private:
    struct Value {
        bool isInt = false;
        std::string text;
        std::uint32_t number = 0;
    };
    bool Save() const;

    std::vector<std::string> keyPath_;
    std::map<std::string, Value> values_;
    std::string keyClass_;
};

}  // namespace vq
