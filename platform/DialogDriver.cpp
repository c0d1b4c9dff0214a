/*
 * Turns scripted user actions into calls on the dialog's User... input methods. Most actions pass
 * the method's success flag to Require, which throws DriverError on a refusal and otherwise
 * returns the driver for chaining. Enter and closing go in as commands instead, and message
 * answers go to the context's message service.
 */
#include "platform/DialogDriver.h"

#include "platform/AppContext.h"

namespace vq {

// The action has already run when this is called, as it is evaluated as the argument; only its
// outcome is judged here.
DialogDriver& DialogDriver::Require(bool done, const char* action, int id) {
    if (!done) {
        throw DriverError(std::string(action) + " on control " + std::to_string(id) +
                          " of dialog " + std::to_string(dialog_.TemplateId()) +
                          ": a user could not do that");
    }
    return *this;
}

DialogDriver& DialogDriver::SetText(int id, std::string text) {
    return Require(dialog_.UserType(id, std::move(text)), "SetText", id);
}

DialogDriver& DialogDriver::Click(int id) {
    return Require(dialog_.UserClick(id), "Click", id);
}

DialogDriver& DialogDriver::Select(int id, int index) {
    return Require(dialog_.UserSelect(id, index), "Select", id);
}

DialogDriver& DialogDriver::SelectItem(int id, const std::string& itemText) {
    // Checking the kind first matters because FindExact throws a plain logic_error on other kinds;
    // here they give -1 and so end in a DriverError like a missing text.
    const int index = dialog_.HasItem(id) && dialog_.Item(id).IsListKind()
                          ? dialog_.Item(id).FindExact(itemText)
                          : -1;
    // An index of -1 short-circuits, so no input reaches the dialog.
    return Require(index >= 0 && dialog_.UserSelect(id, index), "SelectItem", id);
}

DialogDriver& DialogDriver::SelectRows(int id, const std::vector<int>& rows) {
    return Require(dialog_.UserSelectRows(id, rows), "SelectRows", id);
}

DialogDriver& DialogDriver::ClickPicture(int id, int x, int y) {
    return Require(dialog_.UserClickPicture(id, x, y), "ClickPicture", id);
}

DialogDriver& DialogDriver::ClickColumn(int id, int column) {
    return Require(dialog_.UserColumnClick(id, column), "ClickColumn", id);
}

DialogDriver& DialogDriver::MoveSlider(int id, int pos) {
    return Require(dialog_.UserMoveSlider(id, pos), "MoveSlider", id);
}

DialogDriver& DialogDriver::PickDate(int id, const LocalTime& date) {
    return Require(dialog_.UserPickDate(id, date), "PickDate", id);
}

DialogDriver& DialogDriver::Focus(int id) {
    return Require(dialog_.UserFocus(id), "Focus", id);
}

DialogDriver& DialogDriver::Hover(int id) {
    return Require(dialog_.UserHover(id), "Hover", id);
}

DialogDriver& DialogDriver::Leave(int id) {
    return Require(dialog_.UserLeave(id), "Leave", id);
}

// Only IsCreated is checked; the default button's id is then sent through UserCommand, not
// UserClick.
DialogDriver& DialogDriver::PressEnter() {
    Require(dialog_.IsCreated(), "PressEnter", dialog_.DefaultButton());
    dialog_.UserCommand(dialog_.DefaultButton());
    return *this;
}

// Sends IdCancel as a command, so it does not go through a click on a cancel button.
DialogDriver& DialogDriver::Close() {
    Require(dialog_.IsCreated(), "Close", IdCancel);
    dialog_.UserCommand(IdCancel);
    return *this;
}

// Call it before the action that opens the message box, since the answer has to be queued by then.
// The queue belongs to the context's service, not to this dialog.
DialogDriver& DialogDriver::AnswerMessage(std::string text, int answer) {
    auto* scripted = dynamic_cast<ScriptedMessageService*>(&Context().Messages());
    if (!scripted) throw DriverError("AnswerMessage needs the scripted message service");
    scripted->Expect(std::move(text), answer);
    return *this;
}

}  // namespace vq
