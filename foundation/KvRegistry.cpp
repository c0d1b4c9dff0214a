/*
 * Reads and writes named values through at most one loaded store. The Read and Write calls open
 * the store themselves and replace whichever was open, while QueryString works on the one that
 * Open or OpenPath left. The folder helpers use a temporary object for each call and chain their
 * defaults, from the system folder to the base folder to the program's own folder.
 */
#include "foundation/KvRegistry.h"

#include "platform/Path.h"

KvRegistry::KvRegistry(const char* storeName)
    : storeName_(storeName ? storeName : GetProductName()) {}

KvRegistry::~KvRegistry() {
    Close();
}

void KvRegistry::Close() {
    store_.reset();
}

int KvRegistry::Open(bool readOnly) {
    // The old store goes first, so after a failed open QueryString returns 0 instead of answering
    // from the previous store.
    Close();
    auto store =
        std::make_unique<vq::RegistryStore>(std::vector<std::string>{kMakerKey, storeName_});
    if (!store->Load()) {
        if (readOnly) return 0;
        store->SetKeyClass("ClassString0");
    }
    store_ = std::move(store);
    return 1;
}

int KvRegistry::OpenPath(const std::string& root, const std::string& key, const std::string& subKey,
                         bool readOnly) {
    Close();
    if (!readOnly) return 0;
    auto store = std::make_unique<vq::RegistryStore>(
        std::vector<std::string>{root, key, subKey, storeName_});
    if (!store->Load()) return 0;
    store_ = std::move(store);
    return 1;
}

// On failure out keeps its content; ReadString relies on this to leave its default in place when
// the value is missing.
int KvRegistry::QueryString(const std::string& name, std::string& out) {
    if (!store_) return 0;
    std::optional<std::string> value = store_->GetString(name);
    if (!value) return 0;
    out = *value;
    return 1;
}

int KvRegistry::ReadInt(const std::string& name, int def, int& out) {
    out = def;
    if (!Open(true)) return 0;
    std::optional<std::uint32_t> value = store_->GetInt(name);
    if (!value) return 0;
    out = static_cast<int>(*value);
    return 1;
}

int KvRegistry::WriteInt(const std::string& name, int value) {
    if (!Open(false)) return 0;
    // Negative numbers survive the unsigned storage: -1 is stored as 0xFFFFFFFF, and the cast in
    // ReadInt brings it back.
    return store_->SetInt(name, static_cast<std::uint32_t>(value)) ? 1 : 0;
}

int KvRegistry::ReadString(const std::string& name, const std::string& def, std::string& out) {
    out = def;
    if (!Open(true)) return 0;
    QueryString(name, out);
    return 1;
}

int KvRegistry::WriteString(const std::string& name, const std::string& text) {
    if (!Open(false)) return 0;
    return store_->SetString(name, text) ? 1 : 0;
}

const char* GetProductName() {
    return "Varnquil";
}

std::string GetBaseFolder() {
    // The folder already ends with its separator; the default keeps the historical extra one.
    std::string def = vq::FolderOf(vq::RunningProgramPath()) + "/";
    std::string out;
    KvRegistry().ReadString("Folder", def, out);
    return out;
}

std::string GetSystemFolder() {
    std::string out;
    KvRegistry().ReadString("System", GetBaseFolder(), out);
    return out;
}

int SetSystemFolder(const std::string& path) {
    return KvRegistry().WriteString("System", path);
}
