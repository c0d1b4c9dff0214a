#pragma once

// The per-user store of the suite's folders and the agreement flag ("Folder", "System",
// "Confirm"), kept below the maker's key, and the folder helpers built on it.

#include <memory>
#include <string>

#include "platform/RegistryStore.h"

class KvRegistry {
public:
    // storeName: the store's key below the maker's key; nullptr for the program's own
    // ("Varnquil").
    explicit KvRegistry(const char* storeName = nullptr);
    ~KvRegistry();

    void Close();
    // Opens the store key; when it is missing, creates it unless readOnly. 1 when open.
    int Open(bool readOnly);
    // Opens root\key\subKey\<store name> for reading only: there is no other view to create
    // keys in, so the write mode is refused. 1 when the store exists.
    int OpenPath(const std::string& root, const std::string& key, const std::string& subKey,
                 bool readOnly);

    // A string value of the store opened before; 1 on success.
    int QueryString(const std::string& name, std::string& out);
    // out = def, then the value when the store and the value exist; 1 when both did.
    int ReadInt(const std::string& name, int def, int& out);
    int WriteInt(const std::string& name, int value);
    // out = def, then the value when it exists; 1 when the store could be opened.
    int ReadString(const std::string& name, const std::string& def, std::string& out);
    int WriteString(const std::string& name, const std::string& text);

    static constexpr const char* kMakerKey = "Brenvolt";

private:
    std::string storeName_;
    std::unique_ptr<vq::RegistryStore> store_;
};

// The product word that names the program's store key and its data files.
const char* GetProductName();
// The installation folder: the "Folder" value, else the running program's folder with one
// more separator after it.
std::string GetBaseFolder();
// The data folder: the "System" value, else the installation folder.
std::string GetSystemFolder();
// Stores the data folder; 1 on success.
int SetSystemFolder(const std::string& path);
