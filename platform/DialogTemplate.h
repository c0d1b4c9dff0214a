#pragma once

// A dialog template: the dialog's caption and size and its controls, each with its id, kind,
// caption, rectangle and style. Templates are data, written as constant tables beside the
// dialog class. The order of the controls is their z-order and tab order; radio groups follow
// it too.

#include <string>
#include <vector>

#include "platform/DrawSurface.h"

namespace vq {

enum class ControlKind {
    Static,       // a label
    GroupBox,     // a frame with a caption around other controls
    Edit,         // one line, or several with MultiLine
    CheckBox,     // 0 clear, 1 checked
    RadioButton,  // one of a group (see Group)
    PushButton,   // OwnerDraw: drawn by its attached widget (colour buttons)
    ComboBox,     // editable text with a drop-down list
    DropList,     // drop-down list without editing
    ListBox,
    ReportList,  // rows of cells under column headers
    TabControl,  // tab labels; the pages are child dialogs the owner shows and hides
    Slider,
    ProgressBar,
    DatePicker,
    Picture,  // a static image (Image) or a frame the owner draws into
};

enum ControlStyle : unsigned {
    Hidden = 0x1,
    Disabled = 0x2,
    // The first radio button of a group: a group runs from it over the following radio
    // buttons (other kinds in between are skipped) up to the next one with this style.
    Group = 0x4,
    ReadOnly = 0x8,
    MultiLine = 0x10,
    DefaultButton = 0x20,  // pressed by the Enter key
    OwnerDraw = 0x40,
    MultiSelect = 0x80,     // list boxes and report lists
    FullRowSelect = 0x100,  // report lists
    NoTabStop = 0x200,
    Vertical = 0x400,  // sliders
    // Takes the user's input while a long operation pumps messages and everything else waits:
    // the cancel button of the operation's progress window.
    WhileBusy = 0x800,
};

// Control id of no control: a template refers to the dialog's own caption with it.
constexpr int kDialogCaption = 0;
// Id of labels and frames that nothing refers to; may repeat.
constexpr int kStaticId = -1;

struct ControlTemplate {
    int id = kStaticId;
    ControlKind kind = ControlKind::Static;
    std::string caption{};
    // In dialog units; an empty rectangle leaves the layout to the host.
    Rect rect{};
    unsigned style = 0;
    // Picture buttons and static pictures: the number of the image the host shows.
    int image = 0;
};

struct DialogTemplate {
    int id = 0;
    std::string caption{};
    int width = 0;  // dialog units
    int height = 0;
    std::vector<ControlTemplate> controls{};
};

// Dialog units are quarters of the dialog font's average character width and eighths of its
// height (the context's dialogBaseUnits): a caption measured in them fits at any resolution.
Rect DialogUnitsToPixels(const Rect& dialogUnits);
// The fewest dialog units that span at least the pixels, across and down.
int PixelsToDialogUnitsX(int pixels);
int PixelsToDialogUnitsY(int pixels);

}  // namespace vq
