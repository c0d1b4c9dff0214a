#pragma once

// Drives a dialog the way a user would, for tests:
//
//     vq::DialogDriver ui(dlg);
//     ui.SetText(1862, "150").Click(1864);
//     EXPECT_EQ(ui.Text(1026), "1500");
//
// Every action goes through the same input path as the GUI host (Dialog::User...). An action a
// user could not take (a hidden or disabled control, a row that is not there) throws
// DriverError, so a test cannot pass by pressing a button the dialog has switched off.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Dialog.h"

namespace vq {

class DriverError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class DialogDriver {
public:
    explicit DialogDriver(Dialog& dialog) : dialog_(dialog) {}

    Dialog& Target() { return dialog_; }

    // Actions.
    DialogDriver& SetText(int id, std::string text);
    DialogDriver& Click(int id);
    // A left click on a picture control at (x, y) of its pixels.
    DialogDriver& ClickPicture(int id, int x, int y);
    DialogDriver& Select(int id, int index);  // list, combo box, report list row, tab
    DialogDriver& SelectItem(int id, const std::string& itemText);
    DialogDriver& SelectRows(int id, const std::vector<int>& rows);
    DialogDriver& ClickColumn(int id, int column);
    DialogDriver& MoveSlider(int id, int pos);
    DialogDriver& PickDate(int id, const LocalTime& date);
    DialogDriver& Focus(int id);
    DialogDriver& Hover(int id);
    DialogDriver& Leave(int id);
    DialogDriver& PressEnter();
    DialogDriver& Close();  // Escape or the close box
    // Queues the answer to the next message box; needs the scripted message service.
    DialogDriver& AnswerMessage(std::string text, int answer);

    // State.
    std::string Text(int id) const { return dialog_.Item(id).Text(); }
    int Checked(int id) const { return dialog_.Item(id).Check(); }
    int Selection(int id) const { return dialog_.Item(id).Selection(); }
    std::vector<int> SelectedRows(int id) const { return dialog_.Item(id).SelectedRows(); }
    int RowCount(int id) const { return dialog_.Item(id).RowCount(); }
    std::string Cell(int id, int row, int column) const {
        return dialog_.Item(id).Cell(row, column);
    }
    std::vector<std::string> Items(int id) const { return dialog_.Item(id).Items(); }
    int Pos(int id) const { return dialog_.Item(id).Pos(); }
    bool IsEnabled(int id) const { return dialog_.Item(id).IsEnabled(); }
    bool IsVisible(int id) const { return dialog_.Item(id).IsVisible(); }
    int FocusId() const { return dialog_.FocusId(); }
    const Control& Item(int id) const { return dialog_.Item(id); }
    bool HasEnded() const { return dialog_.HasEnded(); }
    int EndCode() const { return dialog_.EndCode(); }

private:
    DialogDriver& Require(bool done, const char* action, int id);

    Dialog& dialog_;
};

}  // namespace vq
