// Routing of the raw input: to ImGui, to the 3-D area, or as a dialog key to the dialog that has
// the keyboard focus. Dialog keys (Tab, Enter, Escape, the arrows where they move the focus or a
// selection) never reach ImGui: the dialogs' focus and default button are the framework's.

#include <GL/freeglut.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gui/ControlPainter.h"
#include "platform/gui/GlutWindow.h"
#include "platform/gui/GuiHost.h"
#include "platform/gui/RawInput.h"

namespace vq {
namespace {

constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;

bool Inside(const Rect& r, int x, int y) {
    return x >= r.x && x < r.Right() && y >= r.y && y < r.Bottom();
}

// Bits of ViewHandlers::motion: left 1, middle 2, right 4 (RawEvent buttons: left, right, middle).
int ViewButtonBit(int button) {
    return button == 0 ? 1 : button == 1 ? 4 : 2;
}

int GlutButton(int button) {
    return button == 0 ? GLUT_LEFT_BUTTON : button == 1 ? GLUT_RIGHT_BUTTON : GLUT_MIDDLE_BUTTON;
}

Dialog* TopDialog(Dialog& dialog) {
    Dialog* top = &dialog;
    while (auto* parent = dynamic_cast<Dialog*>(top->Parent())) top = parent;
    return top;
}

bool IsTextEdit(const Control* c) {
    return c && (c->Kind() == ControlKind::Edit || c->Kind() == ControlKind::ComboBox);
}

bool IsList(const Control* c) {
    return c && (c->Kind() == ControlKind::ListBox || c->Kind() == ControlKind::DropList ||
                 c->Kind() == ControlKind::ComboBox || c->Kind() == ControlKind::ReportList);
}

const Control* FocusedControl(const Dialog& dialog) {
    const int id = dialog.FocusId();
    return id != 0 && dialog.HasItem(id) ? &dialog.Item(id) : nullptr;
}

// The step an arrow or page key means for a list, a slider or a date; 0: none.
int StepOf(const KeyEvent& key) {
    if (!key.special) return 0;
    switch (key.key) {
        case GLUT_KEY_UP:
        case GLUT_KEY_LEFT:
            return -1;
        case GLUT_KEY_DOWN:
        case GLUT_KEY_RIGHT:
            return 1;
        case GLUT_KEY_PAGE_UP:
            return -10;
        case GLUT_KEY_PAGE_DOWN:
            return 10;
        case GLUT_KEY_HOME:
            return -1000000;
        case GLUT_KEY_END:
            return 1000000;
        default:
            return 0;
    }
}

void MoveInRadioGroup(Dialog& dialog, int id, int step) {
    const std::vector<int> group = dialog.RadioGroup(id);
    const int count = static_cast<int>(group.size());
    int index = static_cast<int>(std::find(group.begin(), group.end(), id) - group.begin());
    for (int tries = 1; tries < count; ++tries) {
        index = ((index + (step < 0 ? -1 : 1)) % count + count) % count;
        if (dialog.UserClick(group[index])) return;
    }
}

}  // namespace

bool GuiHost::PopupOpen() const {
    return GImGui->OpenPopupStack.Size > 0;
}

bool GuiHost::OverImGui(float x, float y) const {
    const ImVec2 point(x, y);
    // Between frames Active tells whether the window was drawn in the last frame; WasActive
    // would tell of the frame before, so that a panel closed by the last command still took
    // the next click in the view.
    for (ImGuiWindow* window : GImGui->Windows) {
        if (!window->Active || window->Hidden) continue;
        if (window->Flags & ImGuiWindowFlags_NoMouseInputs) continue;
        if (window->OuterRectClipped.Contains(point)) return true;
    }
    return false;
}

void GuiHost::ApplyInput() {
    ImGuiIO& io = ImGui::GetIO();
    bool buttonChanged = false;
    if (holdFrames_ > 0) {
        --holdFrames_;
    } else {
        std::vector<RawEvent> events = glut_->Input().TakeFrame();
        for (std::size_t i = 0; i < events.size(); ++i) {
            lastInput_ = glut_->Seconds();
            buttonChanged |= events[i].kind == RawEvent::Kind::MouseButton;
            NoteModifiers(events[i]);
            if (Route(events[i])) {
                // A dialog key moves the focus after this frame: what was typed after it waits
                // until the edit that now has the focus is active.
                glut_->Input().PutBack(events, i + 1);
                holdFrames_ = 2;
                break;
            }
        }
    }
    mouseActive_ =
        buttonChanged || viewButtons_ != 0 || io.MouseDown[0] || io.MouseDown[1] || io.MouseDown[2];
}

// X reports the modifier state before the event, so a Shift key's own press and release say
// nothing of Shift: those two set and clear it.
void GuiHost::NoteModifiers(const RawEvent& e) {
    if (e.kind != RawEvent::Kind::MouseButton && e.kind != RawEvent::Kind::Key) return;
    modifiers_ = e.modifiers;
    if (e.kind == RawEvent::Kind::Key && e.special &&
        (e.key == GLUT_KEY_SHIFT_L || e.key == GLUT_KEY_SHIFT_R)) {
        modifiers_ = e.down ? (modifiers_ | ModShift) : (modifiers_ & ~ModShift);
    }
}

bool GuiHost::Route(const RawEvent& e) {
    ImGuiIO& io = ImGui::GetIO();
    const Rect view = ViewArea();
    const auto x = static_cast<float>(e.x);
    const auto y = static_cast<float>(e.y);
    switch (e.kind) {
        case RawEvent::Kind::MouseMove: {
            io.MousePos = ImVec2(x, y);
            const bool overView = gate_.MainOpen() && Inside(view, e.x, e.y) && !OverImGui(x, y);
            if (view_.motion && (viewButtons_ != 0 || overView)) {
                actions_.Add([this, vx = e.x - view.x, vy = e.y - view.y, buttons = viewButtons_] {
                    if (view_.motion) view_.motion(vx, vy, buttons);
                });
            }
            return false;
        }
        case RawEvent::Kind::MouseButton: {
            io.MousePos = ImVec2(x, y);
            const int bit = ViewButtonBit(e.button);
            const MouseEvent mouse{GlutButton(e.button), e.down, e.x - view.x, e.y - view.y,
                                   e.modifiers};
            if (e.down) {
                if (gate_.MainOpen() && Inside(view, e.x, e.y) && !OverImGui(x, y) &&
                    !PopupOpen()) {
                    viewButtons_ |= bit;
                    FocusView();
                    actions_.Add([this, mouse] {
                        if (view_.mouse) view_.mouse(mouse);
                    });
                } else {
                    io.MouseDown[e.button] = true;
                }
            } else {
                io.MouseDown[e.button] = false;
                if (viewButtons_ & bit) {
                    viewButtons_ &= ~bit;
                    actions_.Add([this, mouse] {
                        if (view_.mouse) view_.mouse(mouse);
                    });
                }
            }
            return false;
        }
        case RawEvent::Kind::Wheel:
            io.MousePos = ImVec2(x, y);
            if (gate_.MainOpen() && Inside(view, e.x, e.y) && !OverImGui(x, y) && !PopupOpen()) {
                actions_.Add([this, delta = e.delta, vx = e.x - view.x, vy = e.y - view.y] {
                    if (view_.wheel) view_.wheel(delta, vx, vy);
                });
            } else {
                io.MouseWheel += static_cast<float>(e.delta);
            }
            return false;
        case RawEvent::Kind::Key:
            return RouteKey(e);
    }
    return false;
}

void GuiHost::FeedImGuiKey(const RawEvent& e) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = (e.modifiers & ModShift) != 0;
    io.KeyCtrl = (e.modifiers & ModCtrl) != 0;
    io.KeyAlt = (e.modifiers & ModAlt) != 0;
    // The key map of the GLUT back end: characters at their code, special keys above 256;
    // letters count in both cases, and GLUT gives Ctrl+A..Z as 1..26.
    if (e.special) {
        if (e.key >= 0 && e.key + 256 < IM_ARRAYSIZE(io.KeysDown))
            io.KeysDown[e.key + 256] = e.down;
        return;
    }
    const int c = e.key & 0xFF;
    io.KeysDown[c] = e.down;
    if (c >= 1 && c <= 26) {
        io.KeysDown[c - 1 + 'a'] = io.KeysDown[c - 1 + 'A'] = e.down;
    } else if (c >= 'a' && c <= 'z') {
        io.KeysDown[c - 'a' + 'A'] = e.down;
    } else if (c >= 'A' && c <= 'Z') {
        io.KeysDown[c - 'A' + 'a'] = e.down;
    }
    if (e.down && c >= 32 && c != 127 && !io.KeyCtrl)
        io.AddInputCharacter(static_cast<unsigned>(c));
}

bool GuiHost::IsDialogKey(const Dialog& dialog, const RawEvent& e) const {
    const Control* c = FocusedControl(dialog);
    const bool multiLine = c && c->Kind() == ControlKind::Edit && c->HasStyle(MultiLine);
    if (!e.special) {
        switch (e.key) {
            case kTab:
            case kEscape:
                return true;
            case kEnter:
                return !multiLine;
            case kSpace:
                return c && (c->Kind() == ControlKind::PushButton ||
                             c->Kind() == ControlKind::CheckBox ||
                             c->Kind() == ControlKind::RadioButton);
            default:
                return false;
        }
    }
    switch (e.key) {
        case GLUT_KEY_UP:
        case GLUT_KEY_DOWN:
            return !multiLine;
        case GLUT_KEY_LEFT:
        case GLUT_KEY_RIGHT:
            return !IsTextEdit(c);
        case GLUT_KEY_PAGE_UP:
        case GLUT_KEY_PAGE_DOWN:
            return !multiLine;
        case GLUT_KEY_HOME:
        case GLUT_KEY_END:
            return !IsTextEdit(c);
        default:
            return false;
    }
}

bool GuiHost::RouteKey(const RawEvent& e) {
    const Rect view = ViewArea();
    const KeyEvent key{e.key, e.special, e.down, e.modifiers, e.x - view.x, e.y - view.y};
    // Every key goes through the hook first, after the frame; while a modal dialog or a long
    // operation runs, keys belong to it alone.
    const auto queue = [this, key](std::function<void()> then) {
        const bool hooked = gate_.MainOpen();
        actions_.Add([this, key, hooked, then = std::move(then)] {
            if (hooked && keyHook_ && keyHook_(key)) return;
            if (then) then();
        });
    };
    const std::function<void()> toViewKey = [this, key] {
        if (view_.key) view_.key(key);
    };
    // Escape closes an open menu, and does nothing else.
    if (e.down && !e.special && e.key == kEscape && PopupOpen()) {
        closePopups_ = true;
        return false;
    }
    const bool toView =
        viewFocus_ && !PopupOpen() && !ImGui::GetIO().WantTextInput && gate_.MainOpen();
    if (!e.down) {
        FeedImGuiKey(e);
        queue(toView ? toViewKey : nullptr);
        return false;
    }
    if (toView) {
        queue(toViewKey);
        return false;
    }
    Dialog* dialog = KeyboardDialog();
    if (dialog && !PopupOpen() && gate_.WindowOpen(*dialog) && IsDialogKey(*dialog, e)) {
        const WindowRef target(registry_, dialog);
        queue([this, target, key] {
            if (auto* d = dynamic_cast<Dialog*>(target.Get(registry_))) DialogKey(*d, key);
        });
        return true;
    }
    // Typing: the active text field takes it.
    FeedImGuiKey(e);
    queue(nullptr);
    return false;
}

void GuiHost::DialogKey(Dialog& dialog, const KeyEvent& key) {
    if (!dialog.IsCreated()) return;
    const Control* c = FocusedControl(dialog);
    const int id = c ? c->Id() : 0;
    Dialog& top = *TopDialog(dialog);
    if (!key.special) {
        switch (key.key) {
            case kTab:
                dialog.NextFocus((key.modifiers & ModShift) == 0);
                return;
            case kEscape:
                if (!gate_.CommandOpen(top, IdCancel)) return;
                top.UserCommand(IdCancel);
                // A panel that closed itself leaves the keyboard to the 3-D area, unless it
                // handed it to another window (the panel before it), rather than to whichever
                // window ImGui focuses next.
                if (!top.IsModal() && !top.IsVisible() && !KeyboardDialog()) FocusView();
                return;
            case kEnter:
                if (c && c->Kind() == ControlKind::PushButton && &top == &dialog) {
                    dialog.UserClick(id);
                } else if (gate_.CommandOpen(top, top.DefaultButton())) {
                    top.UserCommand(top.DefaultButton());
                }
                return;
            case kSpace:
                dialog.UserClick(id);
                return;
            default:
                return;
        }
    }
    const int step = StepOf(key);
    if (step == 0) return;
    const bool vertical = key.key == GLUT_KEY_UP || key.key == GLUT_KEY_DOWN;
    if (IsList(c)) {
        const int count = c->Kind() == ControlKind::ReportList ? c->RowCount() : c->ItemCount();
        if (count == 0) return;
        const int from = c->Selection();
        dialog.UserSelect(
            id, std::clamp(from < 0 ? (step > 0 ? 0 : count - 1) : from + step, 0, count - 1));
        return;
    }
    if (c && c->Kind() == ControlKind::RadioButton && std::abs(step) == 1) {
        MoveInRadioGroup(dialog, id, step);
        return;
    }
    if (c && c->Kind() == ControlKind::TabControl && !vertical && std::abs(step) == 1) {
        const int count = c->ItemCount();
        if (count > 0) dialog.UserSelect(id, std::clamp(c->Selection() + step, 0, count - 1));
        return;
    }
    if (c && c->Kind() == ControlKind::Slider) {
        const int page = std::max((c->RangeMax() - c->RangeMin()) / 10, 1);
        const int move = std::abs(step) == 10 ? (step > 0 ? page : -page) : step;
        dialog.UserMoveSlider(id, c->Pos() + move);
        return;
    }
    if (c && c->Kind() == ControlKind::DatePicker) {
        // Up counts the day forward, as a spin button does; the page keys step months.
        if (vertical) dialog.UserPickDate(id, ShiftDate(c->Date(), -step, 0));
        if (std::abs(step) == 10) dialog.UserPickDate(id, ShiftDate(c->Date(), 0, step / 10));
        return;
    }
    if (std::abs(step) == 1) dialog.NextFocus(step > 0);
}

void GuiHost::UpdateHover(Dialog* dialog, int id) {
    const bool open = dialog && gate_.WindowOpen(*dialog);
    const WindowRef now = open ? WindowRef(registry_, dialog) : WindowRef();
    const int nowId = open ? id : 0;
    const double time = glut_->Seconds();
    if (!(now == hoverDialog_) || nowId != hoverId_) {
        if (Window* old = hoverDialog_.Get(registry_); old && hoverShown_) {
            actions_.AddFor(
                *old, [oldId = hoverId_](Window& w) { static_cast<Dialog&>(w).UserLeave(oldId); });
        }
        hoverDialog_ = now;
        hoverId_ = nowId;
        hoverSince_ = time;
        hoverShown_ = false;
        return;
    }
    // The pointer rested on the control for the hover time.
    if (Window* w = now.Get(registry_); w && !hoverShown_ && time - hoverSince_ >= kHoverSeconds) {
        actions_.AddFor(*w,
                        [nowId](Window& target) { static_cast<Dialog&>(target).UserHover(nowId); });
        hoverShown_ = true;
    }
}

}  // namespace vq
