#include "applications/services/audio/audio.h"
#include "applications/services/web_server/http_api/api_assets.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_files.h"
#include "applications/services/web_server/http_pending_reply.h"

#include <cmath>

namespace {

constexpr char TAG[] = "HttpAudio";

constexpr char kStockFolder[] = "/ext/apps_assets/shared/sounds";
constexpr char kVolumeChangeSound[] = "/ext/apps_assets/shared/sounds/volume_change.snd";
constexpr uint32_t kStopTimeoutMs = 30000;

bool play(Audio* audio, const std::string& path) {
    // A sound that has to wait for the amplifier is opened only after the service has said yes.
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    return storage_file_exists(storage.get(), path.c_str()) &&
           !http_file_is_busy(path, FSAM_READ) && audio_play_file(audio, path.c_str());
}

void audio_play_handler(HttpConnection& http, JsonView body, Audio* audio) {
    const auto app_name = body.exact("application_name").as_string();
    const auto path = body.exact("path").as_string();
    const auto stock_path = body.exact("stock_path").as_string();
    if (!app_name) return http.reply_error(400, "Missing application_name");
    if (path && stock_path) return http.reply_error(400, "Both path and stock_path are defined");
    if (!path && !stock_path) return http.reply_error(400, "Missing path or stock_path");

    const auto file = path ? http_api_app_asset_path(*app_name, *path)
                           : http_api_stock_asset_path(kStockFolder, *stock_path);
    if (!file) return http.reply_error(400, path ? "Invalid path" : "Wrong file name");
    return play(audio, *file) ? http.reply_ok() : http.reply_error(404, "Failed to play audio");
}

void audio_stop_wakeup_callback(HttpConnection& http) {
    http.closing().reply_ok();
}

void audio_stop_timeout(HttpConnection& http) {
    http.closing().reply_error(503, "Audio stop timeout");
}

/// Answers when the sound has faded out.
void audio_stop_handler(HttpConnection& http, Audio* audio) {
    HttpPendingReply& pending = http.defer();
    pending.hold(vesk::subscribe<AudioEvent>(
        audio_get_pubsub(audio), [complete = pending.completer()](const AudioEvent& event) {
            if (event.type == AudioEventPlayEnd) complete(audio_stop_wakeup_callback);
        }));
    if (!audio_stop(audio)) return http.reply_error(410, "No audio is playing");
    pending.set_timeout(kStopTimeoutMs, audio_stop_timeout);
}

void api_audio_play_handler(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<Audio> audio{"audio"};
    if (request.method == HttpMethodDelete) return audio_stop_handler(http, audio.get());
    audio_play_handler(http, request.json(), audio.get());
}

void api_audio_volume_handler(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<Audio> audio{"audio"};
    if (request.method == HttpMethodGet) {
        const long percent = std::lround(audio_get_volume(audio.get()) * 100);
        return http.reply_object(Json::object().set("volume", percent));
    }

    const auto percent = http_parse_decimal(request.query("volume", 4).value_or(""), 100);
    const auto silent = request.flag("silent");
    if (!percent || !silent) return http.reply_bad_request();
    VESK_LOG_D(TAG, "HTTP Volume = %d", static_cast<int>(*percent));
    audio_set_volume(audio.get(), static_cast<float>(*percent) / 100);
    if (!*silent) play(audio.get(), kVolumeChangeSound);
    http.reply_ok();
}

constexpr HttpHandler kRoutes[] = {
    {"play", HttpMethodPost | HttpMethodDelete, api_audio_play_handler},
    {"volume", HttpMethodGet | HttpMethodPost, api_audio_volume_handler},
};

} // namespace

constinit const HttpRoutes api_audio_handlers{kRoutes};
