#include "applications/services/matter/matter.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "vesk_hal/rtc.h"

namespace {

constexpr std::string_view switch_startup_modes[MatterSwitchStartupModeMax] = {"off", "on",
                                                                               "toggle", "last"};
constexpr const char* status_string[MatterCommissioningStatusMax] = {
    "never_started", "started", "completed_successfully", "failed"};

void reply_unavailable(HttpConnection& http) {
    http.reply_error(503, "Smart home unavailable");
}

void get_switch(HttpConnection& http, Matter* matter) {
    const auto state = vesk::value_of<MatterSwitchState>(matter_get_switch_state(matter));
    if (state == MatterSwitchStateUnknown) return reply_unavailable(http);
    http.reply_json(Json::object().set("state", state == MatterSwitchStateOn).print());
}

void set_switch(HttpConnection& http, Matter* matter, JsonView body) {
    const auto is_on = body.exact("state").as_bool();
    const auto startup = body.exact("startup").as_string();
    if (!is_on && !startup) return http.reply_bad_request();

    if (is_on) {
        const auto state = *is_on ? MatterSwitchStateOn : MatterSwitchStateOff;
        if (matter_set_switch_state(matter, state) != MatterStatusOk) {
            return reply_unavailable(http);
        }
    }
    if (startup) {
        const auto mode = http_find_name<MatterSwitchStartupMode>(switch_startup_modes, *startup);
        if (!mode || matter_set_switch_startup_mode(matter, *mode) != MatterStatusOk) {
            return reply_unavailable(http);
        }
    }
    http.reply_ok();
}

void get_pairing(HttpConnection& http, Matter* matter) {
    MatterCommissionedFabrics fabrics;
    if (matter_get_commissioned_fabrics(matter, &fabrics) != MatterStatusOk) {
        return reply_unavailable(http);
    }
    Json latest = Json::object().set("value", status_string[fabrics.last_status]);
    if (fabrics.last_status_at != 0) latest.set("timestamp", fabrics.last_status_at / 1000);
    http.reply_json(Json::object()
                        .set("fabric_count", fabrics.count)
                        .set("latest_pairing_status", std::move(latest))
                        .print());
}

void start_pairing(HttpConnection& http, Matter* matter) {
    MatterCommissioningInfo info;
    if (matter_enable_commissioning(matter, &info) != MatterStatusOk) {
        return reply_unavailable(http);
    }
    const uint64_t until = vesk_hal_rtc_get_timestamp_ms() + info.window_duration_s * 1000ull;
    http.reply_json(Json::object()
                        .set("available_until", std::to_string(until))
                        .set("qr_code", info.qr_code)
                        .set("manual_code", info.manual_code)
                        .print());
}

void api_smart_home_pairing_callback(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<Matter> matter{"matter"};
    if (request.method == HttpMethodGet) return get_pairing(http, matter.get());
    if (request.method == HttpMethodPost) return start_pairing(http, matter.get());
    const MatterStatus status = matter_factory_reset(matter.get(), MatterRebootAutomatically);
    return status == MatterStatusOk ? http.reply_ok() : reply_unavailable(http);
}

void api_smart_home_switch_callback(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<Matter> matter{"matter"};
    if (request.method == HttpMethodGet) return get_switch(http, matter.get());
    set_switch(http, matter.get(), request.json());
}

constexpr HttpHandler kRoutes[] = {
    {"pairing", HttpMethodGet | HttpMethodPost | HttpMethodDelete, api_smart_home_pairing_callback},
    {"switch", HttpMethodGet | HttpMethodPost, api_smart_home_switch_callback},
};

} // namespace

constinit const HttpRoutes handlers_matter{kRoutes};
