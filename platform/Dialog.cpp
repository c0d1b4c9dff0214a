/*
 * Runs a dialog built from a template: its life cycle, focus, data exchange and the routing of
 * user input to handlers. Create builds the controls and lets OnInitDialog show the members;
 * DoModal adds the host's loop and the destruction at the end. The User functions first check that
 * a user could act, then update the control where needed and pass notifications to Dispatch, where
 * the first matching binding runs under RunGuarded. A refused ReadControls throws HandlerAbort,
 * which unwinds to that guard. Controls exist only between Create and Destroy, while members and
 * bindings last as long as the object.
 */
#include "platform/Dialog.h"

#include <algorithm>
#include <stdexcept>

#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/TextCatalog.h"

namespace vq {

Dialog::Dialog(DialogTemplate dialogTemplate, Window* owner)
    : Window(owner), template_(std::move(dialogTemplate)) {}

Dialog::~Dialog() = default;

void Dialog::BuildControls() {
    controls_.clear();
    index_.clear();
    controls_.reserve(template_.controls.size());
    for (const ControlTemplate& t : template_.controls) {
        if (t.id == kDialogCaption) {
            throw std::logic_error("dialog " + std::to_string(template_.id) + ": control id 0");
        }
        // index_ maps an id to its place in controls_. Controls with kStaticId are left out of it,
        // so that id may repeat and Item can't find them; other ids must be unique.
        if (t.id != kStaticId && !index_.emplace(t.id, controls_.size()).second) {
            throw std::logic_error("dialog " + std::to_string(template_.id) + ": control id " +
                                   std::to_string(t.id) + " twice");
        }
        controls_.emplace_back(t);
    }
}

void Dialog::Create() {
    if (IsCreated()) {
        throw std::logic_error("dialog " + std::to_string(template_.id) + " created twice");
    }
    BuildControls();
    SetTitle(template_.caption);
    const Rect size = DialogUnitsToPixels({0, 0, template_.width, template_.height});
    // The window keeps its position; only the size comes from the template.
    SetPlacement({Placement().x, Placement().y, size.width, size.height});
    focusId_ = 0;
    ended_ = false;
    CreateWindow();
    RunGuarded([this] { OnInitDialog(); });
}

int Dialog::DoModal() {
    if (IsCreated()) {
        throw std::logic_error("dialog " + std::to_string(template_.id) +
                               " is already open and cannot run modally");
    }
    // Set before Create, so that an EndDialog during OnInitDialog sets ended_ instead of hiding
    // the window; the dialog is then never shown.
    modal_ = true;
    endCode_ = IdCancel;
    // The destructor closes the window on every way out, an exception included. The end code
    // survives, since Destroy leaves it alone.
    struct Close {
        Dialog& dialog;
        ~Close() {
            dialog.modal_ = false;
            dialog.Destroy();
        }
    } close{*this};
    Create();
    if (!ended_) {
        Show(true);
        if (WindowHost* host = Context().Find<WindowHost>()) host->RunModal(*this);
    }
    // Without a host, or when the host gave up, nothing may block: the dialog is cancelled.
    if (!ended_) EndDialog(IdCancel);
    return endCode_;
}

void Dialog::EndDialog(int code) {
    endCode_ = code;
    // A modal dialog is only marked as ended; DoModal destroys it once the host returns.
    if (modal_) {
        ended_ = true;
    } else {
        Show(false);
    }
}

// Control references handed out by Item or Items are invalid after this; the dialog can be created
// again.
void Dialog::Destroy() {
    DestroyWindow();
    controls_.clear();
    index_.clear();
    focusId_ = 0;
}

bool Dialog::HasItem(int id) const {
    return index_.contains(id);
}

Control& Dialog::Item(int id) {
    return const_cast<Control&>(static_cast<const Dialog*>(this)->Item(id));
}

const Control& Dialog::Item(int id) const {
    auto it = index_.find(id);
    if (it == index_.end()) {
        throw std::out_of_range("dialog " + std::to_string(template_.id) + " has no control " +
                                std::to_string(id) + (IsCreated() ? "" : " (not created)"));
    }
    return controls_[it->second];
}

Rect Dialog::ItemRect(int id) const {
    return DialogUnitsToPixels(Item(id).Rectangle());
}

Rect Dialog::ItemScreenRect(int id) const {
    Rect rect = ItemRect(id);
    const Rect origin = ScreenRect();
    rect.x += origin.x;
    rect.y += origin.y;
    return rect;
}

std::vector<int> Dialog::RadioGroup(int id) const {
    const Control& target = Item(id);
    if (target.Kind() != ControlKind::RadioButton) {
        throw std::logic_error("control " + std::to_string(id) + " is not a radio button");
    }
    std::vector<int> group;
    bool found = false;
    // A radio button with the Group style opens a new group; other kinds in between are skipped.
    // With A (Group), B, C (Group), D, asking for B gathers A and B and stops at C; asking for D
    // drops A and B at C and returns C and D.
    for (const Control& c : controls_) {
        if (c.Kind() != ControlKind::RadioButton) continue;
        if (c.Template().style & Group) {
            if (found) break;
            group.clear();
        }
        group.push_back(c.Id());
        if (&c == &target) found = true;
    }
    return group;
}

int Dialog::DefaultButton() const {
    for (const Control& c : controls_) {
        // The qualified name is the style; plain DefaultButton here would be this member function.
        if (c.Kind() == ControlKind::PushButton && c.HasStyle(vq::DefaultButton)) return c.Id();
    }
    return IdOk;
}

bool Dialog::CanTakeFocus(const Control& control) const {
    switch (control.Kind()) {
        case ControlKind::Static:
        case ControlKind::GroupBox:
        case ControlKind::ProgressBar:
        case ControlKind::Picture:
            return false;
        default:
            return control.IsVisible() && control.IsEnabled();
    }
}

bool Dialog::IsTabStop(const Control& control) const {
    if (!CanTakeFocus(control) || control.HasStyle(NoTabStop)) return false;
    if (control.Kind() != ControlKind::RadioButton) return true;
    // A radio group is one stop: its checked button, or its first when none is checked.
    const std::vector<int> group = RadioGroup(control.Id());
    for (int id : group) {
        if (Item(id).Check()) return id == control.Id();
    }
    return group.front() == control.Id();
}

void Dialog::MoveFocus(int id) {
    if (focusId_ == id) return;
    const int old = focusId_;
    // The new id is stored before either notification, so the KillFocus handler already sees it in
    // FocusId.
    focusId_ = id;
    if (old != 0) Dispatch(Notify::KillFocus, old);
    if (id != 0) Dispatch(Notify::SetFocus, id);
}

bool Dialog::SetFocusItem(int id) {
    if (!HasItem(id) || !CanTakeFocus(Item(id))) return false;
    MoveFocus(id);
    return true;
}

void Dialog::NextFocus(bool forward) {
    const int count = static_cast<int>(controls_.size());
    if (count == 0) return;
    int start = -1;
    if (focusId_ != 0) start = static_cast<int>(index_.at(focusId_));
    for (int step = 1; step <= count; ++step) {
        // Without a focus the search begins at the first control, or at the last when going
        // backward. Otherwise the index wraps, and adding count keeps it from being negative: with
        // 5 controls, one step back from 0 gives -1, then 4. The last step lands on the starting
        // control, where MoveFocus has nothing to do.
        int i = start < 0 ? (forward ? step - 1 : count - step)
                          : ((start + (forward ? step : -step)) % count + count) % count;
        const Control& c = controls_[i];
        if (c.Id() != kStaticId && IsTabStop(c)) {
            MoveFocus(c.Id());
            return;
        }
    }
}

bool Dialog::UpdateData(bool save) {
    if (!IsCreated()) {
        throw std::logic_error("data exchange on dialog " + std::to_string(template_.id) +
                               " without its window");
    }
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    if (!dx.Failed()) return true;
    // The members are put back before the message, so whatever runs while it is shown finds the
    // old values.
    dx.RestoreMembers();
    ShowMessage(dx.Message(), MbOk | MbIconWarning);
    // The focus goes back quietly: a kill-focus handler that read the controls again would
    // refuse the same value once more.
    if (HasItem(dx.FailedId())) focusId_ = dx.FailedId();
    return false;
}

void Dialog::ReadControls() {
    if (!UpdateData(true)) throw HandlerAbort{};
}

void Dialog::WriteControls() {
    if (!UpdateData(false)) throw HandlerAbort{};
}

void Dialog::RelabelFromCatalog(std::span<const CatalogLabel> labels) {
    for (const CatalogLabel& label : labels) {
        std::vector<Control*> targets;
        if (label.byCaption) {
            for (Control& c : controls_) {
                // The match is against the template's caption, not the text shown now, so a second
                // relabelling finds the same controls. Controls with kStaticId can be relabelled
                // only this way.
                if (c.Template().caption == label.caption) targets.push_back(&c);
            }
            if (targets.empty()) {
                throw std::logic_error("dialog " + std::to_string(template_.id) +
                                       " has no control captioned " + std::string(label.caption));
            }
        } else if (label.id != kDialogCaption) {
            targets.push_back(&Item(label.id));
        }
        std::optional<std::string> text = CatalogText(label.group, label.member);
        // A missing text leaves the control or caption as it is.
        if (!text) continue;
        if (!label.byCaption && label.id == kDialogCaption) SetTitle(*text);
        for (Control* c : targets) c->SetText(*text);
    }
}

void Dialog::RelabelFromCatalog(std::initializer_list<CatalogLabel> labels) {
    RelabelFromCatalog(std::span<const CatalogLabel>(labels.begin(), labels.size()));
}

Control* Dialog::UserTarget(int id) {
    if (!IsCreated() || !HasItem(id)) return nullptr;
    Control& c = Item(id);
    return c.IsVisible() && c.IsEnabled() ? &c : nullptr;
}

bool Dialog::UserFocus(int id) {
    return UserTarget(id) && SetFocusItem(id);
}

bool Dialog::UserType(int id, std::string text) {
    Control* c = UserTarget(id);
    if (!c || c->HasStyle(ReadOnly) ||
        (c->Kind() != ControlKind::Edit && c->Kind() != ControlKind::ComboBox)) {
        return false;
    }
    MoveFocus(id);
    // Read after the focus moved, since a focus handler may have changed the text. The comparison
    // uses what the control holds afterwards, so a text that leaves it unchanged notifies nothing.
    const std::string before = c->Text();
    c->SetText(std::move(text));
    if (c->Text() != before) Dispatch(Notify::Change, id);
    return true;
}

bool Dialog::UserClick(int id) {
    Control* c = UserTarget(id);
    if (!c) return false;
    // State changes come before Command, so the Click handler reads the new state.
    switch (c->Kind()) {
        case ControlKind::PushButton:
            MoveFocus(id);
            break;
        case ControlKind::CheckBox:
            MoveFocus(id);
            c->SetCheck(c->Check() ? 0 : 1);
            break;
        case ControlKind::RadioButton:
            MoveFocus(id);
            for (int other : RadioGroup(id)) Item(other).SetCheck(other == id ? 1 : 0);
            break;
        default:
            return false;
    }
    // Command, not Dispatch, so that IdOk and IdCancel without a handler still reach OnOK and
    // OnCancel.
    Command(id);
    return true;
}

bool Dialog::UserClickPicture(int id, int x, int y) {
    Control* c = UserTarget(id);
    if (!c || c->Kind() != ControlKind::Picture) return false;
    const Rect rect = ItemRect(id);
    // The far edges are outside: a picture 100 pixels wide takes x from 0 to 99.
    if (x < 0 || y < 0 || x >= rect.width || y >= rect.height) return false;
    Notification notification{Notify::Click, id};
    notification.x = x;
    notification.y = y;
    Dispatch(notification);
    return true;
}

bool Dialog::UserSelect(int id, int index) {
    Control* c = UserTarget(id);
    if (!c) return false;
    const bool isList = c->IsListKind();
    const int count = isList                                 ? c->ItemCount()
                      : c->Kind() == ControlKind::ReportList ? c->RowCount()
                                                             : -1;
    if (count < 0 || index < 0 || index >= count) return false;
    if (c->Kind() != ControlKind::TabControl) MoveFocus(id);
    // A report list may have several rows selected, so the whole set is compared: picking row 1
    // while 1 and 3 are selected is a change.
    const bool changed = c->Kind() == ControlKind::ReportList
                             ? c->SelectedRows() != std::vector<int>{index}
                             : c->Selection() != index;
    c->SetSelection(index);
    if (changed) {
        Dispatch(c->Kind() == ControlKind::TabControl ? Notify::TabChange : Notify::SelChange, id);
    }
    return true;
}

bool Dialog::UserSelectRows(int id, const std::vector<int>& rows) {
    Control* c = UserTarget(id);
    if (!c || c->Kind() != ControlKind::ReportList) return false;
    if (rows.size() > 1 && !c->HasStyle(MultiSelect)) return false;
    // All rows are checked before the selection is touched, so one bad index leaves it whole.
    for (int r : rows) {
        if (r < 0 || r >= c->RowCount()) return false;
    }
    MoveFocus(id);
    const std::vector<int> before = c->SelectedRows();
    c->SelectOnly(-1);
    for (int r : rows) c->SetRowSelected(r, true);
    if (!rows.empty()) c->EnsureVisible(rows.front());
    // One notification covers the whole update, and none is sent when the same rows end up
    // selected.
    if (c->SelectedRows() != before) Dispatch(Notify::SelChange, id);
    return true;
}

bool Dialog::UserColumnClick(int id, int column) {
    Control* c = UserTarget(id);
    if (!c || c->Kind() != ControlKind::ReportList || column < 0 ||
        column >= static_cast<int>(c->Columns().size())) {
        return false;
    }
    Dispatch(Notify::ColumnClick, id, column);
    return true;
}

bool Dialog::UserMoveSlider(int id, int pos) {
    Control* c = UserTarget(id);
    if (!c || c->Kind() != ControlKind::Slider) return false;
    MoveFocus(id);
    c->SetPos(pos);
    // Sent even when the position is the same as before.
    Dispatch(Notify::SliderRelease, id);
    return true;
}

bool Dialog::UserPickDate(int id, const LocalTime& date) {
    Control* c = UserTarget(id);
    if (!c || c->Kind() != ControlKind::DatePicker) return false;
    MoveFocus(id);
    const LocalTime before = c->Date();
    c->SetDate(date);
    // Milliseconds and weekday are left out, so dates differing only there count as equal.
    const auto key = [](const LocalTime& t) {
        return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
    };
    if (key(before) != key(date)) Dispatch(Notify::Change, id);
    return true;
}

bool Dialog::UserHover(int id) {
    Control* c = UserTarget(id);
    if (!c) return false;
    if (ControlWidget* widget = c->Widget()) widget->OnMouseHover(*c);
    return true;
}

bool Dialog::UserLeave(int id) {
    // A control that was hidden or disabled under the mouse still gets its leave, which UserTarget
    // would refuse.
    if (!IsCreated() || !HasItem(id)) return false;
    Control& c = Item(id);
    if (ControlWidget* widget = c.Widget()) widget->OnMouseLeave(c);
    return true;
}

void Dialog::UserCommand(int id) {
    if (!IsCreated()) return;
    // A command for an id without a control goes through, so Escape works in a dialog that has no
    // cancel button.
    if (HasItem(id) && !Item(id).IsEnabled()) return;
    Command(id);
}

void Dialog::Command(int id) {
    // A bound handler replaces the default: with one on IdOk, OnOK isn't run from here and the
    // handler must end the dialog itself.
    if (Dispatch(Notify::Click, id)) return;
    if (id == IdOk) RunGuarded([this] { OnOK(); });
    if (id == IdCancel) RunGuarded([this] { OnCancel(); });
}

void Dialog::On(Notify code, int id, std::function<void()> handler) {
    // Bindings outlive Destroy and are searched in the order they were added. A handler for one id
    // must therefore be bound before a range that contains it, and binding the same handler again
    // at each Create would pile up entries that are never reached.
    bindings_.push_back({code, id, id, [h = std::move(handler)](const Notification&) { h(); }});
}

void Dialog::On(Notify code, int id, std::function<void(const Notification&)> handler) {
    bindings_.push_back({code, id, id, std::move(handler)});
}

void Dialog::OnRange(Notify code, int firstId, int lastId,
                     std::function<void(const Notification&)> handler) {
    bindings_.push_back({code, firstId, lastId, std::move(handler)});
}

bool Dialog::Dispatch(Notify code, int id, int detail) {
    return Dispatch(Notification{code, id, detail});
}

bool Dialog::Dispatch(const Notification& notification) {
    for (const Binding& b : bindings_) {
        if (b.code == notification.code && notification.id >= b.firstId &&
            notification.id <= b.lastId) {
            // A copy: the handler may bind further handlers.
            const auto handler = b.handler;
            RunGuarded([&] { handler(notification); });
            // True even when HandlerAbort cut the handler short, so Command doesn't go on to OnOK
            // after a refusal.
            return true;
        }
    }
    return false;
}

// Only HandlerAbort stops here; other exceptions pass on to the caller.
void Dialog::RunGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const HandlerAbort&) {
        // The refusal was shown; the handler ends here.
    }
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnInitDialog() {
    WriteControls();
}

void Dialog::OnOK() {
    // On a refusal the dialog stays open for the user to correct the value.
    if (UpdateData(true)) EndDialog(IdOk);
}

void Dialog::OnCancel() {
    EndDialog(IdCancel);
}

}  // namespace vq
