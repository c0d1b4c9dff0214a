#pragma once

// The dialog of the framework: a window built from a template, with live control state, data
// exchange between the controls and the members of the dialog class, handlers bound by control
// id, and modeless or modal running. The GUI host draws it and feeds it the user's input; tests
// drive it through DialogDriver. A dialog class looks like this:
//
//     class KvSampleDlg : public vq::Dialog {
//     public:
//         KvSampleDlg() : Dialog(kTemplate) {
//             On(vq::Notify::Click, 1864, [this] { OnCompute(); });
//         }
//         double feed = 1000;
//     protected:
//         void DoDataExchange(vq::DataExchange& dx) override {
//             dx.Text(1862, feed).Range(0.0, 100000.0);
//         }
//     private:
//         void OnCompute() { ReadControls(); ... WriteControls(); }
//     };

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DialogControl.h"
#include "platform/DialogTemplate.h"
#include "platform/Window.h"

namespace vq {

class DataExchange;

// The notifications handlers are bound to. All of them come from the user's input; setting
// control state from code notifies nothing.
enum class Notify {
    Click,          // push buttons, check boxes, radio buttons (after their state changed);
                    // a picture clicked at a point (Notification x, y)
    Change,         // text typed into an edit or combo box; a date picked
    SetFocus,       // the control got the keyboard focus
    KillFocus,      // the control lost it
    SelChange,      // the selection of a list, combo box or report list changed
    TabChange,      // another tab was chosen
    SliderRelease,  // a slider was let go at its new position
    ColumnClick,    // a report list's column header was clicked (detail: the column)
};

struct Notification {
    Notify code;
    int id;
    int detail = 0;
    // A click on a picture: the point in the picture's pixels, origin at its top-left corner.
    int x = 0;
    int y = 0;
};

// Thrown by Dialog::ReadControls when the controls hold a value the members refuse; it ends the
// running handler, which the dispatcher catches.
struct HandlerAbort {};

// One relabelling from the message catalogue: the control with the id (kDialogCaption: the
// dialog's caption), or every control whose template caption is the text.
struct CatalogLabel {
    CatalogLabel(int id, std::string_view group, std::string_view member)
        : id(id), group(group), member(member) {}
    CatalogLabel(std::string_view caption, std::string_view group, std::string_view member)
        : byCaption(true), caption(caption), group(group), member(member) {}

    bool byCaption = false;
    int id = kDialogCaption;
    std::string_view caption;
    std::string_view group;
    std::string_view member;
};

class Dialog : public Window {
public:
    explicit Dialog(DialogTemplate dialogTemplate, Window* owner = nullptr);
    ~Dialog() override;

    int TemplateId() const { return template_.id; }
    const DialogTemplate& Template() const { return template_; }

    // Builds the controls from the template (the window stays hidden) and runs OnInitDialog.
    void Create();
    // Creates the dialog, shows it and runs it until EndDialog; the window is destroyed again
    // and the members keep what the dialog stored. Returns the end code.
    int DoModal();
    // Ends a modal dialog with the code; hides a modeless one.
    void EndDialog(int code);
    bool IsModal() const { return modal_; }
    bool HasEnded() const { return ended_; }
    int EndCode() const { return endCode_; }
    // Destroys the window and its controls; the object and its members stay.
    void Destroy();

    // Controls, in template order.
    bool HasItem(int id) const;
    Control& Item(int id);
    const Control& Item(int id) const;
    const std::vector<Control>& Items() const { return controls_; }
    // The control's rectangle in pixels in the dialog's client area, and on the screen.
    Rect ItemRect(int id) const;
    Rect ItemScreenRect(int id) const;
    // The ids of the radio group the radio button belongs to, in template order.
    std::vector<int> RadioGroup(int id) const;
    // The button the Enter key presses: the one with the DefaultButton style, else IdOk.
    int DefaultButton() const;

    // Keyboard focus (0: none). Moving it notifies KillFocus and SetFocus.
    int FocusId() const { return focusId_; }
    bool SetFocusItem(int id);
    // Moves the focus to the next (previous) control that takes it, wrapping around.
    void NextFocus(bool forward);

    // Data exchange. UpdateData(true) takes the controls into the members; when a control
    // holds a value the members refuse, the standard message is shown, the focus goes to that
    // control, every member keeps its value and the result is false. UpdateData(false) shows
    // the members in the controls.
    [[nodiscard]] bool UpdateData(bool save = true);
    // UpdateData(true) inside a handler: a refusal ends the handler (HandlerAbort).
    void ReadControls();
    void WriteControls();

    // Relabels controls and caption from the message catalogue, when one is loaded. A label
    // naming no control is a programming error and fails loudly, catalogue or not.
    void RelabelFromCatalog(std::span<const CatalogLabel> labels);
    void RelabelFromCatalog(std::initializer_list<CatalogLabel> labels);

    // The user's input, reported by the GUI host and the test driver. Each acts as the user
    // would (the focus moves to the control, its state changes) and runs the bound handlers.
    // False, with nothing done, when a user could not do it: no such control, hidden, disabled,
    // read-only, of another kind, or an index out of range.
    bool UserFocus(int id);
    bool UserType(int id, std::string text);
    bool UserClick(int id);
    // A left click on a picture control at (x, y) of its pixels; false outside the picture.
    bool UserClickPicture(int id, int x, int y);
    bool UserSelect(int id, int index);  // list, combo box, report list row, tab
    bool UserSelectRows(int id, const std::vector<int>& rows);
    bool UserColumnClick(int id, int column);
    bool UserMoveSlider(int id, int pos);
    bool UserPickDate(int id, const LocalTime& date);
    bool UserHover(int id);
    bool UserLeave(int id);
    // A command without a click: the Enter key gives DefaultButton(), the Escape key and the
    // close box IdCancel. Works for hidden buttons; a disabled button ignores it.
    void UserCommand(int id);

protected:
    // Handlers, bound in the constructor of the dialog class. The first binding that matches a
    // notification handles it.
    void On(Notify code, int id, std::function<void()> handler);
    void On(Notify code, int id, std::function<void(const Notification&)> handler);
    void OnRange(Notify code, int firstId, int lastId,
                 std::function<void(const Notification&)> handler);

    // Binds the members to the controls (see DataExchange).
    virtual void DoDataExchange(DataExchange& dx);
    // After the controls were built: shows the members.
    virtual void OnInitDialog();
    // IdOk and IdCancel when no handler is bound to them: OnOK takes the controls and ends with
    // IdOk; OnCancel ends with IdCancel.
    virtual void OnOK();
    virtual void OnCancel();

private:
    struct Binding {
        Notify code;
        int firstId;
        int lastId;
        std::function<void(const Notification&)> handler;
    };

    bool Dispatch(Notify code, int id, int detail = 0);
    bool Dispatch(const Notification& notification);
    void Command(int id);
    void RunGuarded(const std::function<void()>& action);
    void MoveFocus(int id);
    bool CanTakeFocus(const Control& control) const;
    bool IsTabStop(const Control& control) const;
    Control* UserTarget(int id);
    void BuildControls();

    DialogTemplate template_;
    std::vector<Control> controls_;
    std::unordered_map<int, std::size_t> index_;
    std::vector<Binding> bindings_;
    int focusId_ = 0;
    bool modal_ = false;
    bool ended_ = false;
    int endCode_ = 0;
};

}  // namespace vq
