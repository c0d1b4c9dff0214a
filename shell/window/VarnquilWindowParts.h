#pragma once

// The main program's window as main() composes it: the GUI host with its pictures, the 3-D view
// on the main object, the dialog manager with its panels, the main menu and the tool bar. The
// GUI tests compose the same parts through it, so what they check is what the program runs.

#include <memory>
#include <string>
#include <vector>

#include "platform/DrawSurface.h"
#include "shell/app/VarnquilStartup.h"

namespace vq {
class AppContext;
class GuiHost;
}  // namespace vq
class KvGLMenu;
class KvMenu32;
class VarnquilGuiView;

class VarnquilWindowParts : public VarnquilWindowSide {
public:
    explicit VarnquilWindowParts(vq::AppContext& context);
    ~VarnquilWindowParts() override;
    VarnquilWindowParts(const VarnquilWindowParts&) = delete;
    VarnquilWindowParts& operator=(const VarnquilWindowParts&) = delete;

    VarnquilView* OpenWindow(VarnquilGL& main, const std::string& title, int width, int height,
                             const std::vector<std::string>& glutArguments) override;
    void ShowStartPicture() override;
    int RunMainLoop(VarnquilGL&) override;
    // The tool bar and the dialog manager reach the main object (its settings, its busy gate,
    // its calculation panel hook) to their end.
    void CloseWindow() override;

    // The parts while the window is open; null before it and (menu and tool bar) after
    // CloseWindow.
    vq::GuiHost* Host() { return host_.get(); }
    VarnquilGuiView* View() { return view_.get(); }
    KvGLMenu* Menu() { return menu_.get(); }
    KvMenu32* ToolBar() { return toolBar_.get(); }

private:
    // The dialog manager with its panels, the main menu, the tool bar over the 3-D area, and the
    // window's own events.
    void CreateMenus(VarnquilGL& main);
    // The tool bar wraps into the window's width; no panel moves it.
    void FitToolBar();
    // The panels lined up against the right edge, clear of the tool bar.
    void LineUpPanels();
    // What the panels keep clear of: the tool bar with room for a title bar under it.
    vq::Rect BarRoom() const;
    void UpdateMenu(VarnquilGL& main);
    // The main window's close box: the quit question, also while a calculation runs.
    void OnCloseRequest(VarnquilGL& main);

    vq::AppContext& context_;
    std::unique_ptr<vq::GuiHost> host_;
    std::unique_ptr<VarnquilGuiView> view_;
    std::unique_ptr<KvGLMenu> menu_;
    std::unique_ptr<KvMenu32> toolBar_;
    // The timer that ends the program once a calculation stopped for a close; 0: none.
    int quitTimer_ = 0;
};
