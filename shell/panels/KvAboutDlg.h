#pragma once

// The about box: the program's title and version, the copyright text of its version block and
// the program's folder; the support page, opened in the desktop's browser once the user agrees
// to connect, and the usage agreement (view only). Its texts are fixed when it is built.

#include <string>

#include "foundation/KvDialogBase.h"

class KvDocumentOpener;

namespace vq {
class TextMeasure;
}

class KvAboutDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 100;
    enum ControlId {
        kIcon = 1696,
        kVersion = 1989,
        kCopyright = 1697,
        kFolder = 2399,
        kSupportPage = 1658,
        kAgreement = 2036
    };
    // The picture the icon control shows.
    static constexpr int kIconImage = 1696;
    static constexpr const char* kSupportAddress = "https://support.brenvolt.example/varnquil/";

    // programPath: the program as it was started; its version block gives the numbers (0, 0,
    // 0, 0 and no copyright when it has none).
    // The opener shows the support page and the text the agreement dialog saves. The measure
    // is the font the panel is drawn with: the folder's line breaks after a path separator
    // where the folder is too long for one line.
    KvAboutDlg(const std::string& programPath, KvDocumentOpener& documents,
               vq::TextMeasure& measure, vq::Window* parent = nullptr);

    const std::string& VersionText() const { return version_; }
    const std::string& CopyrightText() const { return copyright_; }
    // The program's folder, whole (the panel may show it shortened).
    const std::string& FolderText() const { return folder_; }

protected:
    void OnInitDialog() override;

private:
    void OnSupportPage();
    void OnAgreement();

    KvDocumentOpener& documents_;
    vq::TextMeasure& measure_;
    std::string version_;
    std::string copyright_;
    std::string folder_;
};
