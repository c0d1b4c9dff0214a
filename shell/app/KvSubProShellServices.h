#pragma once

// The shell's main object and view, as far as the sub-program window calls them. The main
// object implements it and builds the window with it.
class KvSubProShellServices {
public:
    virtual ~KvSubProShellServices() = default;

    // Recomputes the start positions and display data of all loaded programs.
    virtual void RecalcStartPositions() = 0;
    // Resets all program slots and empties the sub-program registry.
    virtual void CloseAllNC() = 0;
    // Fits the 3-D view to the displayed objects.
    virtual void FitView() = 0;
    // Asks the 3-D view to be drawn again.
    virtual void RedrawView() = 0;
};
