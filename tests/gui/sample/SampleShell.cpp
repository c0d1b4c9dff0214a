/*
 * Turns a GuiHost into the sample's main window. The constructor installs the menu, status panes
 * and callbacks, then creates the panel and places it beside the view. The callbacks capture this,
 * so the shell has to live as long as the host may call them. View input, commands and drops are
 * recorded in public members; the menu's quit command and the window's close both end in OnClose.
 */
#include "tests/gui/sample/SampleShell.h"

#include <GL/freeglut.h>

#include "platform/AppContext.h"
#include "platform/Choosers.h"

namespace vqsample {
namespace {

void DrawView(int width, int height) {
    glClearColor(vq::RedOf(kViewColor) / 255.0f, vq::GreenOf(kViewColor) / 255.0f,
                 vq::BlueOf(kViewColor) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, so coordinates are pixels from the top left with y
    // growing downwards. In an 800 by 600 view the first vertex falls at 160, 480.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_TRIANGLES);
    glColor3f(0.9f, 0.9f, 0.3f);
    glVertex2f(width * 0.2f, height * 0.8f);
    glVertex2f(width * 0.5f, height * 0.55f);
    glVertex2f(width * 0.3f, height * 0.95f);
    glEnd();
    // Switched off again so that later drawing in the same context does not inherit the depth
    // test.
    glDisable(GL_DEPTH_TEST);
}

}  // namespace

SampleShell::SampleShell(vq::GuiHost& host) : host_(host) {
    using vq::MenuItem;
    host.SetMenu(
        {MenuItem::Submenu("ファイル",
                           {MenuItem::Command("開く　（NC）", kOpenCommand), MenuItem::Separator(),
                            MenuItem::Command("終了", kQuitCommand)}),
         MenuItem::Submenu("　環境設定　", {MenuItem::Command("パネル", kPanelCommand)}),
         MenuItem::Submenu("ヘルプ", {MenuItem::Command("バージョン情報", kAboutCommand)})},
        [this](int command) { OnCommand(command); });
    host.SetStatusPanes({0, 120, 160});
    host.SetPaneText(0, "準備完了");
    host.SetPaneText(1, "製品形状＋加工ワーク");
    host.SetPaneText(2, "NC: 元データ");
    host.SetViewHandlers({
        .draw = [this](int width, int height) { DrawView(width, height); },
        .reshape = {},
        .mouse = [this](const vq::MouseEvent& e) { viewMouse.push_back(e); },
        .motion = {},
        .wheel = [this](int delta, int, int) { wheelSteps += delta; },
        .key =
            [this](const vq::KeyEvent& e) {
                // Presses only; releases are not recorded.
                if (e.down) viewKeys.push_back(e);
            },
        // The overlay is asked for every frame; the view's picture only when it changed.
        .overlay =
            [this](vq::ViewOverlay&) {
                // Empty until a test sets it, and calling an empty std::function throws.
                if (everyFrame) everyFrame();
            },
    });
    host.SetKeyHook([this](const vq::KeyEvent& key) { return OnKey(key); });
    host.SetCloseHandler([this] { OnClose(); });
    // All paths are kept, but the pane names only the last one. The list must hold at least one
    // path for back().
    host.SetDropHandler([this](const std::vector<std::string>& paths) {
        dropped.insert(dropped.end(), paths.begin(), paths.end());
        host_.SetPaneText(0, paths.back() + " 読み込み中");
    });

    panel.CreatePanel();
    const vq::Rect& size = panel.Placement();
    // The extra 10 matches the 5 left on each side of the panel in the move below: a panel 400
    // wide gets a column of 410.
    host.SetPanelColumn(size.width + 10);
    const vq::Rect work = host.WorkArea();
    MoveWindowInScreen(panel, host.ViewArea().Right() + 5, work.y + 30, work.Right() - 5,
                       work.Bottom());
    panel.ShowPanel();
}

// The command is recorded before it is acted on, unknown ones included. Cases that break give the
// focus back to the view; showing the panel returns early so that the panel keeps it.
void SampleShell::OnCommand(int command) {
    commands.push_back(command);
    switch (command) {
        case kOpenCommand:
            vq::ChooseFiles(
                {vq::FileChooserMode::OpenMultiple, "NC File (*.nc)|*.nc|All Files (*.*)|*.*|"});
            break;
        case kQuitCommand:
            OnClose();
            return;
        case kPanelCommand:
            panel.ShowPanel();
            panel.Activate();
            return;
        case kAboutCommand:
            vq::ShowMessage("Varnquil GUI サンプル", vq::MbOk | vq::MbIconInformation);
            break;
        default:
            break;
    }
    host_.FocusView();
}

// As the dialog manager's keyboard hook: Tab, Shift+Tab, Up and Down move the focus of the
// shown panel unless it runs a modal child; the panel then takes the keyboard.
bool SampleShell::OnKey(const vq::KeyEvent& key) {
    if (!key.down || !panel.IsVisible() || panel.GetModalChild()) return false;
    // The special flag has to be checked along with the code, since GLUT numbers its special keys
    // in the range of ordinary characters: GLUT_KEY_UP is 101, which is also the letter e.
    const bool tab = !key.special && key.key == 9;
    const bool up = key.special && key.key == GLUT_KEY_UP;
    const bool down = key.special && key.key == GLUT_KEY_DOWN;
    if (!tab && !up && !down) return false;
    // Shift reverses Tab alone; Shift with Down still moves forward.
    if (up || (tab && (key.modifiers & vq::ModShift))) {
        panel.PrevControl();
    } else {
        panel.NextControl();
    }
    panel.Activate();
    return true;
}

// Counted before the question is asked, so requests the user then cancels are included.
void SampleShell::OnClose() {
    ++closeRequests;
    if (vq::ShowMessage("終了しますか？", vq::MbOkCancel | vq::MbIconQuestion) == vq::IdOk) {
        host_.Quit(0);
    }
}

}  // namespace vqsample
