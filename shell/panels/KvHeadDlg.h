#pragma once

// "ヘッド指定": gives a machine head name to all steps of the project or to a range of them. The
// calculation panel builds it for one modal run, preset to the focused row's step; it stays open
// after each change so that several ranges can be named in turn.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialog.h"

class KvProject;

class KvHeadDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 240;
    enum ControlId {
        kHeadLabel = 2236,
        kHeadList = 1963,
        kAllSteps = 1930,
        kSomeSteps = 1961,
        kFirst = 1962,
        kFromTo = 2237,
        kLast = 1964,
    };
    static constexpr const char* kEraseEntry = "ヘッド名消去";

    // The head names of the tool library, or none when the tool dialog does not exist (then
    // the list also lacks the erase entry). onRenamed lets the calculation panel re-show its
    // rows' tool texts.
    KvHeadDlg(KvProject& project, std::optional<std::vector<std::string>> headNames,
              std::function<void()> onRenamed, vq::Window* parent = nullptr);

    int range = 0;  // 0 all steps, 1 the steps first..last
    int first = 0;
    int last = 0;
    int presetStep = -1;  // 0-based; -1 none
    std::string headName;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    void EnableRange();
    std::string EraseText() const;

    KvProject& project_;
    std::optional<std::vector<std::string>> headNames_;
    std::function<void()> onRenamed_;
};
