/// The timer. A reply does not say whether the service took a snapshot or a profile: it ignores
/// those that are not newer than its own.

#include "applications/services/kelmo_timer/kelmo_timer.h"
#include "applications/services/web_server/http_api/http_api.h"

namespace {

constexpr std::string_view api_kelmo_profile_path_table[KelmoTimerProfileIdMax] = {"kelmo",
                                                                                   "custom"};

void api_kelmo_snapshot_callback(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<KelmoTimer> timer{RECORD_KELMO_TIMER};
    KelmoTimerSnapshot snapshot{};
    if (request.method == HttpMethodGet) {
        kelmo_timer_get_snapshot(timer.get(), &snapshot);
        return http.reply_json(kelmo_timer_snapshot_serialize(&snapshot));
    }

    const std::string_view body = request.body();
    if (!kelmo_timer_snapshot_deserialize(&snapshot, body.data(), body.size())) {
        return http.reply_error(400, "Failed to parse snapshot");
    }
    kelmo_timer_set_snapshot(timer.get(), &snapshot);
    http.reply_ok();
}

void api_kelmo_profile_callback(HttpConnection& http, const HttpRequest& request) {
    const auto id = http_find_name<KelmoTimerProfileId>(api_kelmo_profile_path_table, request.path);
    if (!id) return http.reply_error(400, "Invalid profile slot name");

    const vesk::Record<KelmoTimer> timer{RECORD_KELMO_TIMER};
    KelmoTimerProfile profile{};
    if (request.method == HttpMethodGet) {
        kelmo_timer_get_profile(timer.get(), *id, &profile);
        return http.reply_json(kelmo_timer_profile_serialize(&profile));
    }

    const std::string_view body = request.body();
    if (!kelmo_timer_profile_deserialize(&profile, body.data(), body.size())) {
        return http.reply_error(400, "Failed to parse profile");
    }
    kelmo_timer_set_profile(timer.get(), *id, &profile);
    http.reply_ok();
}

constexpr HttpHandler kRoutes[] = {
    {.uri = "snapshot",
     .method = HttpMethodGet | HttpMethodPut,
     .on_request = api_kelmo_snapshot_callback,
     .takes_remainder = true},
    {.uri = "profiles",
     .method = HttpMethodGet | HttpMethodPut,
     .on_request = api_kelmo_profile_callback,
     .takes_remainder = true},
};

} // namespace

constinit const HttpRoutes handlers_kelmo{kRoutes};
