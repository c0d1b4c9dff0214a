/*
 * Shows the fixed about box as a modal dialog and turns menu texts with accelerator marks into
 * plain labels.
 */
#include "meshrelay/MeshrelayAbout.h"

#include "platform/Dialog.h"
#include "platform/MessageService.h"

namespace {

constexpr int kAboutTemplateId = 100;

// clang-format off
const vq::DialogTemplate kAboutTemplate{
    kAboutTemplateId,
    "バージョン情報 Meshrelay",
    170,
    50,
    {
        {vq::kStaticId, vq::ControlKind::Static, "Meshrelay Version 1.0", {10, 10, 110, 8}},
        {vq::IdOk, vq::ControlKind::PushButton, "OK", {113, 28, 50, 14}, vq::DefaultButton},
    }};
// clang-format on

}  // namespace

std::string MenuLabel(std::string_view text) {
    std::string label;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the mark and takes the next byte unseen: "(&A)" gives "(A)" and "&&" gives
        // "&". An "&" at the very end stays.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        label += text[i];
    }
    return label;
}

void ShowMeshrelayAbout() {
    vq::Dialog about(kAboutTemplate);
    about.DoModal();
}
