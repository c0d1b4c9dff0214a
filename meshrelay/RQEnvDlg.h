#pragma once

// Meshrelay's settings dialog: the converter program, the shared folder and the check interval.
// OK stores them into the settings and writes the settings file. A new folder is scanned from
// the next check on; a new interval counts from the next start.

#include <string>

#include "platform/Dialog.h"

struct KvServerSettings;

class RQEnvDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 129;

    enum ControlId {
        kChooseFolder = 1003,
        kFolder = 1004,
        kInterval = 1005,
        kChooseProgram = 1006,
        kProgram = 1007,
    };

    explicit RQEnvDlg(KvServerSettings& settings, vq::Window* owner = nullptr);

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnOK() override;

private:
    void OnProgram();
    void OnFolder();

    KvServerSettings& settings_;
    int interval_;
    std::string folder_;
    std::string program_;
};
