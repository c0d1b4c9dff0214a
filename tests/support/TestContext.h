#pragma once

// An application context for one test: fixed clock and version, scripted message boxes that
// fail the test when unexpected, fake project and shell services.

#include <gtest/gtest.h>

#include "platform/AppContext.h"
#include "tests/support/FakeHostServices.h"

namespace vqtest {

class TestContext {
public:
    explicit TestContext(vq::LocalTime now = {2026, 12, 13, 9, 5, 7, 0, 0})
        : clock_(now), messages_([](const std::string& problem) { ADD_FAILURE() << problem; }) {
        context_.SetClock(&clock_);
        context_.SetMessages(&messages_);
        context_.programVersion = {1, 2, 3, 4};
        context_.Provide<KvProjectServices>(&project);
        context_.Provide<KvShellServices>(&shell);
    }

    vq::AppContext& Context() { return context_; }
    vq::FixedClock& Clock() { return clock_; }
    vq::ScriptedMessageService& Messages() { return messages_; }

    FakeProjectServices project;
    FakeShellServices shell;

private:
    vq::AppContext context_;
    vq::FixedClock clock_;
    vq::ScriptedMessageService messages_;
    vq::ScopedContext scope_{context_};
};

}  // namespace vqtest
