/*
 * Writes trace lines to a CP932 file and lets the rest of the program reach it through the
 * application context. OpenCheckLog hands the log over only after its file is open, so a failed
 * start leaves the context's sink as it was. WriteCheckValue goes through WriteCheckLog, which
 * passes the text on to the sink.
 */
#include "foundation/KvCheckLog.h"

#include <cstdio>
#include <memory>

#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/Path.h"

KvCheckLog::~KvCheckLog() {
    if (file_) std::fclose(file_);
}

bool KvCheckLog::Open(const std::string& folder) {
    if (file_) std::fclose(file_);
    // A failed open leaves file_ null, and Write then returns at once.
    file_ = std::fopen(vq::AppendPath(folder, kFileName).c_str(), "wb");
    return file_ != nullptr;
}

void KvCheckLog::Write(std::string_view text, bool stamp) {
    if (!file_) return;
    std::string line;
    if (stamp) {
        const vq::LocalTime t = vq::Context().GetClock().Now();
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%d/%2.2d/%2.2d-%2.2d:%2.2d:%2.2d,", t.year, t.month,
                      t.day, t.hour, t.minute, t.second);
        line = buffer;
    }
    for (char c : vq::Utf8ToCp932Lenient(text)) {
        // The file is open in binary mode, so line ends are made here. Testing single bytes is
        // sound because no CP932 trail byte lies below 0x40.
        if (c == '\n') line += '\r';
        line += c;
    }
    // The trace is a diagnostic aid: a failed write must not stop the program.
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

bool OpenCheckLog(vq::AppContext& context, bool on, const std::string& folder) {
    if (!on) return true;
    const std::string where = folder.empty() ? vq::FolderOf(vq::RunningProgramPath()) : folder;
    auto log = std::make_unique<KvCheckLog>();
    if (!log->Open(where)) {
        vq::ShowMessage("チェックモードが使用できません\n[ " +
                        vq::AppendPath(where, KvCheckLog::kFileName) + " ]");
        return false;
    }
    context.ProvideOwned<vq::TraceSink>(std::move(log));
    return true;
}

void WriteCheckLog(std::string_view text, bool stamp) {
    vq::TraceText(text, stamp);
}

void WriteCheckValue(int n) {
    char buffer[48];
    // 255 gives " 255(0xFF)" and -1 gives " -1(0xFFFFFFFF)".
    std::snprintf(buffer, sizeof buffer, " %d(0x%X)", n, static_cast<unsigned>(n));
    WriteCheckLog(buffer, false);
}

int PumpMessages() {
    if (const auto& pump = vq::Context().Pump()) pump();
    return 0;
}
