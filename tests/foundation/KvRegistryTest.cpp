/*
 * Points VARNQUIL_REGISTRY_DIR at a fresh temporary folder and checks what KvRegistry and the
 * folder getters read and write there. With no store, reads hand back defaults and leave the
 * folder empty. A write brings the store file into being, and later objects read from it. OpenPath
 * finds a key that RegistryStore has written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/KvRegistry.h"
#include "platform/Path.h"
#include "tests/support/TempFolder.h"

namespace {

class KvRegistryTest : public ::testing::Test {
protected:
    vqtest::TempFolder dir_;
    // Initialised after dir_, whose path it takes, so the order of the two members must stay.
    vqtest::ScopedEnv env_{"VARNQUIL_REGISTRY_DIR", dir_.Path()};
};

TEST_F(KvRegistryTest, AFreshStoreGivesDefaultsAndCreatesNothing) {
    // Starts at 7 so that the 0 afterwards proves the default was stored although the read
    // returned 0.
    int confirm = 7;
    EXPECT_EQ(KvRegistry().ReadInt("Confirm", 0, confirm), 0);
    EXPECT_EQ(confirm, 0);
    std::string text;
    EXPECT_EQ(KvRegistry().ReadString("System", "def", text), 0);
    EXPECT_EQ(text, "def");
    const std::string programFolder = vq::FolderOf(vq::RunningProgramPath());
    EXPECT_EQ(GetBaseFolder(), programFolder + "/");
    EXPECT_EQ(GetSystemFolder(), programFolder + "/");
    EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(KvRegistryTest, AWriteCreatesTheStoreAndALongFolderReadsBackWhole) {
    // 6 + 300 + 1 = 307 characters, so a 256-byte buffer would cut it.
    const std::string longFolder = "/data/" + std::string(300, 'f') + "/";
    ASSERT_EQ(SetSystemFolder(longFolder), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() + "/Brenvolt/Varnquil.reg"));
    EXPECT_EQ(GetSystemFolder(), longFolder);

    ASSERT_EQ(KvRegistry().WriteInt("Confirm", 1), 1);
    int confirm = 0;
    EXPECT_EQ(KvRegistry().ReadInt("Confirm", 0, confirm), 1);
    EXPECT_EQ(confirm, 1);
    // A value missing from an existing store keeps the default; the read counts, the store opened.
    std::string text;
    EXPECT_EQ(KvRegistry().ReadString("Folder", "dflt", text), 1);
    EXPECT_EQ(text, "dflt");
}

TEST_F(KvRegistryTest, OpenPathIsAReadOnlyLookup) {
    KvRegistry reg("Converter");
    EXPECT_EQ(reg.OpenPath("HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", true), 0);
    EXPECT_EQ(reg.OpenPath("HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", false), 0);
    // The path is the three parts given to OpenPath followed by the constructor's name, Converter.
    vq::RegistryStore store({"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", "Converter"});
    ASSERT_TRUE(store.SetString("Path", "/opt/conv/bin"));
    ASSERT_EQ(reg.OpenPath("HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", true), 1);
    std::string value;
    EXPECT_EQ(reg.QueryString("Path", value), 1);
    EXPECT_EQ(value, "/opt/conv/bin");
    EXPECT_EQ(reg.QueryString("Missing", value), 0);
}

}  // namespace
