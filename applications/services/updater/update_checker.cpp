/*
 * Runs one check at a time on a detached thread, which downloads the directory file, parses it and
 * passes the outcome to the callback. run_lock is taken by update_checker_run() and released by
 * the thread it starts, so it spans the whole check. download_result brings the loader's status
 * back to that thread, which sleeps on it meanwhile.
 */
#include "applications/services/updater/update_checker.h"

#include "lib/fetch/fetch_loader.h"
#include "lib/storage/storage.h"

struct UpdateChecker {
    vesk::Semaphore run_lock{1, 1};
    vesk::Queue<FetchStatus> download_result{1};
    UpdateCheckerDoneCallback done_callback;
};

namespace {

constexpr char TAG[] = "UpdateChecker";
constexpr char kDirectoryPath[] = "/ext/update/directory.json";
constexpr size_t kStackSize = 2048;

// Makes a blocking call out of the loader's callback. The loader is a local, so it must not go
// before the status has arrived, and get() sees to that.
bool download_directory(UpdateChecker* checker, const char* url) {
    VESK_LOG_D(TAG, "Downloading directory file from %s to %s...", url, kDirectoryPath);
    const FetchLoaderPtr loader{fetch_loader_alloc()};
    fetch_loader_set_done_callback(
        loader.get(), [checker](FetchStatus status) { checker->download_result.put(status); });
    // What is larger could not be parsed, and a server that sent it on at the least rate would
    // hold the check for as long as it liked.
    fetch_loader_set_max_size(loader.get(), kUpdateMaxDirectorySize);
    fetch_loader_start(loader.get(), url, kDirectoryPath);
    return checker->download_result.get() == FetchStatusOk;
}

std::optional<UpdateMetadata> find_update(UpdateChecker* checker, const char* url,
                                          const char* channel_id) {
    if (!download_directory(checker, url)) {
        VESK_LOG_E(TAG, "Failed to download directory file from %s to %s", url, kDirectoryPath);
        return {};
    }
    VESK_LOG_D(TAG, "Parsing directory file %s...", kDirectoryPath);
    std::optional<UpdateMetadata> found = update_parser_metadata_parse(kDirectoryPath, channel_id);
    if (!found) {
        VESK_LOG_E(TAG, "Failed to parse directory file %s", kDirectoryPath);
        // Nothing reads it again, and a server may have sent megabytes of it.
        storage_simply_remove(vesk::Record<Storage>{RECORD_STORAGE}.get(), kDirectoryPath);
    }
    return found;
}

void check(UpdateChecker* checker, const std::string& url, const std::string& channel_id) {
    // The outcome holds its own copies, so a next check that overwrites the file cannot change it.
    UpdaterCheckerInfo info{url, channel_id, find_update(checker, url.c_str(), channel_id.c_str())};
    checker->run_lock.release();
    if (checker->done_callback) checker->done_callback(std::move(info));
    VESK_LOG_D(TAG, "Finished checking for update");
}

} // namespace

UpdateChecker* update_checker_alloc() {
    return new UpdateChecker;
}

void update_checker_set_done_callback(UpdateChecker* checker, UpdateCheckerDoneCallback callback) {
    // A count of 1 means that the lock is free and no check is running.
    vesk_check(checker && checker->run_lock.count() == 1);
    checker->done_callback = std::move(callback);
}

bool update_checker_run(UpdateChecker* checker, const char* url, const char* channel_id) {
    vesk_check(checker && url && channel_id);
    VESK_LOG_D(TAG, "Beginning checking for update...");
    if (!checker->run_lock.acquire(0)) {
        VESK_LOG_D(TAG, "Active update check is running, aborting");
        return false;
    }
    // The caller's strings may be gone before the thread reads them, so it is given copies.
    vesk::start_detached("UpdateChecker", kStackSize,
                         [checker, url = std::string{url}, id = std::string{channel_id}] {
                             check(checker, url, id);
                         });
    return true;
}
