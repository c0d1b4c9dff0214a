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

void ShowMeshrelayAbout() {
    vq::Dialog about(kAboutTemplate);
    about.DoModal();
}
