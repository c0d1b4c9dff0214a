/*
 * Keeps the list and file-name logic of the panel apart from any window, working on processes
 * through KvOnOffPrograms. Fill must run again after programs are loaded or emptied, because the
 * entry lookups and WriteChoices go by the list it built last.
 */
#include "shell/panels/KvOnOffModel.h"

#include <algorithm>

#include "foundation/KvBase.h"

void KvShowOnlyProcess(KvOnOffPrograms& programs, int process) {
    for (int p = 0; p < programs.ProcessCount(); ++p)
        if (programs.IsLoaded(p)) programs.SetShown(p, p == process);
}

std::string KvWorkStateFile(const std::string& workFile, int reference, bool afterCut) {
    // Reference 2 gives state 2 before the cut and 3 after it; reference 0 before the cut, or a
    // negative sum, gives the plain work file.
    const int state = reference + (afterCut ? 1 : 0);
    if (state <= 0) return workFile;
    return MakeNumberedPath(workFile, state);
}

void KvOnOffToolEntries::Fill(const KvOnOffPrograms& programs) {
    processes_.clear();
    texts_.clear();
    for (int p = 0; p < programs.ProcessCount(); ++p) {
        if (!programs.IsLoaded(p)) continue;
        processes_.push_back(p);
        texts_.push_back("[" + std::to_string(p + 1) + "] " + programs.FileName(p));
    }
}

int KvOnOffToolEntries::ProcessOf(int entry) const {
    if (entry < 0 || entry >= Count()) return -1;
    return processes_[static_cast<std::size_t>(entry)];
}

int KvOnOffToolEntries::EntryOf(int process) const {
    const auto it = std::find(processes_.begin(), processes_.end(), process);
    return it == processes_.end() ? -1 : static_cast<int>(it - processes_.begin());
}

int KvOnOffToolEntries::WriteChoices(KvOnOffPrograms& programs, int entry,
                                     const KvOnOffToolChoices& choices) const {
    const int process = ProcessOf(entry);
    // The list may be older than the programs, so the process is checked again before writing.
    if (process < 0 || !programs.IsLoaded(process)) return -1;
    programs.WriteToolChoices(process, choices);
    return process;
}
