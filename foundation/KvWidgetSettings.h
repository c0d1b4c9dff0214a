#pragma once

// What the shared panel widgets read and write of the settings object: the face colour of
// colour buttons (BTN-COLOR) and the progress dialog's keep-in-front flag (RUN-FRONT). The
// settings provide it through the application context; before they exist the widgets use their
// defaults.

class KvWidgetSettings {
public:
    virtual ~KvWidgetSettings() = default;
    // BTN-COLOR, a 0x00BBGGRR colour.
    virtual unsigned GetButtonColor() const = 0;
    virtual int GetRunFront() const = 0;
    virtual void SetRunFront(int value) = 0;
};
