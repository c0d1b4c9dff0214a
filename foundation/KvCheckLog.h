#pragma once

// The check-mode trace: with "/CHECK" the main program writes a time-stamped log of its
// start-up and of the files it reads to "Varnquil-Check.csv" in the program's folder. Every
// write is flushed at once, so the last line shows where a failing start stopped. The program
// hands the open log to its application context as the trace sink (none: tracing is off).

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/TraceSink.h"

namespace vq {
class AppContext;
}

// Also the trace sink of the lower layers: their lines are stamped like its own.
class KvCheckLog : public vq::TraceSink {
public:
    static constexpr const char* kFileName = "Varnquil-Check.csv";

    ~KvCheckLog() override;
    // Creates or truncates the trace in the folder; false when it cannot be created.
    bool Open(const std::string& folder);
    bool IsOpen() const { return file_ != nullptr; }
    // The text as it stands (UTF-8 here, CP932 on disk), after the local time and a comma when
    // stamped; flushed.
    void Write(std::string_view text, bool stamp);
    void TraceText(std::string_view text, bool stamp) override { Write(text, stamp); }

private:
    std::FILE* file_ = nullptr;
};

// Off: nothing, true. On: opens the trace in the running program's folder (or the given one),
// hands it to the program's context (which keeps it) as its trace sink and returns true; on
// failure reports it and returns false.
bool OpenCheckLog(vq::AppContext& context, bool on, const std::string& folder = {});
// Writes to the context's trace sink when one is provided; nothing otherwise.
void WriteCheckLog(std::string_view text, bool stamp);
// " n(0xN)" without stamp.
void WriteCheckValue(int n);

// Dispatches the waiting window messages so windows stay painted and a cancel button can be
// pressed during long work; does nothing without a GUI. Returns 0.
int PumpMessages();
