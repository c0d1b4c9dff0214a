// Linked into every test program: before any test runs, the program's registry store moves into
// a temporary folder of its own (VARNQUIL_REGISTRY_DIR), so that a test program run by hand
// writes nothing into the user's store, and the programs the tests start inherit it. A test that
// needs a store of its own still sets one for its scope.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/TempFolder.h"

namespace {

class OwnRegistryStore : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<vqtest::TempFolder>();
        ASSERT_FALSE(folder_->Path().empty()) << "no temporary folder for the registry store";
        ::setenv("VARNQUIL_REGISTRY_DIR", folder_->Path().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("VARNQUIL_REGISTRY_DIR");
        folder_.reset();
    }

private:
    std::unique_ptr<vqtest::TempFolder> folder_;
};

::testing::Environment* const kOwnRegistryStore =
    ::testing::AddGlobalTestEnvironment(new OwnRegistryStore);

}  // namespace
