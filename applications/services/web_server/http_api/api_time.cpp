#include "applications/services/time/time_service.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_json_list.h"
#include "vesk_hal/rtc.h"

namespace {

constexpr char TAG[] = "HttpTime";

constexpr size_t kMaxTimestampLength = 26;
constexpr size_t kMaxZoneNameLength = 17;

DateTime utc_now() {
    DateTimeMs now;
    vesk_hal_rtc_get_datetime(&now);
    return now.dt;
}

Json describe(const TzutilTzInfo& zone) {
    return Json::object()
        .set("name", zone.name)
        .set("offset", datetime_format_offset(zone.offset))
        .set("abbr", tzutil_get_abbr(zone));
}

void api_time_get_timestamp_callback(HttpConnection& http, const HttpRequest&) {
    const LocalTime now = time_get_local_time(vesk::Record<Time>{"time"}.get());
    http.reply_object(Json::object().set("timestamp", datetime_format_timestamp(now)));
}

void api_time_set_timestamp_callback(HttpConnection& http, const HttpRequest& request) {
    const auto text = request.query("timestamp", kMaxTimestampLength);
    if (!text) return http.reply_bad_request();
    DateTimeMs utc;
    if (!datetime_parse_timestamp(*text, &utc.dt)) {
        VESK_LOG_E(TAG, "Error parsing timestamp: %s", text->c_str());
        return http.reply_bad_request();
    }
    return vesk_hal_rtc_set_datetime(&utc) ? http.reply_ok() : http.reply_bad_request();
}

void api_time_timezone_callback(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<Time> time{"time"};
    TimeSettings settings;
    time_get_settings(time.get(), &settings);
    if (request.method == HttpMethodGet) {
        return http.reply_json(describe(tzutil_get_info(settings.timezone, utc_now())).print());
    }

    const std::string name = request.query("timezone", kMaxZoneNameLength).value_or("");
    if (!utz_get_zone_by_name(name, &settings.timezone)) return http.reply_bad_request();
    VESK_LOG_D(TAG, "Set timezone %s", name.c_str());
    return time_set_settings(time.get(), &settings) ? http.reply_ok() : http.reply_bad_request();
}

void api_time_get_timezone_list_callback(HttpConnection& http, const HttpRequest&) {
    HttpJsonList list{"list"};
    for (const TzutilTzInfo& zone : tzutil_compile_zone_list(utc_now())) list.push(describe(zone));
    list.reply(http, kHttpJsonHeaders);
}

constexpr HttpHandler kRoutes[] = {
    {"", HttpMethodGet, api_time_get_timestamp_callback},
    {"timestamp", HttpMethodPost, api_time_set_timestamp_callback},
    {"timezone", HttpMethodGet | HttpMethodPost, api_time_timezone_callback},
    {"tzlist", HttpMethodGet, api_time_get_timezone_list_callback},
};

} // namespace

constinit const HttpRoutes api_time_handlers{kRoutes};
