// The main menu's layout, its catalogue texts and the recent-project submenu.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "platform/Clipboard.h"
#include "shell/app/KvClipboard.h"
#include "shell/menu/KvMainMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "tests/shell/MenuTestSupport.h"
#include "tests/support/TestContext.h"

namespace {

// Collects the ids of the items that can be chosen directly, in list order. Separators and items
// that open a submenu are left out and nothing is searched recursively, so the recent-project ids
// appear only when the submenu's own items are passed in.
std::vector<int> Commands(const std::vector<vq::MenuItem>& items) {
    std::vector<int> out;
    for (const vq::MenuItem& item : items) {
        if (!item.separator && item.items.empty()) out.push_back(item.command);
    }
    return out;
}

// Looks at one fixed position of the first heading and returns null when that heading is too short
// or the item there has no children. The pointer leads into the menu passed in, so it is valid
// only while that menu is neither destroyed nor assigned again.
const vq::MenuItem* RecentSubmenu(const std::vector<vq::MenuItem>& menu) {
    const std::vector<vq::MenuItem>& file = menu.at(0).items;
    if (file.size() <= static_cast<std::size_t>(kRecentMenuPosition)) return nullptr;
    const vq::MenuItem& item = file[kRecentMenuPosition];
    return item.items.empty() ? nullptr : &item;
}

// The predicate given to BuildMainMenu decides which items are enabled. It refuses 32774 alone,
// which is why the first item of the second heading is expected disabled and its neighbour
// enabled.
TEST(KvMainMenu, SevenHeadingsHoldTheThirtyTwoCommandsAndTheErrorListInMenuOrder) {
    vqtest::TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    const auto menu = BuildMainMenu(settings, [](int command) { return command != 32774; });
    ASSERT_EQ(menu.size(), 7u);
    EXPECT_EQ(menu[0].text, "ファイル");
    EXPECT_EQ(menu[2].text, "　情報　");
    std::vector<int> all;
    for (const vq::MenuItem& heading : menu) {
        for (int command : Commands(heading.items)) all.push_back(command);
    }
    // The ids are not ascending: the vector comparison checks order as well as content, so a
    // command moved to another place or heading fails here even if no id is lost. The 33 entries
    // are the 32 commands plus the error list.
    const std::vector<int> expected{32820, 32821, 32818, 32822, 32776, 32783, 32794, 32777, 32796,
                                    32784, 32774, 32775, 32836, 32809, 32810, 32811, 32812, 32813,
                                    32814, 32799, 32800, 32801, 32802, 32804, 32805, 32780, 32785,
                                    32788, 32787, 32806, 32807, 32790, 32781};
    EXPECT_EQ(all, expected);
    // Positions in items count separators too, so index 7 is not the eighth command: the separator
    // at index 4 comes before it.
    EXPECT_EQ(menu[0].items[7].text, "編集 （ワ－ク）");
    EXPECT_TRUE(menu[0].items[4].separator);
    EXPECT_FALSE(menu[1].items[0].enabled) << "a command without a handler is disabled";
    EXPECT_TRUE(menu[1].items[1].enabled);
    EXPECT_EQ(RecentSubmenu(menu), nullptr) << "no recent projects: no submenu";
}

TEST(KvMainMenu, RecentProjectsFormOneSubmenuThatFollowsTheListOrder) {
    vqtest::TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    // The paths are added c, b, a, and the latest one goes to the front, so the menu must list a,
    // b, c.
    for (const char* path : {"/p/c.prj", "/p/b.prj", "/p/a.prj"}) settings.AddRecentProject(path);
    auto all = [](int) { return true; };
    auto menu = BuildMainMenu(settings, all);
    const vq::MenuItem* recent = RecentSubmenu(menu);
    // The assertion ends the test on null, since the lines below dereference the pointer.
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text, "最近使ったプロジェクト");
    ASSERT_EQ(recent->items.size(), 4u);
    // Project ids follow the position in the list, 32825 for the first and one more for each next.
    // The delete entry keeps its own id 32835, whatever the number of projects: with three paths
    // it is not 32828.
    const std::vector<std::pair<std::string, int>> expected{
        {"/p/a.prj", 32825}, {"/p/b.prj", 32826}, {"/p/c.prj", 32827}, {"履歴を削除", 32835}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recent->items[i].text, expected[i].first);
        EXPECT_EQ(recent->items[i].command, expected[i].second);
    }

    // Reopening b moves it first; the rebuilt menu holds one submenu with each path once.
    settings.AddRecentProject("/p/b.prj");
    // The assignment replaces the items that recent pointed into, so the submenu has to be looked
    // up again before it is used.
    menu = BuildMainMenu(settings, all);
    int submenus = 0;
    // Counts the items with children; a rebuild that added a second submenu beside the first would
    // give 2.
    for (const vq::MenuItem& item : menu[0].items) submenus += !item.items.empty();
    EXPECT_EQ(submenus, 1);
    recent = RecentSubmenu(menu);
    ASSERT_NE(recent, nullptr);
    std::vector<std::string> paths;
    for (const vq::MenuItem& item : recent->items) paths.push_back(item.text);
    EXPECT_EQ(paths, (std::vector<std::string>{"/p/b.prj", "/p/a.prj", "/p/c.prj", "履歴を削除"}));

    // An empty entry in between has no item, and its id is skipped.
    settings.recentProjects[1].clear();
    // The menu is assigned before RecentSubmenu receives it, so the pointer leads into the new
    // one. The list is now b, empty, c: b keeps 32825 and c keeps 32827, because an id belongs to
    // the list position and not to the visible row.
    recent = RecentSubmenu(menu = BuildMainMenu(settings, all));
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(Commands(recent->items), (std::vector<int>{32825, 32827, 32835}));
}

TEST(KvMainMenu, ALoadedCatalogueRelabelsHeadingsCommandsAndTheRecentSubmenu) {
    vqtest::TestContext ctx;
    KvMsgCatalog catalog;
    catalog.LoadBytes(vqtest::MenuCatalogueBytes());
    ASSERT_TRUE(catalog.IsComplete());
    // The context is handed the address of a local object, and the catalogue has to be in place
    // before BuildMainMenu runs for its texts to appear.
    ctx.Context().Provide<KvMsgSource>(&catalog);
    KvParam settings{KvParam::DefaultsOnly{}};
    settings.AddRecentProject("/p/a.prj");
    const auto menu = BuildMainMenu(settings, [](int) { return true; });
    // The texts are numbered on through the menu: 0 to 6 for the headings, 7 for the first
    // command, 38 for the last, then 39 for the submenu and 40 for its delete entry. Project paths
    // are not taken from the catalogue.
    EXPECT_EQ(menu[0].text, "M0");
    EXPECT_EQ(menu[6].text, "M6");
    EXPECT_EQ(menu[0].items[0].text, "M7");
    EXPECT_EQ(menu[0].items[0].command, 32820) << "the command id stays";
    EXPECT_EQ(menu[6].items.back().text, "M38");
    const vq::MenuItem* recent = RecentSubmenu(menu);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text, "M39");
    EXPECT_EQ(recent->items[0].text, "/p/a.prj");
    EXPECT_EQ(recent->items.back().text, "M40");
    // Locals are destroyed in reverse order, so catalog goes before ctx. Withdrawing the pointer
    // keeps the context from holding the address of a destroyed object.
    ctx.Context().Provide<KvMsgSource>(nullptr);
}

// Keeps each text it is given and reports success, so a test can check both the content and the
// number of copies.
class RecordingClipboard : public vq::ClipboardService {
public:
    bool SetClipboardText(const std::string& text) override {
        texts.push_back(text);
        return true;
    }
    std::vector<std::string> texts;
};

TEST(KvClipboard, ResultsAreCopiedOnlyWithInfoClipOn) {
    vqtest::TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    settings.infoClip = 1;
    // The flag is already on here, so the refusal can only come from the absent clipboard service.
    EXPECT_FALSE(CopyToClipboard(settings, "X 1.000")) << "no window, no clipboard";
    RecordingClipboard clipboard;
    ctx.Context().Provide<vq::ClipboardService>(&clipboard);
    // Now the service is present and the flag is off, the opposite case. The single entry expected
    // in texts at the end also shows that this refused call never reached the service.
    settings.infoClip = 0;
    EXPECT_FALSE(CopyToClipboard(settings, "X 1.000"));
    settings.infoClip = 1;
    EXPECT_TRUE(CopyToClipboard(settings, "距離 12.500"));
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"距離 12.500"});
    ctx.Context().Provide<vq::ClipboardService>(nullptr);
}

}  // namespace
