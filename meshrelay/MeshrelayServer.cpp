#include "meshrelay/MeshrelayServer.h"

#include "platform/AppContext.h"

namespace {

KvServerSettings LoadedSettings(const std::string& programPath) {
    KvServerSettings settings;
    settings.Load(programPath);
    return settings;
}

// Clears the busy flag however the conversion ends.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

}  // namespace

MeshrelayServer::MeshrelayServer(const std::string& programPath)
    : settings_(LoadedSettings(programPath)), history_(settings_.WatchedFolder()) {
    queue_.SetFolder(settings_.checkFolder);
}

void MeshrelayServer::Changed() const {
    if (onChange_) onChange_();
}

bool MeshrelayServer::Start() {
    queue_.Rescan();
    Changed();
    ProcessNext();
    return watch_.Open(settings_.WatchedFolder());
}

void MeshrelayServer::Check() {
    if (busy_) return;
    if (watch_.TakeChange() || queue_.HasUnsettled()) {
        queue_.Rescan();
        Changed();
    }
    ProcessNext();
}

bool MeshrelayServer::ProcessNext() {
    if (queue_.Empty() || busy_) return false;
    BusyScope busy(busy_);
    KvConvRequest& request = queue_.At(0);
    if (request.file.empty()) {
        request.status = KvConvRequest::kFailed;
    } else {
        request.status = KvConvRequest::kConverting;
        Changed();
        // A converter that reports a failure of its own has not converted, whatever it left.
        request.status = Convert(request) == 0 ? KvConvRequest::kConverted : KvConvRequest::kFailed;
    }
    const vq::LocalTime now = vq::Context().GetClock().Now();
    request.endTime = {static_cast<std::uint8_t>(now.month), static_cast<std::uint8_t>(now.day),
                       static_cast<std::uint8_t>(now.hour), static_cast<std::uint8_t>(now.minute)};
    history_.Append(request);
    history_.WriteLog();
    queue_.FinishHead();
    Changed();
    return true;
}

int MeshrelayServer::Convert(const KvConvRequest& request) {
    KvConversionJob job;
    job.model = request.file;
    job.srf = request.srf;
    job.crv = request.crv;
    job.converter = settings_.converter;
    job.allowedFolders = settings_.AllowedFolders();
    return RunConverter(job, limits_);
}

void MeshrelayServer::Stop() {
    watch_.Close();
    history_.WriteLog();
}
