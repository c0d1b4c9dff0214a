#pragma once

// What every panel reads of the program's settings wherever it is made: the face colour of the
// coloured buttons and whether the progress window keeps in front. The program's settings
// (KvParam) implement it, and the main object provides them through the application context;
// without them the panels take the built-in defaults.

class KvPanelSettings {
public:
    virtual ~KvPanelSettings() = default;

    // BTN-COLOR: the face of the coloured buttons, 0x00BBGGRR.
    virtual int ButtonFace() const = 0;
    // RUN-FRONT: the progress window keeps in front of the others (not 0).
    virtual int RunInFront() const = 0;
    virtual void SetRunInFront(int front) = 0;
};
