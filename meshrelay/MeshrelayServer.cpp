/*
 * Takes conversion requests from a queue one at a time, runs the outside converter on each and
 * files the result in the history. Start and Check both refresh the queue by a rescan and then
 * hand over to ProcessNext, which passes the head through Convert, logs it and only then removes
 * it. busy_ is set for that whole stretch, because the change handler is called in the middle of
 * it and may call back into the server. Start has to come before Check, since it sets the folder
 * that FollowFolder compares with.
 */
#include "meshrelay/MeshrelayServer.h"

#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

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

// settings_ is declared before history_, so it is already loaded when WatchedFolder() is asked
// here; swapping the two members would read settings not yet constructed.
MeshrelayServer::MeshrelayServer(const std::string& programPath)
    : settings_(LoadedSettings(programPath)), history_(settings_.WatchedFolder()) {
    queue_.SetFolder(settings_.checkFolder);
}

void MeshrelayServer::Changed() const {
    if (onChange_) onChange_();
}

bool MeshrelayServer::Start() {
    watchedFolder_ = settings_.WatchedFolder();
    // Only the default folder is made; a folder the settings name is left as it is found.
    if (watchedFolder_ == KvServerSettings::DefaultFolder()) vq::CreateFolders(watchedFolder_);
    queue_.Rescan();
    Changed();
    ProcessNext();
    return watch_.Open(watchedFolder_);
}

void MeshrelayServer::Check() {
    if (busy_) return;
    // Each is asked, so that the watch's change is taken even when another reason rescans.
    const bool moved = FollowFolder();
    const bool changed = watch_.TakeChange();
    if (moved || changed || queue_.HasUnsettled()) {
        queue_.Rescan();
        Changed();
    }
    ProcessNext();
}

bool MeshrelayServer::FollowFolder() {
    const std::string folder = settings_.WatchedFolder();
    // A watch that is not open counts as a move even when the name is the same, so each check
    // tries to open it again and rescans until that succeeds.
    if (folder == watchedFolder_ && watch_.IsOpen()) return false;
    watchedFolder_ = folder;
    watch_.Open(folder);
    return true;
}

bool MeshrelayServer::ProcessNext() {
    if (queue_.Empty() || busy_) return false;
    BusyScope busy(busy_);
    // This refers to the queue's own entry, so nothing may use it after FinishHead. Check returns
    // early while busy_ is set and so cannot rescan under it.
    KvConvRequest& request = queue_.At(0);
    // A request refused when it was taken up carries its reason already: it is only answered.
    if (request.reason.empty()) Convert(request);
    const vq::LocalTime now = vq::Context().GetClock().Now();
    request.endTime = {static_cast<std::uint8_t>(now.month), static_cast<std::uint8_t>(now.day),
                       static_cast<std::uint8_t>(now.hour), static_cast<std::uint8_t>(now.minute)};
    history_.Append(request);
    history_.WriteLog();
    queue_.FinishHead();
    // busy_ is still set here: a handler that calls ProcessNext gets false instead of starting the
    // next request.
    Changed();
    return true;
}

void MeshrelayServer::Convert(KvConvRequest& request) {
    if (request.file.empty()) {
        request.status = KvConvRequest::kFailed;
        request.reason = kNoModelText;
        return;
    }
    request.status = KvConvRequest::kConverting;
    Changed();
    KvConversionJob job;
    job.model = request.file;
    job.srf = request.srf;
    job.crv = request.crv;
    job.converter = settings_.converter;
    job.allowedFolders = settings_.AllowedFolders();
    // A converter that reports a failure of its own has not converted, whatever it left.
    const KvConversionOutcome outcome = RunConverter(job, limits_);
    request.status = outcome.result == 0 ? KvConvRequest::kConverted : KvConvRequest::kFailed;
    // The limit counts CP932 bytes, not characters or UTF-8 bytes.
    request.reason = vq::CutToCp932Bytes(outcome.reason, KvConvRequest::kMaxReasonBytes);
}

void MeshrelayServer::Stop() {
    watch_.Close();
    history_.WriteLog();
}
