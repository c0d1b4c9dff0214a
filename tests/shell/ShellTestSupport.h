#pragma once

// A main object on a test context: scripted message boxes, its own registry store and settings
// defaults, and an exit that records the code instead of ending the test program.

#include <memory>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "shell/app/VarnquilGL.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace vqtest {

class ShellFixture {
public:
    VarnquilEnv Env() {
        VarnquilEnv env;
        env.exitProgram = [this](int code) { exitCodes.push_back(code); };
        env.settingsFile = folder.File("Varnquil.ini");
        env.programFolder = folder.Path();
        return env;
    }
    VarnquilGL& Main(bool batch = false) {
        if (!main) main = std::make_unique<VarnquilGL>(ctx.Context(), Env(), batch);
        return *main;
    }
    // A file of the lines, CRLF, in the temporary folder; its path.
    std::string Write(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        const std::string path = folder.File(name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, text));
        return path;
    }

    TempFolder folder;
    ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    TestContext ctx;
    std::vector<int> exitCodes;
    std::unique_ptr<VarnquilGL> main;
};

}  // namespace vqtest
