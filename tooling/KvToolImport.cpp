// The tool window's imports: another tool file with its holder file, and tool CSV files.

#include <memory>
#include <string>

#include "foundation/KvMsgText.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "tooling/KvToolCsv.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolShellServices.h"

namespace {

// The answer to the clash question of one merge: asked once, at the first clash of any kind,
// and then kept for every later clash of tools, holders and holder sets.
class ClashAnswer {
public:
    // Without interaction no question is shown and each clash counts as Yes, so the merge
    // overwrites without asking.
    explicit ClashAnswer(bool interactive) : interactive_(interactive) {}
    int For(MsgId question) {
        if (!interactive_) return vq::IdYes;
        if (answer_ == 0) {
            answer_ = vq::ShowMessage(MsgText(question), vq::MbYesNoCancel | vq::MbIconQuestion);
        }
        return answer_;
    }

private:
    bool interactive_;
    int answer_ = 0;
};

}  // namespace

// Reads both files into side libraries first, so a failed read leaves the pages' libraries as they
// were, and then merges tools, holders and holder sets in this order. Returns -1 for a CSV path,
// -2 or -3 when the tool or the holder file cannot be read, 0 after Cancel, and otherwise the
// number of entries added or overwritten, which can be 0 as well.
int KvToolDlg::MergeToolFile(const std::string& path, bool interactive) {
    const vq::PathParts parts = vq::SplitPath(path);
    if (parts.ext == ".csv" || parts.ext == ".CSV") return -1;
    // Either file of the pair may be given, since only the base name counts: a path ending in
    // mill.hld reads mill.tld and mill.hld.
    const std::string base = parts.drive + parts.folder + parts.name;
    if (!mergeTools_) mergeTools_ = std::make_unique<KvToolLibrary>();
    if (!mergeHolders_) mergeHolders_ = std::make_unique<KvHolderLibrary>();
    if (!mergeTools_->ReadToolFile(base + ".tld")) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "CANNOT-READ-TFILE")));
        return -2;
    }
    if (!mergeHolders_->ReadFile(base + ".hld")) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "NO-HOLDER-FILE")));
        return -3;
    }

    ClashAnswer clash(interactive);
    int tools = 0;
    int holders = 0;
    int sets = 0;
    int dropped = 0;
    bool cancelled = false;

    KvToolLibrary& toolLibrary = toolPage_.Library();
    // Only tools present before the merge can clash. Two tools of one new name in the file are
    // therefore both appended, and the second does not overwrite the first.
    const int toolsBefore = toolLibrary.Count();
    for (const KvToolRecord& other : mergeTools_->Tools()) {
        int found = -1;
        for (int k = 0; k < toolsBefore; ++k) {
            if (toolLibrary.Tools()[k].name == other.name) {
                found = k;
                break;
            }
        }
        if (found >= 0) {
            const int answer = clash.For(MsgOf("TOOL-MSG", "OVERWRITE-TOOL2"));
            if (answer == vq::IdCancel) {
                cancelled = true;
                break;
            }
            if (answer == vq::IdYes) {
                toolLibrary.Tools()[found].CopyFrom(other);
                ++tools;
            }
            continue;
        }
        KvToolRecord copy;
        copy.CopyFrom(other);
        // A full library drops this tool but the loop goes on, because later tools may still
        // overwrite ones of their name.
        if (!toolLibrary.AppendTool(copy)) {
            ++dropped;
            continue;
        }
        // AppendTool has numbered the copy from the highest number; the file's own number replaces
        // that here. With a highest number of 12 and a file tool numbered 3, the highest number
        // rises to 13 and the tool keeps 3.
        toolLibrary.Tools().back().no = other.no;
        ++tools;
    }

    KvHolderLibrary& holderLibrary = holderPage_.Library();
    if (!cancelled) {
        const int holdersBefore = holderLibrary.HolderCount();
        for (const KvHolder& other : mergeHolders_->Holders()) {
            const int found = holderLibrary.FindHolderIndex(other.name);
            // An index at or past the old count is a holder this merge added itself: it raises no
            // question and goes on to AddHolder, where a refusal counts as dropped.
            if (found >= 0 && found < holdersBefore) {
                const int answer = clash.For(MsgOf("TOOL-MSG", "OVERWRITE-HOLDER2"));
                if (answer == vq::IdCancel) {
                    cancelled = true;
                    break;
                }
                if (answer == vq::IdYes) {
                    holderLibrary.Holders()[found].CopyFrom(other);
                    ++holders;
                }
                continue;
            }
            if (holderLibrary.AddHolder(other) < 0) {
                ++dropped;
                continue;
            }
            ++holders;
        }
    }
    if (!cancelled) {
        const int setsBefore = holderLibrary.SetCount();
        for (const KvHolderGroup& other : mergeHolders_->Sets()) {
            const int found = holderLibrary.FindGroupIndex(other.name);
            if (found >= 0 && found < setsBefore) {
                const int answer = clash.For(MsgOf("TOOL-MSG", "OVERWRITE-HSET2"));
                if (answer == vq::IdCancel) {
                    cancelled = true;
                    break;
                }
                // Yes does not overwrite in place as it does for tools and holders: the set goes
                // on to AddGroup just as a new one does.
                if (answer != vq::IdYes) continue;
            }
            if (holderLibrary.AddGroup(other) < 0) {
                ++dropped;
                continue;
            }
            ++sets;
        }
    }

    // The pages refresh ahead of the cancel check, since whatever was merged before a Cancel stays
    // in the libraries and has to show.
    if (tools > 0 && toolPage_.IsCreated()) toolPage_.RefreshList();
    if (holders > 0 && holderPage_.IsCreated()) holderPage_.RefreshLists();
    if ((sets > 0 || holders > 0) && setPage_.IsCreated()) setPage_.RefreshLists();
    if (cancelled) return 0;
    if (interactive) {
        if (dropped > 0) vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-TOOLNUM")));
        vq::ShowMessage(FormatMsg(MsgOf("TOOL-MSG", "ADD-TOOL"), {tools, holders, sets}));
    }
    env_.shell.RefreshCalcDialogs(0);
    return tools + holders + sets;
}

// Works directly on the libraries the pages edit. The return value counts tools alone, while
// Changed() decides about the refresh.
int KvToolDlg::ImportToolCsv(const std::string& path) {
    const KvToolCsvResult result =
        ImportToolCsvInto(path, settings_, toolPage_.Library(), holderPage_.Library());
    if (result.Changed()) {
        if (toolPage_.IsCreated()) toolPage_.RefreshList();
        if (holderPage_.IsCreated()) holderPage_.RefreshLists();
        if (setPage_.IsCreated()) setPage_.RefreshLists();
        env_.shell.RefreshCalcDialogs(0);
    }
    return result.tools;
}
