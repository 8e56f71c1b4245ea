#include "applications/services/web_server/http_files.h"

#include "lib/storage/scoped_file.h"
#include "lib/toolbox/path.h"

#include <mongoose.h>

namespace {

constexpr char TAG[] = "HttpSrv";

constexpr uint32_t kIdleTimeoutMs = 3000;

class FileUpload : public HttpUpload {
public:
    explicit FileUpload(ScopedFile file) : HttpUpload{kIdleTimeoutMs}, file_{std::move(file)} {}

    void on_data(HttpConnection& http, std::span<const uint8_t> data, size_t) override {
        if (!file_.write(data)) return fail(http);
        VESK_LOG_T(TAG, "Wrote %zu bytes to file, remaining %zu bytes", data.size(),
                   http.unread_body_size());
    }

    void on_complete(HttpConnection& http) override {
        VESK_LOG_I(TAG, "Closing file after write data");
        return file_.close() ? http.reply_ok() : fail(http);
    }

private:
    static void fail(HttpConnection& http) {
        VESK_LOG_E(TAG, "Failed to write file chunk");
        http.reply(508, kHttpJsonHeaders, http_error_body("Failed to write file chunk"));
    }

    ScopedFile file_;
};

} // namespace

void http_upload_start(HttpConnection& http, const HttpRequest& request,
                       const std::string& file_path, bool append) {
    // A chunked body announces no length, and would pass for an empty one.
    if (request.header("Transfer-Encoding")) return http.reply_bad_request();

    const vesk::Record<Storage> storage{RECORD_STORAGE};
    storage_simply_mkpath(storage.get(), path_extract_dirname(file_path).c_str());
    ScopedFile file{storage.get(), file_path.c_str(), FSAM_WRITE,
                    (append ? FSOM_OPEN_APPEND : FSOM_CREATE_ALWAYS) | FSOM_NONBLOCKING |
                        FSOM_TRANSFER};
    if (!file) return http.reply_error(508, "Failed to open file for writing");
    http.start_upload(std::make_unique<FileUpload>(std::move(file)));
}

bool http_path_is_sane(std::string_view path) {
    return mg_path_is_sane(mg_str_n(path.data(), path.size()));
}

bool http_file_is_busy(const std::string& path, FS_AccessMode access) {
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    const ScopedFile file{storage.get(), path.c_str(), access,
                          FSOM_OPEN_EXISTING | FSOM_NONBLOCKING};
    return file.error() == FSE_ALREADY_OPEN;
}
