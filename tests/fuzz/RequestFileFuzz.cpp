#include <cstdlib>

#include "meshrelay/KvRequestList.h"
#include "meshrelay/KvRequestQueue.h"
#include "platform/Encoding.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The fields keep to their widths, whatever the file held.
void CheckFields(const KvRequestList& list) {
    if (list.Count() > KvRequestList::kMaxRequests) std::abort();
    for (const KvConvRequest& r : list.Requests()) {
        if (r.file.empty() || vq::Cp932ByteLength(r.file) > KvConvRequest::kMaxPathBytes ||
            vq::Cp932ByteLength(r.name) > KvConvRequest::kMaxNameBytes ||
            vq::Cp932ByteLength(r.cpu) > KvConvRequest::kMaxNameBytes ||
            vq::Cp932ByteLength(r.reason) > KvConvRequest::kMaxReasonBytes) {
            std::abort();
        }
    }
}

}  // namespace

// A request file from the share, and the same bytes as a history file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vqfuzz::QuietContext quiet;
    const std::string path = vqfuzz::WriteInput(data, size, "job.req");
    KvRequestQueue queue;
    queue.AddRequestFile(path);
    CheckFields(queue);
    KvRequestList history;
    history.ReadLog(path);
    CheckFields(history);
    return 0;
}
