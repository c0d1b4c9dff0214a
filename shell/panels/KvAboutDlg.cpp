#include "shell/panels/KvAboutDlg.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "platform/TextMeasure.h"
#include "shell/app/KvConfirmDlg.h"
#include "shell/app/KvDocumentOpener.h"
#include "shell/app/VarnquilGL.h"

namespace {

using vq::ControlKind;

constexpr const char* kConnectQuestion = "インターネットに接続しても良いですか？";
constexpr const char* kCannotOpenSiteText = "サイトが開けません。";
// What the user can do when the desktop has no opener for the address.
constexpr const char* kInstallOpenerText =
    "サイトは xdg-open で開きます。xdg-utils をインストールしてください。";

const vq::DialogTemplate kAboutDlgTemplate{
    KvAboutDlg::kTemplateId,
    "ﾊﾞｰｼﾞｮﾝ情報",
    230,
    90,
    {
        {KvAboutDlg::kIcon, ControlKind::Picture, "", {8, 8, 24, 24}, 0, KvAboutDlg::kIconImage},
        {KvAboutDlg::kVersion, ControlKind::Static, "", {40, 8, 182, 10}},
        {KvAboutDlg::kCopyright, ControlKind::Static, "", {40, 22, 182, 10}},
        {KvAboutDlg::kFolder, ControlKind::Static, "", {40, 36, 182, 20}, vq::MultiLine},
        {KvAboutDlg::kSupportPage, ControlKind::PushButton, "サイトを見る", {8, 68, 62, 14}},
        {KvAboutDlg::kAgreement, ControlKind::PushButton, "使用許諾契約書", {76, 68, 70, 14}},
        {vq::IdOk, ControlKind::PushButton, "OK", {172, 68, 50, 14}, vq::DefaultButton},
    }};

// The lines of the folder's static.
constexpr int kFolderLines = 2;

// The folder, as "( folder )", broken into lines of the width. A folder too long for the
// static's lines leaves out the run of parts between its first and its last whose absence shows
// the most of it, marked ".../"; a last part too long by itself is still cut off at the end.
std::string FolderLines(const std::string& folder, int width, vq::TextMeasure& measure) {
    auto wrap = [&](const std::string& text) {
        return vq::WrapLines("( " + text + " )", width, measure);
    };
    auto fits = [](const std::string& wrapped) {
        return std::count(wrapped.begin(), wrapped.end(), '\n') < kFolderLines;
    };
    std::string shown = wrap(folder);
    if (fits(shown)) return shown;
    // Where each part begins; the folder ends with a separator.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i + 1 < folder.size(); ++i) {
        if (folder[i] == '/') starts.push_back(i + 1);
    }
    std::size_t fewest = folder.size();
    for (std::size_t first = 1; first + 1 < starts.size(); ++first) {
        for (std::size_t after = first + 1; after < starts.size(); ++after) {
            const std::size_t left = starts[after] - starts[first];
            if (left >= fewest) break;
            const std::string wrapped =
                wrap(folder.substr(0, starts[first]) + ".../" + folder.substr(starts[after]));
            if (!fits(wrapped)) continue;
            shown = wrapped;
            fewest = left;
        }
    }
    return shown;
}

}  // namespace

KvAboutDlg::KvAboutDlg(const std::string& programPath, KvDocumentOpener& documents,
                       vq::TextMeasure& measure, vq::Window* parent)
    : KvDialogBase(kAboutDlgTemplate, parent), documents_(documents), measure_(measure) {
    KvVersionInfo info;
    int numbers[4] = {0, 0, 0, 0};
    if (info.Load(programPath)) {
        info.GetProductVersion(numbers);
        copyright_ = info.GetLegalCopyright();
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s Version %d, %d, %d, %d", VarnquilGL::kDefaultTitle,
                  numbers[0], numbers[1], numbers[2], numbers[3]);
    version_ = text;
    const vq::PathParts parts = vq::SplitPath(programPath);
    folder_ = parts.drive + parts.folder;

    On(vq::Notify::Click, vq::IdOk, [this] { HidePanel(); });
    On(vq::Notify::Click, kSupportPage, [this] { OnSupportPage(); });
    On(vq::Notify::Click, kAgreement, [this] { OnAgreement(); });
}

void KvAboutDlg::OnInitDialog() {
    RelabelFromCatalog({{vq::kDialogCaption, "VERSION-DLG", "TITLE"},
                        {kSupportPage, "VERSION-DLG", "OPEN-URL"},
                        {kAgreement, "VERSION-DLG", "LICENSE-PAGE"}});
    Item(kVersion).SetText(version_);
    Item(kCopyright).SetText(copyright_);
    // The folder's two lines: a long folder breaks after a path separator, and one too long for
    // both lines loses parts from its middle, rather than running past the panel's edge.
    const int width = vq::DialogUnitsToPixels(Item(kFolder).Rectangle()).width;
    Item(kFolder).SetText(FolderLines(folder_, width, measure_));
}

void KvAboutDlg::OnSupportPage() {
    if (vq::ShowMessage(kConnectQuestion, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    if (documents_.Open(kSupportAddress)) return;
    std::string text = kCannotOpenSiteText;
    if (!documents_.Installed()) text += std::string("\n") + kInstallOpenerText;
    vq::ShowMessage(text, vq::MbOk | vq::MbIconWarning);
}

void KvAboutDlg::OnAgreement() {
    KvConfirmDlg agreement(true, documents_, this);
    RunModalChild(agreement);
}
