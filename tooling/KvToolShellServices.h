#pragma once

// The shell's dialog manager and panels, as far as the pages of the tool window call them, and
// what the tool window and the tool picker are handed of the shell when they are made.

#include "foundation/KvGLHandle.h"

class KvToolWindowServices;
class KvToolCalcParamEditor;

class KvToolShellServices {
public:
    virtual ~KvToolShellServices() = default;

    // Makes the previously active panel the active one again.
    virtual void ActivatePrevious() = 0;
    // Refreshes the rows of the calculation dialog and marks the tool picker changed; flag 1
    // also refills the holder choice of the tool list page.
    virtual void RefreshCalcDialogs(int flag) = 0;
};

// The shell as the tool window, the tool picker and their pages reach it.
struct KvToolWindowEnv {
    KvToolShellServices& shell;
    // The project, the view and the panels as the tool window reaches them; none for the
    // picker, which only names a tool.
    KvToolWindowServices* window = nullptr;
    // The calculation panel's parameter editor, which edits a tool's calculation block; none:
    // the tool page offers no editing of it.
    KvToolCalcParamEditor* editor = nullptr;
    // The view's GL context, in which the pages compile their tool and holder previews; empty:
    // the previews stay data.
    KvGLHandle gl{};
};
