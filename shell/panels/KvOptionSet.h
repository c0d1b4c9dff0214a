#pragma once

// The data conversion and sheet import page of the environment window ("オプション"): the CAD
// converter program and its fitness values, the conversion server and client buttons, and the
// instruction sheet import (format, line counts, spreadsheet columns). Like the other settings
// pages it shows the values last loaded and stores them only with "更新".

#include <functional>
#include <string>

#include "platform/Dialog.h"

class KvParam;

class KvOptionSet : public vq::Dialog {
public:
    static constexpr int kTemplateId = 237;
    enum ControlId {
        kTransUse = 1893,
        kChooseProgram = 1905,
        kTransExe = 1894,
        kTransSrf = 1895,
        kTransCrv = 1896,
        kServer = 2441,
        kClient = 2442,
        kCsvType = 2074,
        kPrjFolder = 2474,
        kHeader = 1925,
        kLines = 1912,
        kNoPos = 1901,
        kNcPos = 1899,
        kProjPos = 2039,
        kNcUse = 1898,
        kNcPath = 1020,
        kHomeX = 1913,
        kHomeY = 1914,
        kHomeZ = 1915,
        kToolAdd = 1908,
        kToolPos = 1897,
        kToolDrl = 2054,
        kDiamPos = 1926,
        kRadiPos = 1927,
        kWorkPos = 2067,
        kWindow = 2071,
        kAutoCalc = 2079,
        kWorkTolSet = 2052,
        kWorkXtol = 2053,
        kIgesPos = 2415,
        kKoral = 2445,
        kKoralToolOw = 2469,
        kSlimShank = 2470,
    };
    static constexpr int kColumnCount = 11;

    // mainProgram: the main program's path, beside which the conversion programs lie. pump
    // keeps the windows redrawn while the client is waited for.
    KvOptionSet(std::string mainProgram, std::function<void()> pump, vq::Window* parent = nullptr);

    void LoadFromParam(KvParam& settings);
    void StoreToParam(KvParam& settings);
    // How long the conversion client is waited for.
    void SetClientTimeout(int ms) { clientTimeoutMs_ = ms; }

protected:
    void OnInitDialog() override;
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void OnApply();
    void OnChooseProgram();

    std::string mainProgram_;
    std::function<void()> pump_;
    int clientTimeoutMs_ = 30 * 60 * 1000;
    KvParam* settings_ = nullptr;

    int transUse_ = 0;
    std::string transExe_;
    double transSrf_ = 1.5;
    double transCrv_ = 0.6;
    int csvType_ = -1;
    int prjFolder_ = 0;
    int header_ = 0;
    int lines_ = 1;
    int ncUse_ = 0;
    std::string ncPath_;
    int toolAdd_ = 0;
    int toolDrl_ = 0;
    int window_ = 0;
    int autoCalc_ = 0;
    int workTolSet_ = 0;
    double workXtol_ = 1.0;
    int koral_ = 0;
    int koralToolOw_ = 0;
    double slimShank_ = 0.0;
    std::string columns_[kColumnCount];
};
