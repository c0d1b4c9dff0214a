#pragma once

// The shell's dialog manager and panels, as far as the pages of the tool window call them. The
// shell implements it and hands it to the application context.

class KvToolShellServices {
public:
    virtual ~KvToolShellServices() = default;

    // Makes the previously active panel the active one again.
    virtual void ActivatePrevious() = 0;
    // Refreshes the rows of the calculation dialog and marks the tool picker changed; flag 1
    // also refills the holder choice of the tool list page.
    virtual void RefreshCalcDialogs(int flag) = 0;
};
