#include "platform/gui/ControlMetrics.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace vq {
namespace {

// A closed combo box is never drawn taller than a 22-pixel frame, whatever its list's height.
constexpr float kClosedComboLimit = 22;

}  // namespace

float FramePaddingFor(float height, float fontSize) {
    const float padding = (height - fontSize) / 2;
    return std::clamp(std::floor(padding), 0.0f, ImGui::GetStyle().FramePadding.y);
}

float TogglePaddingFor(float width, float height, float fontSize, bool captioned) {
    const float padding = FramePaddingFor(height, fontSize);
    return captioned ? padding : std::min(padding, FramePaddingFor(width, fontSize));
}

float ClosedFramePadding(float height, float fontSize) {
    return FramePaddingFor(std::min(height, kClosedComboLimit), fontSize);
}

float GroupCaptionInset() {
    return 8 * ImGui::GetStyle().FramePadding.x / 4;
}

float CaptionChrome(ControlKind kind, float height, float fontSize) {
    const ImGuiStyle& style = ImGui::GetStyle();
    switch (kind) {
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            // The box is as wide as the frame is high.
            return fontSize + 2 * FramePaddingFor(height, fontSize) + style.ItemInnerSpacing.x;
        case ControlKind::PushButton:
            return 2 * style.FramePadding.x;
        case ControlKind::GroupBox:
            return 2 * GroupCaptionInset();
        case ControlKind::ReportList:
            return 2 * style.CellPadding.x;
        default:
            return 0;
    }
}

float TitleBarHeight(float fontSize) {
    return fontSize + 2 * ImGui::GetStyle().FramePadding.y;
}

float TitleChrome(float fontSize) {
    const ImGuiStyle& style = ImGui::GetStyle();
    return 2 * style.FramePadding.x + fontSize + style.ItemInnerSpacing.x;
}

float CaptionHeight(ControlKind kind, float fontSize) {
    // A button's text starts below its frame padding and is cut at the frame's bottom edge.
    return kind == ControlKind::PushButton ? fontSize + ImGui::GetStyle().FramePadding.y : fontSize;
}

}  // namespace vq
