/*
 * Checks which windows, controls and commands an input gate lets through as modal and busy states
 * are pushed and popped. A fixture builds four headless dialogs from three templates, and the
 * tests query the gate directly, without real input events. Each test starts with a fresh gate, so
 * the states stacked in one never reach the next.
 */
#include <gtest/gtest.h>

#include "platform/AppContext.h"
#include "platform/gui/InputGate.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kPanel{1,
                                "panel",
                                100,
                                50,
                                {{10, ControlKind::PushButton, "go", {1, 1, 20, 10}},
                                 {11, ControlKind::Edit, "", {1, 20, 20, 10}}}};
// Only the stop button carries WhileBusy; the check box beside it is the counterexample that must
// stay shut during a busy state.
const vq::DialogTemplate kProgress{
    2,
    "progress",
    100,
    50,
    {{20, ControlKind::CheckBox, "front", {1, 1, 20, 10}},
     {vq::IdCancel, ControlKind::PushButton, "stop", {1, 20, 20, 10}, vq::WhileBusy}}};
const vq::DialogTemplate kBox{
    3, "box", 100, 50, {{vq::IdOk, ControlKind::PushButton, "OK", {1, 1, 20, 10}}}};

class Gate : public ::testing::Test {
protected:
    void SetUp() override {
        for (vq::Dialog* d : {&panel, &progress, &box, &page}) d->Create();
    }
    // Declared before the scope and the dialogs, so it is constructed first and destroyed last.
    vq::AppContext context;  // no window host: the dialogs stay headless
    vq::ScopedContext scope{context};
    vq::Dialog panel{kPanel};
    vq::Dialog progress{kProgress};
    vq::Dialog box{kBox};
    vq::Dialog page{kPanel};
    vq::InputGate gate;
};

TEST_F(Gate, TheMainLoopLetsEverythingThrough) {
    EXPECT_TRUE(gate.MainOpen());
    EXPECT_TRUE(gate.WindowOpen(panel));
    EXPECT_TRUE(gate.ControlOpen(panel, panel.Item(10)));
    // The panel has no IdOk item, yet the command passes while nothing is pushed.
    EXPECT_TRUE(gate.CommandOpen(panel, vq::IdOk));
}

TEST_F(Gate, AModalDialogTakesInputAloneWithItsPages) {
    // Only the box is pushed below; the page is let through because the box is its parent.
    page.SetParent(&box);
    gate.PushModal(box);
    EXPECT_FALSE(gate.MainOpen());
    EXPECT_TRUE(gate.WindowOpen(box));
    EXPECT_TRUE(gate.WindowOpen(page));
    EXPECT_TRUE(gate.ControlOpen(page, page.Item(11)));
    EXPECT_FALSE(gate.WindowOpen(panel));
    EXPECT_FALSE(gate.ControlOpen(panel, panel.Item(10)));
    EXPECT_FALSE(gate.CommandOpen(panel, vq::IdCancel));
    gate.Pop();
    EXPECT_TRUE(gate.WindowOpen(panel));
}

TEST_F(Gate, WhileBusyOnlyTheCancelButtonAndAModalAboveItTakeInput) {
    gate.PushBusy();
    EXPECT_TRUE(gate.IsBusy());
    EXPECT_FALSE(gate.MainOpen());
    EXPECT_FALSE(gate.WindowOpen(panel));
    EXPECT_TRUE(gate.WindowOpen(progress));
    EXPECT_TRUE(gate.ControlOpen(progress, progress.Item(vq::IdCancel)));
    EXPECT_FALSE(gate.ControlOpen(progress, progress.Item(20)));
    EXPECT_TRUE(gate.CommandOpen(progress, vq::IdCancel));  // Escape
    EXPECT_FALSE(gate.CommandOpen(progress, vq::IdOk));     // Enter: no such button

    // The cancel button's question.
    gate.PushModal(box);
    // This button has no WhileBusy flag: the modal pushed last decides, not the busy state beneath
    // it.
    EXPECT_TRUE(gate.ControlOpen(box, box.Item(vq::IdOk)));
    EXPECT_FALSE(gate.ControlOpen(progress, progress.Item(vq::IdCancel)));
    EXPECT_EQ(gate.Modal(), &box);
    // Takes off the modal alone, so the earlier busy state is in force again.
    gate.Pop();
    EXPECT_TRUE(gate.IsBusy());
    EXPECT_EQ(gate.Modal(), nullptr);
}

}  // namespace
