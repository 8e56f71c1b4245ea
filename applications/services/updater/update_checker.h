/// Fetches the directory file and finds this device's bundle in it, on a short-lived thread.
#pragma once

#include "applications/services/updater/update_parser.h"

#include <functional>

/// The outcome of one check, and what it was asked.
struct UpdaterCheckerInfo {
    std::string url;
    std::string channel_id;
    std::optional<UpdateMetadata> update_metadata; ///< Nothing when the check has failed.
};

/// Runs on the check's thread. The next check may start from then on.
using UpdateCheckerDoneCallback = std::function<void(UpdaterCheckerInfo info)>;

struct UpdateChecker;

/// A checker lives for the rest of the run.
UpdateChecker* update_checker_alloc();
/// Not while a check runs.
void update_checker_set_done_callback(UpdateChecker* checker, UpdateCheckerDoneCallback callback);
/// Any thread; returns at once. False while another check runs.
bool update_checker_run(UpdateChecker* checker, const char* url, const char* channel_id);
