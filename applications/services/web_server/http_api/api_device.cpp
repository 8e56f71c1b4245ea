/// The routes that stand alone: the device's name, its keys and its log.

#include "applications/services/input/input.h"
#include "applications/services/log_storage/log_storage.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_files.h"
#include "lib/device_name/device_name.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* device_name_error_message[DeviceNameErrorMax] = {
    "Ok",
    "Name is empty",
    "Name is too long",
    "Name contains disallowed character",
    "Name consists of only spaces",
    "Failed to save name",
};

struct KeyName {
    std::string_view name;
    InputKey key;
};

constexpr KeyName input_keys[] = {
    {"up", InputKeyUp},         {"down", InputKeyDown},
    {"ok", InputKeyOk},         {"back", InputKeyBack},
    {"start", InputKeyStart},   {"kelmo", InputKeyKelmo},
    {"custom", InputKeyCustom}, {"off", InputKeyOff},
    {"apps", InputKeyApps},     {"settings", InputKeySettings},
};

constexpr size_t kMaxKeyNameLength = 9;
constexpr size_t kMaxLogNameLength = 63;

std::optional<std::string> http_api_name_parse(const HttpRequest& request) {
    const Json body = request.json();
    if (body.size() != 1 || !body["name"].is_string()) return std::nullopt;
    return std::string{*body["name"].as_string()};
}

bool http_api_log_filename_is_valid(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
}

} // namespace

void http_api_name_callback(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<DeviceName> device_name{"device_name"};
    if (request.method == HttpMethodGet) {
        std::string name;
        device_name_get(device_name.get(), &name);
        return http.reply_object(Json::object().set("name", name));
    }

    const auto name = http_api_name_parse(request);
    if (!name) return http.reply_bad_request();
    const DeviceNameError error = device_name_set(device_name.get(), name->c_str());
    vesk_check(error < DeviceNameErrorMax);
    if (error != DeviceNameErrorNone) {
        return http.reply_error(400, device_name_error_message[error]);
    }
    http.reply_ok();
}

void http_api_input_callback(HttpConnection& http, const HttpRequest& request) {
    const std::string name = request.query("key", kMaxKeyNameLength).value_or("");
    const auto found = std::ranges::find(input_keys, name, &KeyName::name);
    if (found == std::end(input_keys)) return http.reply_bad_request();
    input_key_toggle(vesk::Record<Input>{"input"}.get(), found->key);
    http.reply_ok();
}

void http_api_log_dump_callback(HttpConnection& http, const HttpRequest& request) {
    const auto name = request.query("filename", kMaxLogNameLength);
    if (name && !http_api_log_filename_is_valid(*name)) return http.reply_bad_request();
    const std::string path = name ? "/ext/" + *name + ".txt" : kLogStorageDefaultPath;

    const vesk::Record<LogStorage> log_storage{"log_storage"};
    if (http_file_is_busy(path, FSAM_WRITE) || !log_storage_dump(log_storage.get(), path.c_str())) {
        return http.reply_error(508, "Failed to dump logs.");
    }
    http.reply_object(Json::object().set("result", "OK").set("path", path));
}
