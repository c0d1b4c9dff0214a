#pragma once

// The date dialog of the package builder: shows the main program's name and the date its file
// was made, and lets the user confirm the installation date that every installed file will
// carry. It starts at the file's modification date, local time, 12:00.

#include <ctime>
#include <string>

#include "platform/Clock.h"
#include "platform/Dialog.h"

class KvAppDateD : public vq::Dialog {
public:
    static constexpr int kTemplateId = 144;
    enum ControlId { kAppName = 1023, kInstallDate = 1026, kCreated = 1027 };

    KvAppDateD(std::string appName, std::time_t mainProgramWritten);

    // The date picked, after OK.
    const vq::LocalTime& InstallDate() const { return installDate_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    // Shown only: the package takes the main program's name as it is.
    std::string appName_;
    std::string created_;
    vq::LocalTime installDate_;
};
