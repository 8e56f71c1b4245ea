/// The owner's JavaScript apps.

#include "applications/services/js_app_installer/js_app_installer.h"
#include "applications/services/web_server/http_api/api_access.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_api/package_upload.h"
#include "applications/services/web_server/http_json_list.h"
#include "lib/api_version/api_version.h"
#include "lib/js_app/js_app_settings_storage.h"
#include "lib/js_app_launcher/js_app_launcher.h"
#include "lib/storage/storage.h"

namespace {

constexpr char TAG[] = "HttpApiApps";

constexpr size_t kMaxInstallKeyLength = 10;

struct InstallerError {
    const char* text;
    const char* code;
};

constexpr InstallerError installer_errors[JsAppInstallerErrorMax] = {
    {"OK", "ok"},
    {"Cannot unpack", "unpack_error"},
    {"Wrong app manifest", "manifest_error"},
    {"API version mismatch", "api_mismatch"},
    {"Installation failed", "installation_failed"},
};

Json serialize_app_info(const JsAppInfo& app) {
    const JsAppManifestInfo& manifest = app.manifest;
    return Json::object()
        .set("id", manifest.id)
        .set("name", manifest.name)
        .set("version", semver_to_string(manifest.version))
        .set("api_version", semver_to_string(manifest.api_version))
        .set("author", manifest.author)
        .set("description", manifest.description)
        .set("is_debug", manifest.is_debug)
        .set("icon_path", app.path.icon.front);
}

/// The installed app that the query names. Replies when there is none.
std::optional<JsAppInfo> find_app(HttpConnection& http, const HttpRequest& request) {
    const std::string id = request.query("app_id", kJsAppIdMaxLength).value_or("");
    if (!js_app_is_valid_id(id)) {
        http.reply_bad_request();
        return std::nullopt;
    }
    auto app = js_app_registry_get_app(id);
    if (!app) http.reply_not_found();
    return app;
}

bool is_running(std::string_view app_id) {
    std::string running;
    return js_app_launcher_get_running_app_id(&running) == JsAppLauncherStatusOk &&
           running == app_id;
}

bool handle_completed_upload(HttpConnection& http) {
    VESK_LOG_I(TAG, "upload completed");
    const JsAppInstallerStageResult result =
        js_app_installer_stage(vesk::Record<JsAppInstaller>{RECORD_JS_APP_INSTALLER}.get());
    storage_simply_remove(vesk::Record<Storage>{RECORD_STORAGE}.get(), kJsAppInstallerPackagePath);

    if (result.error != JsAppInstallerErrorNone) {
        const auto [text, code] = installer_errors[result.error];
        http.reply_json(Json::object().set("error", text).set("error_code", code).print(), 400);
        return false;
    }
    Json body = Json::object().set("result", "OK").set("install_key", result.install_key);
    body.set("staged", serialize_app_info(*result.staged_app));
    if (result.installed_app) body.set("installed", serialize_app_info(*result.installed_app));
    http.reply_json(body.print());
    return true;
}

void api_apps_stage_hdr_callback(HttpConnection& http, const HttpRequest& request) {
    static constexpr PackageKind kApp{TAG, kJsAppInstallerPackagePath, handle_completed_upload};
    package_upload_start(http, request, kApp);
}

void api_apps_install_request_callback(HttpConnection& http, const HttpRequest& request) {
    const auto text = request.query("install_key", kMaxInstallKeyLength);
    if (!text) return http.reply_bad_request();
    const auto key = http_parse_decimal(*text, UINT32_MAX);
    if (!key) {
        VESK_LOG_E(TAG, "Invalid install_key: '%s'", text->c_str());
        return http.reply_bad_request();
    }
    const vesk::Record<JsAppInstaller> installer{RECORD_JS_APP_INSTALLER};
    const JsAppInstallerError error = js_app_installer_install(installer.get(), *key);
    return error == JsAppInstallerErrorNone ? http.reply_ok() : http.reply_bad_request();
}

void api_apps_launch_request_callback(HttpConnection& http, const HttpRequest& request) {
    const auto app = find_app(http, request);
    if (!app) return;
    if (!web_server_is_api_version_compatible(app->manifest.api_version)) {
        return http.reply_error(409, "API version mismatch, please update firmware");
    }
    switch (js_app_launcher_start(app->manifest.id.c_str(), JsAppLauncherStartModeResume)) {
    case JsAppLauncherStatusOk: return http.reply_ok();
    case JsAppLauncherStatusLowPriority:
        return http.reply_error(409, "not started due to low priority");
    default: return http.reply_error(503, "failed to launch application");
    }
}

void api_apps_quit_request_callback(HttpConnection& http, const HttpRequest&) {
    switch (js_app_launcher_stop(JsAppLauncherStopModeForget)) {
    case JsAppLauncherStatusOk: return http.reply_ok();
    case JsAppLauncherStatusNotRunning: return http.reply_error(409, "application is not running");
    default: return http.reply_error(503, "failed to quit from application");
    }
}

void api_apps_list_request_callback(HttpConnection& http, const HttpRequest&) {
    HttpJsonList list{"apps"};
    js_app_registry_list_apps([&](const JsAppInfo& app) { list.push(serialize_app_info(app)); });
    list.reply(http, kHttpClosingJsonHeaders);
}

/// True once that app is not running.
bool api_apps_stop_running_app(std::string_view app_id) {
    std::string running;
    JsAppLauncherStatus status = js_app_launcher_get_running_app_id(&running);
    if (status == JsAppLauncherStatusOk && running == app_id) {
        status = js_app_launcher_stop(JsAppLauncherStopModeForget);
    }
    return status == JsAppLauncherStatusOk || status == JsAppLauncherStatusNotRunning;
}

void api_apps_delete_callback(HttpConnection& http, const HttpRequest& request) {
    const std::string id = request.query("app_id", kJsAppIdMaxLength + 1).value_or("");
    if (id.empty()) return http.reply_bad_request();
    if (!api_apps_stop_running_app(id)) {
        return http.reply_error(503,
                                "Failed to quit from application before uninstalling, try again");
    }
    switch (js_app_registry_uninstall_app(id)) {
    case JsAppRegistryAppUninstallResultOk: return http.reply_ok();
    case JsAppRegistryAppUninstallResultNotFound: return http.reply_not_found();
    case JsAppRegistryAppUninstallResultStorageError:
        return http.reply_error(508, "Filesystem error");
    }
}

void get_settings(HttpConnection& http, JsAppSettingsStorage* settings) {
    if (!js_app_settings_storage_load(settings)) {
        return http.reply_error(508, "Failed to load settings");
    }
    std::string document;
    if (!js_app_settings_storage_export(settings, &document)) {
        return http.reply_error(503, "Failed to build settings document");
    }
    http.reply_json(document + "\n");
}

void put_settings(HttpConnection& http, JsAppSettingsStorage* settings, std::string_view document) {
    if (!js_app_settings_storage_import(settings, document)) return http.reply_bad_request();
    if (!js_app_settings_storage_save(settings)) {
        return http.reply_error(508, "Failed to save settings");
    }
    http.reply_ok();
}

void reset_settings(HttpConnection& http, JsAppSettingsStorage* settings) {
    if (!js_app_settings_storage_reset(settings)) {
        return http.reply_error(508, "Failed to reset settings");
    }
    http.reply_ok();
}

void api_apps_settings_callback(HttpConnection& http, const HttpRequest& request) {
    const auto app = find_app(http, request);
    if (!app) return;
    const char* id = app->manifest.id.c_str();
    if (http_api_is_request_from_js(request) && !is_running(id)) return http.reply_forbidden();

    JsAppSettingsStorageStatus status = JsAppSettingsStorageStatusOk;
    const JsAppSettingsStoragePtr settings{js_app_settings_storage_alloc(id, &status)};
    if (status == JsAppSettingsStorageStatusSchemaMissing) {
        http.reply_error(404, "Application has no settings schema");
    } else if (status == JsAppSettingsStorageStatusSchemaInvalid) {
        http.reply_error(503, "Application settings schema is invalid");
    } else if (!settings) {
        http.reply_error(508, "Failed to read settings schema");
    } else if (request.method == HttpMethodGet) {
        VESK_LOG_D(TAG, "Loading \"%s\" application settings", id);
        get_settings(http, settings.get());
    } else if (request.method == HttpMethodPut) {
        VESK_LOG_D(TAG, "Saving \"%s\" application settings", id);
        put_settings(http, settings.get(), request.body());
    } else {
        VESK_LOG_D(TAG, "Resetting \"%s\" application settings", id);
        reset_settings(http, settings.get());
    }
}

constexpr HttpHandler kRoutes[] = {
    {"", HttpMethodDelete, api_apps_delete_callback},
    {.uri = "stage", .method = HttpMethodPost, .on_headers = api_apps_stage_hdr_callback},
    {"install", HttpMethodPost, api_apps_install_request_callback},
    {"launch", HttpMethodPost, api_apps_launch_request_callback},
    {"quit", HttpMethodPost, api_apps_quit_request_callback},
    {"list", HttpMethodGet, api_apps_list_request_callback},
    {"settings", HttpMethodGet | HttpMethodPut | HttpMethodDelete, api_apps_settings_callback},
};

} // namespace

constinit const HttpRoutes api_apps_handlers{kRoutes};
