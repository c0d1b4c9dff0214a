// Batch runs open no window: the framework works without a display, and a program built on the
// libraries below the GUI host loads no X or GL library at all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/MessageBoxDialog.h"

namespace {

bool LoadsLibrary(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/" + name) != std::string::npos) return true;
    }
    return false;
}

TEST(BatchWithoutDisplay, DialogsEndAtOnceAndNoXOrGlLibraryIsLoaded) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");

    vq::AppContext context;  // no window host, batch messages
    vq::ScopedContext scope(context);
    context.batchMode = true;
    std::string written;
    vq::BatchMessageService messages;
    messages.SetSink([&](const std::string& text) { written += text; });
    context.SetMessages(&messages);

    EXPECT_EQ(vq::ShowMessage("続行しますか？", vq::MbYesNo | vq::MbDefButton2), vq::IdNo);
    EXPECT_EQ(written, "続行しますか？");
    vq::DialogMessageService interactive(vq::Cp932TextMeasure());
    EXPECT_EQ(interactive.Show({"保存しますか？", "", vq::MbOkCancel, {}}), vq::IdCancel);
    EXPECT_TRUE(vq::ChooseFiles({vq::FileChooserMode::Open}).empty());
    EXPECT_FALSE(vq::ChooseFolder({"フォルダ"}).has_value());

    for (const char* library : {"libX11", "libGL", "libglut", "libGLX", "libxcb"}) {
        EXPECT_FALSE(LoadsLibrary(library)) << library;
    }
    if (display) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
