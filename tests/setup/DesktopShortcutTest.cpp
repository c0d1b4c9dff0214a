/*
 * Checks the shortcut writer in two steps: the quoting of a program path on its own, then a whole
 * entry written to a temporary folder and compared byte for byte, with its mode and the result for
 * a target that cannot be created.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/FileIo.h"
#include "setup/DesktopShortcut.h"
#include "tests/support/TempFolder.h"

namespace {

// What the Exec line must hold for a program path, character for character as in the file.
TEST(DesktopShortcut, ExecArgumentsAreQuotedAndEscapedTwice) {
    struct Case {
        std::string path;
        std::string inFile;
    };
    // One backslash in a path becomes two by the quoting and four by the string escape. A percent
    // sign is doubled because a single one starts a field code in an Exec line.
    const Case cases[] = {
        {"/opt/Varnquil/Varnquil", R"("/opt/Varnquil/Varnquil")"},
        {"/home/u/My Apps/Varnquil", R"("/home/u/My Apps/Varnquil")"},
        {"/home/u/加工/Varnquil", R"("/home/u/加工/Varnquil")"},
        // Inside the quotes '"', '`', '$' and '\' get a backslash; then the string value's own
        // escape doubles every backslash.
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a`b", R"("/a\\`b")"},
        {"/a$HOME", R"("/a\\$HOME")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/x", R"("/100%%/x")"},
        {"/a;b&c|d<e>f'g*h?i#j(k)l~m", R"("/a;b&c|d<e>f'g*h?i#j(k)l~m")"},
        {"/a\nb\tc", R"("/a\nb\tc")"},
    };
    for (const Case& c : cases) EXPECT_EQ(vqsetup::QuoteExecArgument(c.path), c.inFile) << c.path;
}

TEST(DesktopShortcut, TheEntryStartsTheProgramInItsFolder) {
    vqtest::TempFolder dir;
    const std::string link = dir.File("Varnquil.desktop");
    // The folder holds one real backslash. The Path line has no quotes, so only the string escape
    // applies and two come out.
    ASSERT_EQ(CreateDesktopShortcut("/opt/My Apps/Varnquil", "/opt/My Apps\\x", "Varnquil", link),
              1);
    EXPECT_EQ(vq::ReadWholeFile(link),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.0\n"
              "Name=Varnquil\n"
              "Exec=\"/opt/My Apps/Varnquil\"\n"
              "Path=/opt/My Apps\\\\x\n"
              "Terminal=false\n");
    struct stat st {};
    ASSERT_EQ(::stat(link.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The folder of the link does not exist, so nothing can be written and the result is 0.
    EXPECT_EQ(CreateDesktopShortcut("/x", "/", "x", dir.File("missing/x.desktop")), 0);
}

}  // namespace
