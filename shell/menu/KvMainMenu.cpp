/*
 * Builds the main menu as plain data for the GUI host. The headings are made first, the entry
 * tables then fill them by heading index, and the recent projects go in last at a fixed place.
 * Texts come from the message catalogue where it has them, and the caller's predicate decides
 * which commands are enabled.
 */
#include "shell/menu/KvMainMenu.h"

#include "foundation/KvMsgCatalog.h"
#include "foundation/KvParam.h"
#include "shell/menu/KvMenuCommands.h"

std::string MenuText(int member, const char* builtIn) {
    if (std::optional<std::string> text = LookupCatalogText(MsgId{kMenuGroup, member})) {
        return *text;
    }
    return builtIn;
}

namespace {

vq::MenuItem RecentMenu(const KvParam& settings, const std::function<bool(int)>& enabled) {
    std::vector<vq::MenuItem> items;
    for (int i = 0; i < KvParam::kRecentCount; ++i) {
        const std::string& path = settings.recentProjects[static_cast<std::size_t>(i)];
        // An empty entry has no item; its id is skipped.
        if (path.empty()) continue;
        // The id follows the list position, not the item's place in the submenu. With entries 0
        // and 2 filled, the ids are kRecentFirst and kRecentFirst + 2, which OnRecentProject turns
        // back into 0 and 2.
        vq::MenuItem item = vq::MenuItem::Command(path, KvCmd::kRecentFirst + i);
        item.enabled = enabled(item.command);
        items.push_back(std::move(item));
    }
    vq::MenuItem clear = vq::MenuItem::Command(MenuText(kMenuRecentClearMember, kRecentClearText),
                                               KvCmd::kRecentClear);
    clear.enabled = enabled(KvCmd::kRecentClear);
    items.push_back(std::move(clear));
    return vq::MenuItem::Submenu(MenuText(kMenuRecentTitleMember, kRecentMenuTitle),
                                 std::move(items));
}

}  // namespace

std::vector<vq::MenuItem> BuildMainMenu(const KvParam& settings,
                                        const std::function<bool(int)>& enabled) {
    std::vector<vq::MenuItem> headings;
    for (int h = 0; h < kMenuHeadingCount; ++h) {
        headings.push_back(vq::MenuItem::Submenu(MenuText(h, kMenuHeadings[h]), {}));
    }
    for (std::size_t i = 0; i < kMenuEntries.size(); ++i) {
        const KvMenuEntry& entry = kMenuEntries[i];
        // The catalogue member follows from the position in the table, so moving or inserting an
        // entry shifts the texts of those after it.
        vq::MenuItem item = vq::MenuItem::Command(
            MenuText(kMenuFirstItemMember + static_cast<int>(i), entry.text), entry.command);
        item.enabled = enabled(entry.command);
        auto& items = headings[static_cast<std::size_t>(entry.heading)].items;
        items.push_back(std::move(item));
        if (entry.separatorAfter) items.push_back(vq::MenuItem::Separator());
    }
    // These entries have no catalogue member and keep their built-in text.
    for (const KvMenuEntry& entry : kExtraMenuEntries) {
        vq::MenuItem item = vq::MenuItem::Command(entry.text, entry.command);
        item.enabled = enabled(entry.command);
        headings[static_cast<std::size_t>(entry.heading)].items.push_back(std::move(item));
    }
    if (!settings.recentProjects.front().empty()) {
        auto& file = headings.front().items;
        // Inserted only now because the position counts items already in the first heading.
        file.insert(file.begin() + kRecentMenuPosition, RecentMenu(settings, enabled));
    }
    return headings;
}
