#pragma once

// The conversion server without its window: the settings, the waiting list, the history, the
// watch on the shared folder, and the work of start-up, of each check and of the end. The
// window (MeshrelayDlg) shows the lists and starts the check timer.
//
// A check rescans the folder when it changed, when request files were still being written at the
// last scan, or when the settings name another folder (the watch moves to it at once), then
// converts the head of the waiting list: at most one request per check. While a conversion runs
// nothing else is scanned or converted. A request that fails keeps the reason in the history.
//
// A settings file without CHECK-FOLDER leaves the default folder (KvServerSettings::DefaultFolder),
// which the server creates at the start; one without TRANS-APPR names no converter, and every
// request then ends as an error: the server runs only the program its settings name.

#include <functional>
#include <string>

#include "meshrelay/KvRequestList.h"
#include "meshrelay/KvRequestQueue.h"
#include "meshrelay/KvServerSettings.h"
#include "meshrelay/MeshrelayConverter.h"
#include "platform/FolderWatch.h"

class MeshrelayServer {
public:
    // Reads the settings beside the program and the history of the watched folder.
    explicit MeshrelayServer(const std::string& programPath);

    KvServerSettings& Settings() { return settings_; }
    KvRequestQueue& Queue() { return queue_; }
    KvRequestList& History() { return history_; }
    bool Busy() const { return busy_; }

    // Called whenever the lists changed (a scan, a request's status, a finished request).
    void SetChangeHandler(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // The converter's time-out (tests shorten it).
    void SetConverterLimits(const KvConverterLimits& limits) { limits_ = limits; }

    // Creates the default folder when it is the one watched, scans the folder, converts what is
    // ready and starts watching the folder. False when the folder cannot be watched: then there
    // are no checks.
    bool Start();
    // One check of the timer.
    void Check();
    // Converts the head of the waiting list and moves it to the history; false when there was
    // nothing to do (the list is empty or a conversion runs).
    bool ProcessNext();
    // Stops watching and rewrites Trans.log.
    void Stop();

private:
    // Converts the request: its status and, when it failed, the reason.
    void Convert(KvConvRequest& request);
    // Moves the watch to the folder of the settings when that changed; true when it moved (or
    // the folder still cannot be watched).
    bool FollowFolder();
    void Changed() const;

    KvServerSettings settings_;
    KvRequestList history_;
    KvRequestQueue queue_;
    vq::FolderWatch watch_;
    std::string watchedFolder_;
    KvConverterLimits limits_;
    std::function<void()> onChange_;
    bool busy_ = false;
};
