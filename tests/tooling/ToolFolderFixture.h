#pragma once

// The set-up the tool and holder library tests share: a test context whose settings (at their
// defaults) put the tool folder at "tools" inside a fresh folder, the place of the library files
// (the fake project and that tool folder), and files written there from UTF-8 text.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvToolShellServices.h"

namespace vqtest {

class ToolFolderFixture : public ::testing::Test {
protected:
    ToolFolderFixture() {
        param_.toolFolder = dir_.File("tools");
        vq::CreateFolders(param_.toolFolder);
        ctx_.Context().Provide<KvPanelSettings>(&param_);
    }

    // A holder library with one holder set "SET1" and one holder "HOLDER1", for the holder
    // choices of the tool pages.
    static void AddSetAndHolder(KvHolderLibrary& holders) {
        KvHolderGroup set;
        set.name = "SET1";
        ASSERT_GE(holders.AddGroup(set), 0);
        KvHolder holder;
        holder.name = "HOLDER1";
        ASSERT_GE(holders.AddHolder(holder), 0);
    }

    // The file `name` of the fresh folder (its folders made as needed), CP932 on disk.
    std::string WriteFile(const std::string& name, const std::string& utf8) {
        const std::string path = dir_.File(name);
        vq::CreateFolders(vq::FolderOf(path));
        EXPECT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(utf8).value()));
        return path;
    }

    // Where the libraries load and save: the test context's project and the settings' tool
    // folder.
    KvLibraryPlace Place() const { return {&ctx_.project, param_.toolFolder}; }
    // The shell as the tool pages reach it: the test context's recording fake.
    KvToolWindowEnv ToolEnv() { return {.shell = ctx_.shell}; }

    static std::string Read(const std::string& path) {
        return vq::ReadWholeFile(path).value_or("<missing>");
    }

    // Points the project first at a library file of its own that does not exist yet, then at a
    // tool folder without library files, and loads each time; the results of the loads.
    std::vector<int> LoadFromProjectsWithoutFiles(const std::function<int()>& load) {
        vq::CreateFolders(dir_.File("work"));
        vq::CreateFolders(dir_.File("projectTools"));
        ctx_.project.path = dir_.File("work/p1.prj");
        ctx_.project.ownToolFile = 1;
        std::vector<int> results{load()};
        ctx_.project.ownToolFile = 0;
        ctx_.project.toolFolder = dir_.File("projectTools");
        results.push_back(load());
        return results;
    }

    // Every file in the fresh folder, by its path inside it, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path())) {
            if (entry.is_regular_file()) {
                files.push_back(std::filesystem::relative(entry.path(), dir_.Path()).string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    TestContext ctx_;
    TempFolder dir_;
    KvParam param_{KvParam::DefaultsOnly{}};
};

}  // namespace vqtest
