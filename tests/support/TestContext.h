#pragma once

// An application context for one test: fixed clock and version, scripted message boxes, modal
// dialogs and file and folder choices that fail the test when unexpected, fake project and
// shell services.

#include <gtest/gtest.h>

#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/ScriptedWindowHost.h"
#include "tests/support/FakeHostServices.h"

namespace vqtest {

class TestContext {
public:
    explicit TestContext(vq::LocalTime now = {2026, 12, 13, 9, 5, 7, 0, 0})
        : clock_(now),
          messages_([](const std::string& problem) { ADD_FAILURE() << problem; }),
          dialogs_([](const std::string& problem) { ADD_FAILURE() << problem; }),
          choosers_([](const std::string& problem) { ADD_FAILURE() << problem; }) {
        context_.SetClock(&clock_);
        context_.SetMessages(&messages_);
        context_.Provide<vq::WindowHost>(&dialogs_);
        context_.Provide<vq::ChooserService>(&choosers_);
        context_.programVersion = {1, 2, 3, 4};
    }

    vq::AppContext& Context() { return context_; }
    vq::FixedClock& Clock() { return clock_; }
    vq::ScriptedMessageService& Messages() { return messages_; }
    vq::ScriptedWindowHost& Dialogs() { return dialogs_; }
    vq::ScriptedChooserService& Choosers() { return choosers_; }

    FakeProjectServices project;
    FakeShellServices shell;

private:
    vq::AppContext context_;
    vq::FixedClock clock_;
    vq::ScriptedMessageService messages_;
    vq::ScriptedWindowHost dialogs_;
    vq::ScriptedChooserService choosers_;
    vq::ScopedContext scope_{context_};
};

}  // namespace vqtest
