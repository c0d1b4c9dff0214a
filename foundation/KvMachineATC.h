#pragma once

// The tool-changer page: the pockets of an ATC table, ten to a tab, each with its tool name and
// D value. The machine panel hosts one on the machine's own table; the ATC registration panel
// hosts one on a table of its own. Tool names come only from the tool picker (typed names are
// not taken); a name emptied in its edit removes the tool from its pocket when the tab is left.

#include <array>
#include <optional>
#include <string>

#include "foundation/KvAtcTable.h"
#include "platform/Dialog.h"

class KvTextFile;

// The tool picker as the ATC page runs it: refreshes its copies of the libraries when they may
// have changed, runs modally and gives the chosen tool's name, or none when cancelled. The tool
// side implements it; the page's owner hands it to the page.
class KvToolPicker {
public:
    virtual ~KvToolPicker() = default;
    virtual std::optional<std::string> PickTool() = 0;
};

class KvMachineATC : public vq::Dialog {
public:
    static constexpr int kTemplateId = 164;
    static constexpr int kRows = 10;
    enum ControlId {
        kTabs = 1195,
        kOffsetRadius = 2414,
        kFirstSelect = 1370,  // "工具選択" of row 0; one per row
        kFirstDValue = 1390,
        kFirstNumber = 1400,
        kFirstName = 1510,
    };

    // The page over the table, whose pocket count becomes `count`; the picker names the pockets'
    // tools (none: the rows' tool buttons do nothing).
    KvMachineATC(KvAtcTable& table, int count, KvToolPicker* picker, vq::Window* parent = nullptr);

    KvAtcTable& Table() { return table_; }
    const KvAtcTable& Table() const { return table_; }
    int ShownPage() const { return shownPage_; }

    // Fills the ten rows from pockets 10n to 10n + 9 (a row without a pocket: number 0, no
    // name, D 0) and shows them.
    void ShowPage(int n);
    // Takes the shown rows into the table: every pocket's D value, and an emptied name.
    void StorePage();
    // Only the D values of the shown rows (the machine file is written with them).
    void StoreDValues();
    // Runs the tool picker for the row; on OK the tool goes into the row's pocket.
    void SelectTool(int row);
    // The picker of a page made before its picker was (the machine panel's).
    void SetToolPicker(KvToolPicker* picker) { picker_ = picker; }
    // Sets the pocket count; 1 when it is already that, 0 refused (n <= 0 or beyond the
    // table's limit). With rebuild the tabs are made anew and the shown page stays.
    int SetToolCount(int n, bool rebuildTabs);
    // Takes the other table (when it has pockets) and shows the shown page again.
    void CopyFrom(const KvAtcTable& other);
    // Gives the other table this one's pockets; the number of changed D values (+1 for a
    // changed OFFSET-RAD).
    int CopyTo(KvAtcTable& other);
    // Takes the D values of the shown rows, then writes the table's ATC block.
    int WriteSegment(KvTextFile& out);
    // The D edits are enabled only while OFFSET-RAD is 0.
    void EnableOffsetEdits();
    // Makes the tabs anew when their number no longer fits the pocket count.
    void RefreshTabs();

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    struct Row {
        int number = 0;  // pocket number, 0: no pocket
        std::string name;
        double dValue = 0;
    };

    void BuildTabs();
    void OnTabChange();
    void OnOffsetRadius();
    int PageCount() const;

    KvAtcTable& table_;
    KvToolPicker* picker_;
    int shownPage_ = 0;
    std::array<Row, kRows> rows_{};
};
