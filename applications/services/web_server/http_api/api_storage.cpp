/// File access to the volume "/ext".

#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_api/protected_files.h"
#include "applications/services/web_server/http_files.h"
#include "applications/services/web_server/http_json_list.h"
#include "lib/network/mongoose_port.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/path.h"
#include "lib/toolbox/text.h"

#include <mongoose.h>

namespace {

constexpr char kVolume[] = "/ext";
constexpr size_t kMaxPathLength = 255;

std::optional<std::string> api_storage_parse_path_parameter(const HttpRequest& request,
                                                            const char* name = "path") {
    std::string path = request.query(name, kMaxPathLength).value_or("");
    if (path.ends_with('/')) path.pop_back();
    if (!path.starts_with(kVolume) || !http_path_is_sane(path)) return std::nullopt;
    return path;
}

vesk::Record<Storage> open_storage() {
    return vesk::Record<Storage>{RECORD_STORAGE};
}

void reply_result(HttpConnection& http, bool done) {
    return done ? http.reply_ok() : http.reply_bad_request();
}

/// Answers every refusal.
bool is_refused(HttpConnection& http, const HttpRequest& request,
                const std::optional<std::string>& path, HttpApiFileUse use) {
    if (!path) {
        http.reply_bad_request();
        return true;
    }
    return http_api_refuse_protected_path(http, request, *path, use);
}

void api_storage_write_headers_callback(HttpConnection& http, const HttpRequest& request) {
    const auto path = api_storage_parse_path_parameter(request);
    const auto append = request.flag("append");
    if (!append) return http.reply_bad_request();
    if (is_refused(http, request, path, HttpApiFileUse::Change)) return;
    http_upload_start(http, request, *path, *append);
}

/// Mongoose would send the sibling "name.gz" to a client that accepts gzip.
void hide_accepted_encodings(mg_http_message& message) {
    for (mg_http_header& header : message.headers) {
        if (text_equal_ignoring_case({header.name.buf, header.name.len}, "Accept-Encoding")) {
            header.value.len = 0;
        }
    }
}

void api_storage_read_callback(HttpConnection& http, const HttpRequest& request) {
    const auto path = api_storage_parse_path_parameter(request);
    if (is_refused(http, request, path, HttpApiFileUse::Read)) return;
    if (!storage_file_exists(open_storage().get(), path->c_str()) ||
        http_file_is_busy(*path, FSAM_READ)) {
        return http.reply_bad_request();
    }
    const std::string name = path_extract_filename(*path, false);
    if (name.find_first_of("\"\r\n") != std::string::npos) return http.reply_bad_request();

    const std::string headers =
        "Content-Disposition: attachment; filename=\"" + name + "\"\r\n" + kHttpCorsHeaders;
    mg_http_serve_opts options{};
    options.extra_headers = headers.c_str();
    options.mime_types = "*=application/octet-stream";
    options.fs = http_fs_get();
    hide_accepted_encodings(request.message);
    mg_http_serve_file(&http.raw(), &request.message, path->c_str(), &options);
}

void api_storage_delete_callback(HttpConnection& http, const HttpRequest& request) {
    const auto path = api_storage_parse_path_parameter(request);
    if (is_refused(http, request, path, HttpApiFileUse::Change)) return;
    // A refused removal has removed nothing, and the client learns what stood in the way.
    const FS_Error error = storage_common_remove_recursive(open_storage().get(), path->c_str());
    if (error != FSE_OK) return http.reply_error(400, storage_error_get_desc(error));
    http.reply_ok();
}

void api_storage_mkdir_callback(HttpConnection& http, const HttpRequest& request) {
    const auto path = api_storage_parse_path_parameter(request);
    if (is_refused(http, request, path, HttpApiFileUse::Change)) return;
    reply_result(http, storage_simply_mkpath(open_storage().get(), path->c_str()));
}

void api_storage_rename_callback(HttpConnection& http, const HttpRequest& request) {
    const auto path = api_storage_parse_path_parameter(request);
    const auto new_path = api_storage_parse_path_parameter(request, "new_path");
    if (!path || !new_path) return http.reply_bad_request();
    // Neither may a protected file leave its folder, nor another file enter one.
    if (is_refused(http, request, path, HttpApiFileUse::Change) ||
        is_refused(http, request, new_path, HttpApiFileUse::Change)) {
        return;
    }
    const FS_Error error =
        storage_common_rename(open_storage().get(), path->c_str(), new_path->c_str());
    reply_result(http, error == FSE_OK);
}

Json describe(const DirEntry& entry) {
    Json json = Json::object().set("type", entry.is_dir() ? "dir" : "file").set("name", entry.name);
    if (!entry.is_dir()) json.set("size", entry.info.size);
    return json;
}

void api_storage_list_callback(HttpConnection& http, const HttpRequest& request) {
    const auto path = api_storage_parse_path_parameter(request);
    if (is_refused(http, request, path, HttpApiFileUse::Read)) return;
    const auto storage = open_storage();
    ScopedDir folder{storage.get(), path->c_str()};
    HttpJsonList list{"list"};
    while (const auto entry = folder.next()) list.push(describe(*entry));
    if (folder.error() != FSE_OK) return http.reply_bad_request();
    list.reply(http, kHttpJsonHeaders, "\n");
}

void api_storage_status_callback(HttpConnection& http, const HttpRequest&) {
    uint64_t total = 0;
    uint64_t free = 0;
    bool is_read_only = false;
    if (storage_common_fs_info(open_storage().get(), kVolume, &total, &free, &is_read_only) !=
        FSE_OK) {
        return http.reply_bad_request();
    }
    http.reply_object(Json::object()
                          .set("used_bytes", total - free)
                          .set("free_bytes", free)
                          .set("total_bytes", total));
}

constexpr HttpHandler kRoutes[] = {
    {.uri = "write", .method = HttpMethodPost, .on_headers = api_storage_write_headers_callback},
    {"read", HttpMethodGet, api_storage_read_callback},
    {"remove", HttpMethodDelete, api_storage_delete_callback},
    {"mkdir", HttpMethodPost, api_storage_mkdir_callback},
    {"rename", HttpMethodPost, api_storage_rename_callback},
    {"list", HttpMethodGet, api_storage_list_callback},
    {"status", HttpMethodGet, api_storage_status_callback},
};

} // namespace

constinit const HttpRoutes handlers_storage{kRoutes};
