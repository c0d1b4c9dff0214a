#pragma once

// The renumber dialog ("No 付け替え"): the start number and the step with which the tool list
// renumbers every tool in list order. Created on the stack for one modal run.

#include <span>

#include "platform/Dialog.h"
#include "platform/MessageService.h"
#include "tooling/KvToolRecord.h"

class KvToolNoDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 226;
    enum ControlId { kStart = 1843, kStep = 1844 };
    static constexpr int kMaxStart = 1000;
    static constexpr int kMaxStep = 10;

    explicit KvToolNoDlg(vq::Window* parent = nullptr);

    // Tool i (in list order) gets start + i x step. The old numbers play no part, so new
    // numbers may pass over old ones in any order.
    void Renumber(std::span<KvToolRecord> tools) const;

    int start = 1;
    int step = 1;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
};
