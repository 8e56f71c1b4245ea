#include "applications/services/updater/updater.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_api/package_upload.h"
#include "lib/toolbox/text.h"

namespace {

constexpr char TAG[] = "HttpApiUpdate";

constexpr size_t kMaxVersionLength = 63;

constexpr const char* update_event_strings[UpdaterUpdateEventsCount] = {
    "session_start", "session_stop",    "action_begin", "action_done",
    "detail_change", "action_progress", "none"};
constexpr const char* update_action_strings[UpdaterUpdateActionsCount] = {
    "download", "sha_verification", "unpack", "prepare", "apply", "none"};
constexpr const char* update_status_strings[UpdaterStatusesCount] = {
    "ok",
    "battery_low",
    "busy",
    "download_failure",
    "download_abort",
    "sha_mismatch",
    "unpack_staging_dir_failure",
    "unpack_archive_open_failure",
    "unpack_archive_unpack_failure",
    "install_manifest_not_found",
    "install_manifest_invalid",
    "install_security_mismatch",
    "install_session_config_failure",
    "install_pointer_setup_failure",
    "unknown_failure",
};
constexpr const char* check_result_strings[UpdaterCheckResultsCount] = {
    "available", "not_available", "failure", "none"};
constexpr const char* check_event_strings[UpdaterCheckEventsCount] = {"start", "stop", "none"};

const char* text_of(std::span<const char* const> table, size_t value) {
    return value < table.size() ? table[value] : "unknown";
}

vesk::Record<Updater> open_updater() {
    return vesk::Record<Updater>{"updater"};
}

int http_status_of(UpdaterStatus refusal) {
    return refusal == UpdaterStatusBusy ? 409 : 503;
}

void reply_formatted(HttpConnection& http, JsonView body) {
    std::string text = body.print_formatted();
    text += '\n';
    http.reply_json(text);
}

/// How the JSON printer writes `c` inside a string: as itself, as a letter after a backslash, or
/// as a six-character escape.
size_t escaped_size_of(char c) {
    switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\f':
    case '\n':
    case '\r':
    case '\t': return 2;
    default: return static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
    }
}

size_t json_string_size(std::string_view text) {
    size_t size = 2;
    for (const char c : text) size += escaped_size_of(c);
    return size;
}

/// Appends `text` as a JSON string, escaped as the JSON printer escapes it.
void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (escaped_size_of(c) == 6) {
                out += vesk::format("\\u%04x", static_cast<unsigned>(c));
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The update server

/// What the last check has found, if it has found an update.
std::optional<UpdateCheckInfo> available_update(Updater* updater) {
    const auto check = vesk::value_of<UpdaterCheckState>(updater_get_check_state(updater));
    if (check.result != UpdaterCheckResultAvailable) return std::nullopt;
    UpdateCheckInfo info;
    updater_get_check_info(updater, &info);
    return info;
}

void api_update_check_callback(HttpConnection& http, const HttpRequest&) {
    VESK_LOG_I(TAG, "Received update check request");
    const UpdaterStatus status = updater_check_for_update(open_updater().get());
    if (status == UpdaterStatusOk) return http.reply_ok();
    http.reply_error(http_status_of(status), updater_get_status_string(status));
}

Json describe_installation(Updater* updater) {
    const auto state = vesk::value_of<UpdaterUpdateState>(updater_get_update_state(updater));
    return Json::object()
        .set("is_allowed", updater_get_allowance_status(updater) == UpdaterStatusOk)
        .set("event", text_of(update_event_strings, state.event))
        .set("action", text_of(update_action_strings, state.action))
        .set("status", text_of(update_status_strings, state.status))
        .set("detail", state.detail)
        .set("download", Json::object()
                             .set("speed_bytes_per_sec", state.as_download.speed_bytes_per_sec)
                             .set("received_bytes", state.as_download.received_size)
                             .set("total_bytes", state.as_download.total_size));
}

Json describe_check(Updater* updater) {
    const auto state = vesk::value_of<UpdaterCheckState>(updater_get_check_state(updater));
    return Json::object()
        .set("available_version", updater_get_check_version(updater))
        .set("event", text_of(check_event_strings, state.event))
        .set("status", text_of(check_result_strings, state.result));
}

void api_update_status_callback(HttpConnection& http, const HttpRequest&) {
    VESK_LOG_I(TAG, "Received update status request");
    const auto updater = open_updater();
    reply_formatted(http, Json::object()
                              .set("install", describe_installation(updater.get()))
                              .set("check", describe_check(updater.get())));
}

void api_update_changelog_callback(HttpConnection& http, const HttpRequest& request) {
    const std::string version = request.query("version", kMaxVersionLength).value_or("");
    if (version.empty()) return http.reply_error(400, "Version parameter missing");
    VESK_LOG_I(TAG, "Received update changelog request for version: %s", version.c_str());
    const auto update = available_update(open_updater().get());
    if (!update) return http.reply_error(400, "Changelog not available");
    if (update->version != version) return http.reply_error(400, "Version mismatch");
    // Straight into the reply, without a tree and its printout: a changelog may be long, and six
    // times as long once escaped. Each reply then waits in its client's send buffer until it is
    // read, so a crowd that asks and does not read would otherwise hold a copy each.
    constexpr std::string_view kStart = "{\n\t\"changelog\":\t", kEnd = "\n}\n";
    const size_t size = kStart.size() + json_string_size(update->changelog) + kEnd.size();
    if (!http_heap_can_spare(2 * size)) return http.reply_overloaded();
    std::string body;
    body.reserve(size);
    body += kStart;
    append_json_string(body, update->changelog);
    body += kEnd;
    http.reply_json(body);
}

void api_update_install_callback(HttpConnection& http, const HttpRequest& request) {
    const auto refuse = [&](int status, const char* text, const char* code) {
        http.reply_json(vesk::format("{\"error\":%s, \"error_code\":\"%s\"}\n",
                                     Json{text}.print().c_str(), code),
                        status);
    };
    const std::string version = request.query("version", kMaxVersionLength).value_or("");
    if (version.empty()) return refuse(400, "Version parameter missing", "version_missing");
    VESK_LOG_I(TAG, "Received update install request for version: %s", version.c_str());

    const auto updater = open_updater();
    const auto update = available_update(updater.get());
    if (!update) return refuse(400, "Update not available", "not_available");
    if (update->version != version) return refuse(400, "Version mismatch", "version_mismatch");
    if (const UpdaterStatus status = updater_session_start(updater.get());
        status != UpdaterStatusOk) {
        return refuse(http_status_of(status), updater_get_status_string(status),
                      text_of(update_status_strings, status));
    }
    updater_install_from_url(updater.get(), update->url.c_str(), update->sha256.c_str());
    http.reply_ok();
}

void api_update_abort_download_callback(HttpConnection& http, const HttpRequest&) {
    VESK_LOG_I(TAG, "Received download abort request");
    updater_abort_download(open_updater().get());
    http.reply_ok();
}

// Automatic updates

std::string format_time_minutes(int minutes) {
    return vesk::format("%02d:%02d", minutes / 60, minutes % 60);
}

/// "7:30". An absent value leaves `minutes` alone.
bool parse_time_minutes(JsonView value, int& minutes) {
    if (!value) return true;
    std::string_view text = value.as_string().value_or("");
    const auto hour = http_parse_decimal(text_take_until(text, ':'), 23);
    const auto minute = http_parse_decimal(text_take_until(text, ':'), 59);
    if (!hour || !minute) return false;
    minutes = static_cast<int>(*hour * 60 + *minute);
    return true;
}

void api_update_autoupdate_callback(HttpConnection& http, const HttpRequest& request) {
    const auto updater = open_updater();
    UpdaterSettings settings;
    updater_get_settings(updater.get(), &settings);
    bool& is_enabled = settings.autoupdate_enabled;
    int& start = settings.autoupdate_interval_start;
    int& end = settings.autoupdate_interval_end;

    if (request.method == HttpMethodGet) {
        VESK_LOG_I(TAG, "Received autoupdate settings get request");
        return reply_formatted(http, Json::object()
                                         .set("is_enabled", is_enabled)
                                         .set("interval_start", format_time_minutes(start))
                                         .set("interval_end", format_time_minutes(end)));
    }

    VESK_LOG_I(TAG, "Received autoupdate settings set request");
    const Json body = request.json();
    is_enabled = body.exact("is_enabled").as_bool().value_or(is_enabled);
    if (!parse_time_minutes(body.exact("interval_start"), start) ||
        !parse_time_minutes(body.exact("interval_end"), end)) {
        return http.reply_bad_request();
    }
    if (!updater_set_settings(updater.get(), &settings)) {
        return http.reply_error(503, "Failed to apply updater settings");
    }
    http.reply_ok();
}

// An uploaded bundle

constexpr char kNotAllowed[] = "Update not allowed";

/// Replies unless `status` is Ok.
bool succeeded(HttpConnection& http, UpdaterStatus status, const char* failure) {
    if (status == UpdaterStatusOk) return true;
    const std::string text = vesk::format("%s: %s", failure, updater_get_status_string(status));
    VESK_LOG_E(TAG, "%s", text.c_str());
    http.reply_error(400, text);
    return false;
}

bool prepare_bundle(HttpConnection& http, Updater* updater) {
    return succeeded(http, updater_unpack(updater, nullptr, nullptr, nullptr, true),
                     "Update bundle unpack failed") &&
           succeeded(http, updater_installation_prepare(updater, nullptr, true),
                     "Update installation preparation failed");
}

bool handle_completed_upload_and_reboot(HttpConnection& http) {
    VESK_LOG_I(TAG, "File upload complete. Processing update package.");
    const auto updater = open_updater();
    if (!succeeded(http, updater_session_start(updater.get()), kNotAllowed)) return false;
    if (!prepare_bundle(http, updater.get())) {
        updater_discard_installation(updater.get(), true);
        updater_session_stop(updater.get());
        return false;
    }

    VESK_LOG_I(TAG, "Device will reboot...");
    http.reply_object(
        Json::object().set("result", "OK").set("message", "Update accepted. System will reboot."));
    http.when_closed([] { updater_installation_apply(open_updater().get(), false); });
    return true;
}

bool is_session_running() {
    const auto state =
        vesk::value_of<UpdaterUpdateState>(updater_get_update_state(open_updater().get()));
    return state.event != UpdaterUpdateEventNone && state.event != UpdaterUpdateEventSessionStop;
}

void api_update_raw_hdr_callback(HttpConnection& http, const HttpRequest& request) {
    static constexpr PackageKind kBundle{TAG, kUpdaterBundlePath,
                                         handle_completed_upload_and_reboot};
    VESK_LOG_I(TAG, "on_headers: Received update request for URI: %.*s",
               static_cast<int>(request.uri().size()), request.uri().data());
    // A running session uses the same file, and may already have verified it.
    const UpdaterStatus status = is_session_running() ? UpdaterStatusBusy : UpdaterStatusOk;
    if (succeeded(http, status, kNotAllowed)) package_upload_start(http, request, kBundle);
}

constexpr HttpHandler kRoutes[] = {
    {"check", HttpMethodPost, api_update_check_callback},
    {"status", HttpMethodGet, api_update_status_callback},
    {"changelog", HttpMethodGet, api_update_changelog_callback},
    {"install", HttpMethodPost, api_update_install_callback},
    {"abort_download", HttpMethodPost, api_update_abort_download_callback},
    {"autoupdate", HttpMethodGet | HttpMethodPost, api_update_autoupdate_callback},
    {.uri = "", .method = HttpMethodPost, .on_headers = api_update_raw_hdr_callback},
};

} // namespace

constinit const HttpRoutes api_update_handlers{kRoutes};
