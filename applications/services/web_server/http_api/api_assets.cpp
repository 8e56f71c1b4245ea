#include "applications/services/web_server/http_api/api_assets.h"

#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_api/protected_files.h"
#include "applications/services/web_server/http_files.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char TAG[] = "HttpAssets";

constexpr char kBaseFolder[] = "/ext/user_assets";
constexpr size_t kMaxAppNameLength = 31;
constexpr size_t kMaxFileLength = 64;

bool is_made_of_letters_digits_or(std::string_view text, std::string_view others) {
    return !text.empty() && std::ranges::all_of(text, [&](unsigned char c) {
        return std::isalnum(c) || others.find(c) != others.npos;
    });
}

std::optional<std::string> target_folder(const HttpRequest& request) {
    const std::string name = request.query("application_name", kMaxAppNameLength).value_or("");
    // FAT drops the dots at the end of a name, so dots alone would name the base folder.
    const bool is_only_dots = name.find_first_not_of('.') == name.npos;
    if (!is_made_of_letters_digits_or(name, "._-") || is_only_dots) return std::nullopt;
    return kBaseFolder + ("/" + name);
}

std::optional<std::string> api_assets_get_target_file_path(const HttpRequest& request) {
    const auto folder = target_folder(request);
    const std::string file = request.query("file", kMaxFileLength).value_or("");
    const bool is_valid = is_made_of_letters_digits_or(file, "._-/") && !file.starts_with('/') &&
                          !file.ends_with('/') && file.find("//") == file.npos &&
                          file.find("..") == file.npos;
    if (!folder || !is_valid) return std::nullopt;
    return *folder + "/" + file;
}

void api_assets_upload_headers_callback(HttpConnection& http, const HttpRequest& request) {
    if (request.method != HttpMethodPost) return;
    const auto path = api_assets_get_target_file_path(request);
    if (!path) return http.reply_bad_request();
    if (http_api_refuse_protected_path(http, request, *path, HttpApiFileUse::Change)) return;
    http_upload_start(http, request, *path, false);
}

void api_assets_delete_callback(HttpConnection& http, const HttpRequest& request) {
    const auto folder = target_folder(request);
    if (!folder) return http.reply_bad_request();
    if (http_api_refuse_protected_path(http, request, *folder, HttpApiFileUse::Change)) return;
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    if (!storage_simply_remove_recursive(storage.get(), folder->c_str())) {
        return http.reply_error(503, "File delete failed");
    }
    http.reply_ok();
}

constexpr HttpHandler kRoutes[] = {
    {"upload", HttpMethodPost | HttpMethodDelete, api_assets_delete_callback,
     api_assets_upload_headers_callback},
};

std::optional<std::string> join_if_sane(std::string folder, std::string_view rest) {
    folder.append("/").append(rest);
    return http_path_is_sane(folder) ? std::optional{std::move(folder)} : std::nullopt;
}

} // namespace

constinit const HttpRoutes handlers_assets{kRoutes};

void http_api_assets_init() {
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    if (!storage_simply_mkdir(storage.get(), kBaseFolder)) {
        VESK_LOG_E(TAG, "Failed to create base directory");
    }
}

std::optional<std::string> http_api_app_asset_path(std::string_view app_name,
                                                   std::string_view path) {
    return join_if_sane(kBaseFolder + ("/" + std::string{app_name}), path);
}

std::optional<std::string> http_api_stock_asset_path(std::string_view folder,
                                                     std::string_view stock_path) {
    const std::string_view name = stock_path.substr(stock_path.rfind('/') + 1);
    return name.empty() ? std::nullopt : join_if_sane(std::string{folder}, name);
}
