/*
 * Forwards trace text to the sink found in the application context, looked up anew at each call.
 */
#include "platform/TraceSink.h"

#include "platform/AppContext.h"

namespace vq {

void Trace(std::string_view line) {
    if (TraceSink* sink = Context().Find<TraceSink>()) sink->TraceLine(line);
}

void TraceText(std::string_view text, bool stamp) {
    if (TraceSink* sink = Context().Find<TraceSink>()) sink->TraceText(text, stamp);
}

}  // namespace vq
