/*
 * Checks a store of named strings and numbers kept in a file, Maker/Prog.reg for the names used
 * here. Environment variables, set for the length of a scope, decide the folder that file goes in.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/RegistryStore.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace vq;

TEST(RegistryStore, ReadsNothingAndCreatesNothingWhenFresh) {
    vqtest::TempFolder dir;
    vqtest::ScopedEnv env("VARNQUIL_REGISTRY_DIR", dir.Path());
    RegistryStore store({"Maker", "Prog"});
    EXPECT_FALSE(store.Load());
    EXPECT_FALSE(store.GetString("Folder"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(RegistryStore, KeepsAnyTextAndKeepsTypesApart) {
    vqtest::TempFolder dir;
    vqtest::ScopedEnv env("VARNQUIL_REGISTRY_DIR", dir.Path());
    const std::string awkward = "a=b%c\nd\r\te 表 " + std::string(300, 'x');
    {
        RegistryStore store({"Maker", "Prog"});
        ASSERT_TRUE(store.SetString("Folder", awkward));
        // Above 2147483647, so passing through a signed 32-bit number would spoil it.
        ASSERT_TRUE(store.SetInt("Confirm", 4000000000u));
        ASSERT_TRUE(store.SetString("na=me", "v"));
    }
    // A second store object has to get the values from disk through Load, as the first one is
    // already gone.
    RegistryStore store({"Maker", "Prog"});
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.GetString("Folder"), awkward);
    EXPECT_EQ(store.GetInt("Confirm"), 4000000000u);
    EXPECT_EQ(store.GetString("na=me"), "v");
    EXPECT_FALSE(store.GetInt("Folder"));
    EXPECT_FALSE(store.GetString("Confirm"));
    EXPECT_EQ(store.FilePath(), dir.Path() + "/Maker/Prog.reg");
}

TEST(RegistryStore, FallsBackToTheUsersConfigFolder) {
    // An empty variable counts as not set, so the lookup moves on, first to XDG_CONFIG_HOME and
    // then to .config under HOME.
    vqtest::ScopedEnv none("VARNQUIL_REGISTRY_DIR", "");
    {
        vqtest::ScopedEnv xdg("XDG_CONFIG_HOME", "/x/cfg");
        EXPECT_EQ(RegistryStore::RootFolder(), "/x/cfg");
    }
    vqtest::ScopedEnv xdg("XDG_CONFIG_HOME", "");
    vqtest::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(RegistryStore::RootFolder(), "/home/u/.config");
}

}  // namespace
