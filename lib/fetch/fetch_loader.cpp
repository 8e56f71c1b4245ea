#include "lib/fetch/fetch_loader.h"

#include "lib/http/http_response.h"
#include "lib/storage_utils/temp_file.h"

#include <atomic>
#include <cinttypes>

namespace {

constexpr char TAG[] = "FetchLoader";

} // namespace

struct FetchLoader {
    FetchLoader();

    FetchStatus download(const std::string& url, const std::string& path);

    FetchPtr fetch{fetch_alloc()};
    FetchLoaderProgressCallback on_progress;
    FetchLoaderStateCallback on_state;
    FetchLoaderDoneCallback on_done;
    std::atomic<bool> is_running = false;
    std::atomic<bool> is_stop_requested = false;
    size_t max_size = 0;

private:
    void check_head(std::string_view head);
    void write(std::string_view data);
    void report_error(const char* text);
    void fail();

    vesk::Record<Storage> storage_{"storage"};
    TempFilePtr file_{temp_file_alloc(storage_.get())};
    bool is_error_occurred_ = false;
    size_t written_size_ = 0;
};

FetchLoader::FetchLoader() {
    fetch_set_header_callback(fetch.get(), [this](std::string_view head) { check_head(head); });
    fetch_set_rx_data_callback(fetch.get(), [this](std::string_view data) { write(data); });
    fetch_set_error_callback(fetch.get(), [this](const char* text) { report_error(text); });
    fetch_set_progress_callback(fetch.get(), [this](const FetchProgress& progress) {
        VESK_LOG_D(TAG, "Status: %zu/%zu %" PRIu32, progress.received_download_size,
                   progress.total_download_size, progress.speed_bytes_per_sec);
        if (on_progress) on_progress(progress);
    });
}

FetchStatus FetchLoader::download(const std::string& url, const std::string& path) {
    is_error_occurred_ = false;
    written_size_ = 0;
    if (!temp_file_create(file_.get(), path.c_str())) {
        VESK_LOG_E(TAG, "Failed to create file %s", path.c_str());
        return FetchStatusError;
    }
    if (on_state) on_state("Connecting to server...");

    // The updater waits for this; without a least rate a server could hold it for as long as it
    // likes.
    const FetchRequest request{.url = url, .least_rate = kFetchLeastRate};
    const bool is_complete = fetch_run(fetch.get(), &request) == FetchStatusOk;
    if (is_complete && !temp_file_close(file_.get())) {
        report_error("Failed to write to output file");
    }
    if (is_complete && !is_error_occurred_ && !is_stop_requested) {
        VESK_LOG_D(TAG, "File download complete to %s", path.c_str());
        return FetchStatusOk;
    }

    temp_file_remove(file_.get());
    if (is_stop_requested) {
        VESK_LOG_W(TAG, "Download aborted");
        return FetchStatusAborted;
    }
    VESK_LOG_E(TAG, "Error occurred during download");
    return FetchStatusError;
}

void FetchLoader::check_head(std::string_view head) {
    const std::optional<HttpResponse> response = http_response_parse(head);
    if (!response) {
        report_error("Malformed response");
    } else if (response->status / 100 != 2) {
        report_error(vesk::format("HTTP status %" PRIu32, response->status).c_str());
    }
}

void FetchLoader::write(std::string_view data) {
    if (is_error_occurred_) return;
    // Before the write, so that a body of no use never reaches the card.
    written_size_ += data.size();
    if (max_size != 0 && written_size_ > max_size) return report_error("File too large");
    if (!temp_file_write(file_.get(), data.data(), data.size())) {
        VESK_LOG_E(TAG, "Failed to write to output file");
        fail();
    }
}

void FetchLoader::report_error(const char* text) {
    VESK_LOG_E(TAG, "Error: %s", text);
    if (on_state) on_state(text);
    fail();
}

void FetchLoader::fail() {
    is_error_occurred_ = true;
    fetch_stop(fetch.get());
}

FetchLoader* fetch_loader_alloc() {
    return new FetchLoader;
}

void fetch_loader_free(FetchLoader* loader) {
    vesk_check(loader && !loader->is_running);
    delete loader;
}

void fetch_loader_set_progress_callback(FetchLoader* loader, FetchLoaderProgressCallback callback) {
    vesk_check(loader);
    loader->on_progress = std::move(callback);
}

void fetch_loader_set_state_callback(FetchLoader* loader, FetchLoaderStateCallback callback) {
    vesk_check(loader);
    loader->on_state = std::move(callback);
}

void fetch_loader_set_done_callback(FetchLoader* loader, FetchLoaderDoneCallback callback) {
    vesk_check(loader);
    loader->on_done = std::move(callback);
}

void fetch_loader_set_max_size(FetchLoader* loader, size_t max_size) {
    vesk_check(loader && !loader->is_running);
    loader->max_size = max_size;
}

void fetch_loader_start(FetchLoader* loader, const char* remote_url, const char* file_path) {
    vesk_check(loader && remote_url && file_path);
    vesk_check(!loader->is_running.exchange(true));
    loader->is_stop_requested = false;
    fetch_clear_stop(loader->fetch.get());

    const auto body = [loader, url = std::string{remote_url}, path = std::string{file_path}] {
        const FetchStatus status = loader->download(url, path);
        // A copy, because the owner may free the loader as soon as it hears.
        const FetchLoaderDoneCallback on_done = loader->on_done;
        loader->is_running = false;
        if (on_done) on_done(status);
    };
    vesk::start_detached("FetchLoader", 8192, body);
}

void fetch_loader_stop(FetchLoader* loader) {
    vesk_check(loader);
    loader->is_stop_requested = true;
    fetch_stop(loader->fetch.get());
}
