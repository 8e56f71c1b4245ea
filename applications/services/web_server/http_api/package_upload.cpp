#include "applications/services/web_server/http_api/package_upload.h"

#include "lib/storage_utils/temp_file.h"

namespace {

constexpr unsigned kMaxPackageSize = 100 * 1024 * 1024;
constexpr uint32_t kIdleTimeoutMs = 5000;

/// Uploads may overlap and end in any order.
class LoweredPriority : vesk::Pinned {
public:
    LoweredPriority() {
        if (holders_++ == 0) original_thread_priority_ = vesk_thread_get_current_priority();
        vesk_thread_set_current_priority(VeskThreadPriorityLow);
    }
    ~LoweredPriority() {
        if (--holders_ == 0) vesk_thread_set_current_priority(original_thread_priority_);
    }

private:
    static inline size_t holders_ = 0;
    static inline VeskThreadPriority original_thread_priority_ = VeskThreadPriorityNormal;
};

class PackageUpload : public HttpUpload {
public:
    PackageUpload(const PackageKind& kind, size_t size, TempFilePtr file)
        : HttpUpload{kIdleTimeoutMs}, kind_{kind}, total_file_size_{size}, update_file_{
                                                                               std::move(file)} {}

    ~PackageUpload() override {
        VESK_LOG_D(kind_.tag, "on_close");
        if (update_file_) temp_file_remove(update_file_.get());
    }

    void on_data(HttpConnection& http, std::span<const uint8_t> data, size_t excess) override {
        VESK_LOG_T(kind_.tag, "on_data: Received %zu bytes. Total received: %zu / %zu", data.size(),
                   received_file_size_, total_file_size_);
        if (excess > 0) {
            VESK_LOG_E(kind_.tag,
                       "on_data: Received more data than expected. Expected %zu, got %zu more.",
                       total_file_size_, excess);
            return http.reply_too_large();
        }
        if (!temp_file_write(update_file_.get(), data.data(), data.size())) return fail_write(http);
        received_file_size_ += data.size();
    }

    void on_complete(HttpConnection& http) override {
        VESK_LOG_I(kind_.tag, "on_data: All data received (%zu bytes)", received_file_size_);
        if (!temp_file_close(update_file_.get())) return fail_write(http);
        update_file_.reset();
        if (!kind_.handle(http)) VESK_LOG_E(kind_.tag, "on_data: package handling failed.");
    }

private:
    void fail_write(HttpConnection& http) const {
        VESK_LOG_E(kind_.tag, "on_data: Failed to write data to temp TAR file. Wrote %zu bytes.",
                   received_file_size_);
        http.reply_error(508, "Failed to save update package (write error).");
    }

    const PackageKind& kind_;
    const LoweredPriority priority_;
    const size_t total_file_size_;
    size_t received_file_size_ = 0;
    TempFilePtr update_file_; ///< Null once the file is whole.
};

} // namespace

void package_upload_start(HttpConnection& http, const HttpRequest& request,
                          const PackageKind& kind) {
    const size_t size = request.content_length();
    if (size == 0) {
        VESK_LOG_W(kind.tag,
                   "on_headers: Content-Length is 0 or missing/invalid. No file to upload?");
        return http.reply_bad_request();
    }
    if (size > kMaxPackageSize) {
        VESK_LOG_E(kind.tag, "on_headers: File size %zu exceeds max %u.", size, kMaxPackageSize);
        return http.reply_too_large();
    }

    VESK_LOG_I(kind.tag, "on_headers: Expecting file of size: %zu bytes", size);
    TempFilePtr file{temp_file_alloc(vesk::Record<Storage>{RECORD_STORAGE}.get())};
    if (!temp_file_create(file.get(), kind.path)) {
        VESK_LOG_E(kind.tag, "on_headers: Failed to initialize file saver for: %s", kind.path);
        return http.reply_error(508, "Failed to save update package (file init error).");
    }
    VESK_LOG_I(kind.tag, "on_headers: Initialized file saver for: %s", kind.path);
    http.start_upload(std::make_unique<PackageUpload>(kind, size, std::move(file)));
}
