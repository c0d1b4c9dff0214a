#pragma once

// A project with everything it is built with: default settings, a machine of 50 pockets, the NC
// state, the main object's four Z-maps, fakes of the shell's panels and of the model
// conversion, and an exit that records the code instead of ending the test program.

#include <memory>
#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCState.h"
#include "project/KvProject.h"
#include "project/KvProjectServices.h"
#include "project/KvStlConversion.h"
#include "tests/support/TestContext.h"

namespace vqtest {

class FakeProjectShell : public KvProjectShellServices {
public:
    std::vector<std::string> calls;
    int reloadResult = 1;

    void ShowProcessTool(int process) override {
        calls.push_back("ShowProcessTool:" + std::to_string(process));
    }
    void RefreshCalcDialog() override { calls.push_back("RefreshCalcDialog"); }
    void StartCalculation() override { calls.push_back("StartCalculation"); }
    int ReloadToolLibrary() override {
        calls.push_back("ReloadToolLibrary");
        return reloadResult;
    }
    void RefreshToolsAndMachine() override { calls.push_back("RefreshToolsAndMachine"); }
    void SetPaneText(int pane, const std::string& text) override {
        calls.push_back("Pane" + std::to_string(pane) + ":" + text);
    }
    void SetMainTitle(const std::string& title) override { calls.push_back("Title:" + title); }
};

// Records the models it is asked to convert; each counts as converted.
class FakeStlConverter : public KvStlConverter {
public:
    KvStlResult ConvertStl(const KvStlRequest& request) override {
        requests.push_back(request);
        return KvStlResult::kConverted;
    }
    bool ConvertStlTo(const KvStlRequest& request, const std::string& output) override {
        requests.push_back(request);
        outputs.push_back(output);
        return true;
    }
    std::vector<KvStlRequest> requests;
    std::vector<std::string> outputs;
};

class ProjectFixture {
public:
    ProjectFixture() {
        ctx.Context().Provide<KvPanelSettings>(&settings);
        settings.machineFile = "mill.mcn";
        maps.work = &work;
        maps.product = &product;
        maps.reference = &reference;
        maps.variant = &variant;
    }

    KvProjectEnv Env() {
        KvProjectEnv env{.ncState = state, .stlConverter = converter};
        env.settings = &settings;
        env.machine = &machine;
        env.shell = &shell;
        env.maps = &maps;
        env.exitProgram = [this](int code) { exitCodes.push_back(code); };
        return env;
    }

    TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    KvMachineSettings machine;
    KvNCState state;
    KvZmap2 work, product, reference, variant;
    KvWorkMaps maps;
    FakeProjectShell shell;
    FakeStlConverter converter;
    std::vector<int> exitCodes;
};

}  // namespace vqtest
