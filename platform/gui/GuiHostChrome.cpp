// The main window's own parts: the menu bar, the status bar, and the order in which the
// framework's windows are drawn.

#include <imgui.h>

#include <algorithm>

#include "platform/gui/GlutWindow.h"
#include "platform/gui/GuiFonts.h"
#include "platform/gui/GuiHost.h"
#include "platform/gui/ImGuiSurface.h"

namespace vq {

// Draws the menu bar and status bar straight through ImGui each frame, and sorts the parentless
// windows into back-to-front order. A chosen menu item does not run its command while drawing: it
// queues an action, which checks the gate again before calling the command handler. The status bar
// fills the strip between the bottom of the work area and the bottom of the main window.
void GuiHost::DrawMenuBar() {
    if (menu_.empty() || !ImGui::BeginMainMenuBar()) return;
    // A modal dialog or a long operation keeps the menu waiting.
    const bool open = gate_.MainOpen();
    if (!open) ImGui::BeginDisabled();
    DrawMenuItems(menu_);
    if (!open) ImGui::EndDisabled();
    ImGui::EndMainMenuBar();
}

void GuiHost::DrawMenuItems(const std::vector<MenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        // The index serves as ID, so two items with the same text in one menu stay distinct to
        // ImGui.
        ImGui::PushID(static_cast<int>(i));
        fonts_->Want(item.text);
        if (item.separator) {
            ImGui::Separator();
        } else if (!item.items.empty()) {
            if (ImGui::BeginMenu(item.text.c_str(), item.enabled)) {
                DrawMenuItems(item.items);
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(item.text.c_str(), nullptr, false, item.enabled)) {
            // The command is copied into the action, which therefore does not depend on the item
            // still existing when it runs. The gate may have closed since the click, hence the
            // second test.
            actions_.Add([this, command = item.command] {
                if (onCommand_ && gate_.MainOpen()) onCommand_(command);
            });
        }
        ImGui::PopID();
    }
}

void GuiHost::DrawStatusBar() {
    if (paneWidths_.empty()) return;
    const Rect work = WorkArea();
    const float top = static_cast<float>(work.Bottom());
    const float width = static_cast<float>(glut_->Width());
    const float height = static_cast<float>(glut_->Height()) - top;
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##statusbar", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    // Begin has already taken the padding and border size, so the styles can go before the panes
    // are drawn.
    ImGui::PopStyleVar(2);
    // Fixed panes keep their width; the stretching ones share what is left.
    int fixed = 0;
    int stretching = 0;
    for (int w : paneWidths_) w > 0 ? fixed += w : ++stretching;
    // With a width of 800 and panes {100, 0, 0}, rest is 698 and each stretching pane gets 349.
    // Fixed panes wider than the window leave 0, not a negative width.
    const int rest = std::max(static_cast<int>(width) - fixed - 2, 0);
    int x = 0;
    ImGuiSurface surface(*ImGui::GetWindowDrawList(), *fonts_, ImVec2(0, top),
                         ImVec2(width, height), dpi_);
    for (std::size_t i = 0; i < paneWidths_.size(); ++i) {
        const int w = paneWidths_[i] > 0 ? paneWidths_[i] : rest / std::max(stretching, 1);
        const Rect pane{x, 1, w - 2, static_cast<int>(height) - 2};
        surface.DrawEdge(pane, EdgeStyle::Sunken);
        // Texts are matched to widths by index, so paneTexts_ needs an entry for every pane.
        surface.DrawText(pane.Deflated(3), paneTexts_[i], 0, TextVCenter | TextSingleLine);
        x += w;
    }
    ImGui::End();
}

std::vector<Window*> GuiHost::TopLevelInDrawOrder() const {
    // Normal windows, then the topmost band, then the modal dialogs, innermost last (in front).
    std::vector<Window*> normal, topmost, modal;
    for (Window* window : registry_.Windows()) {
        if (window->Parent() || !window->IsVisible()) continue;
        const auto* dialog = dynamic_cast<const Dialog*>(window);
        // Tested before the topmost flag, so a modal dialog that is also topmost still lands in
        // the front band.
        if (dialog && dialog->IsModal()) {
            modal.push_back(window);
        } else if (window->IsTopmost()) {
            topmost.push_back(window);
        } else {
            normal.push_back(window);
        }
    }
    // Registry order survives within each band: modal M, normal A, topmost T, normal B come out as
    // A, B, T, M.
    normal.insert(normal.end(), topmost.begin(), topmost.end());
    normal.insert(normal.end(), modal.begin(), modal.end());
    return normal;
}

}  // namespace vq
