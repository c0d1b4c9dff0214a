#pragma once

// The settings as the shared widgets see them, as plain fields.

#include "foundation/KvWidgetSettings.h"

namespace vqtest {

class FakeWidgetSettings : public KvWidgetSettings {
public:
    unsigned buttonColor = 0xC0C0C0;
    int runFront = 0;

    unsigned GetButtonColor() const override { return buttonColor; }
    int GetRunFront() const override { return runFront; }
    void SetRunFront(int value) override { runFront = value; }
};

}  // namespace vqtest
