#pragma once

// The installer's banner, drawn here: the picture at the top of its two dialogs (images 129 and
// 132), a milled pocket and its tool path on a band of the program's colours, as large as the
// picture control that shows it. Each dialog hands it to the window when it opens.

#include "platform/Dialog.h"

// Registers the banner for the dialog's picture control, sized to the control.
void RegisterSetupBanner(const vq::Dialog& dialog, int control);
