/// The steps that bring a bundle onto the card: download, digest, unpacking.
#include "applications/services/updater/updater_i.h"

#include "lib/fetch/fetch_loader.h"
#include "lib/toolbox/file_digest.h"
#include "lib/toolbox/tar_archive.h"
#include "lib/toolbox/text.h"

namespace {

void publish_progress_of(FetchLoader* loader, vesk::State<UpdaterUpdateState>& update_state) {
    fetch_loader_set_progress_callback(loader, [&update_state](const FetchProgress& progress) {
        update_state.edit([&](UpdaterUpdateState& state) {
            state.event = UpdaterUpdateEventActionProgress;
            state.as_download = {static_cast<uint32_t>(progress.total_download_size),
                                 static_cast<uint32_t>(progress.received_download_size),
                                 progress.speed_bytes_per_sec};
        });
    });
    fetch_loader_set_state_callback(loader, [&update_state](const char* text) {
        update_state.edit([text](UpdaterUpdateState& state) {
            state.event = UpdaterUpdateEventDetailChange;
            text_copy(state.detail, text);
        });
    });
}

FetchStatus download(Updater* updater, const char* url, const char* path) {
    const FetchLoaderPtr loader{fetch_loader_alloc()};
    publish_progress_of(loader.get(), updater->update_state);
    FetchStatus result = FetchStatusError;
    fetch_loader_set_done_callback(loader.get(), [&result, updater](FetchStatus status) {
        result = status;
        updater->download_events.set(Updater::kDownloadDone);
    });
    fetch_loader_start(loader.get(), url, path);

    constexpr uint32_t kEither = Updater::kDownloadDone | Updater::kDownloadAbortRequest;
    while (!(updater->download_events.wait(kEither) & Updater::kDownloadDone)) {
        fetch_loader_stop(loader.get());
    }
    return result;
}

} // namespace

UpdaterStatus updater_internal_do_download(Updater* updater, const char* url, const char* path) {
    VESK_LOG_D(TAG, "Downloading update bundle from %s into %s", url, path);
    switch (download(updater, url, path)) {
    case FetchStatusOk:
        VESK_LOG_D(TAG, "Update bundle downloaded successfully");
        return UpdaterStatusOk;
    case FetchStatusError:
        VESK_LOG_E(TAG, "Failed to download update bundle from %s into %s", url, path);
        return UpdaterStatusDownloadFailure;
    case FetchStatusAborted:
        VESK_LOG_D(TAG, "Update bundle download aborted");
        return UpdaterStatusDownloadAbort;
    }
    VESK_LOG_D(TAG, "Update bundle download caused unknown failure");
    return UpdaterStatusUnknownFailure;
}

UpdaterStatus updater_internal_do_verify_bundle_sha(Storage* storage, const char* tar_path,
                                                    const char* sha) {
    VESK_LOG_D(TAG, "Verifying SHA256 checksum of %s", tar_path);
    const vesk::Owned<File, storage_file_free> file{storage_file_alloc(storage)};
    std::string digest;
    // Directories write hexadecimal digits in either case.
    if (!sha256_string_calc_file(file.get(), tar_path, &digest, nullptr) ||
        !text_equal_ignoring_case(digest, sha)) {
        VESK_LOG_E(TAG, "SHA256 checksum verification failed for %s", tar_path);
        return UpdaterStatusShaMismatch;
    }
    VESK_LOG_D(TAG, "SHA256 checksum verified successfully");
    return UpdaterStatusOk;
}

UpdaterStatus updater_internal_do_unpack(Storage* storage, const char* tar_path,
                                         const char* staging_path) {
    VESK_LOG_D(TAG, "Unpacking update bundle from %s into %s", tar_path, staging_path);
    if (storage_dir_exists(storage, staging_path)) {
        VESK_LOG_D(TAG, "Cleaning up staging directory recursively...");
        storage_simply_remove_recursive(storage, staging_path);
    }
    VESK_LOG_D(TAG, "Creating staging directory...");
    if (!storage_simply_mkpath(storage, staging_path)) {
        VESK_LOG_E(TAG, "Failed to create staging directory %s", staging_path);
        return UpdaterStatusUnpackCreateStagingDirectoryFailure;
    }
    const TarArchivePtr archive{tar_archive_alloc(storage)};
    if (!tar_archive_open(archive.get(), tar_path, TarOpenModeReadAuto)) {
        VESK_LOG_E(TAG, "Failed to open %s as .tar archive", tar_path);
        return UpdaterStatusUnpackArchiveOpenFailure;
    }
    if (!tar_archive_unpack_to(archive.get(), staging_path)) {
        VESK_LOG_E(TAG, "Failed to unpack %s contents into %s", tar_path, staging_path);
        return UpdaterStatusUnpackArchiveUnpackFailure;
    }
    VESK_LOG_D(TAG, "Update bundle unpacked successfully");
    return UpdaterStatusOk;
}
