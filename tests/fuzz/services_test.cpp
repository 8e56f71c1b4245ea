/// Input that goes all the way through running services.
#include "applications/services/ble/ble.h"
#include "applications/services/canvas/canvas.h"
#include "applications/services/intercom/intercom_frame.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/low_power/low_power.h"
#include "applications/services/matter/matter.h"
#include "applications/services/sl_info/sl_info.h"
#include "applications/services/web_server/http_api/api_display_elements.h"
#include "lib/tls_crypto/tls_crypto.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/apps.h"
#include "tests/support/wifi.h"

const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS;

namespace {

void draw_and_clear(CanvasSrv* canvas, ByteView input) {
    const Json request = Json::parse(text_view(input));
    DrawElementParser parser{"fuzz"};
    std::vector<CanvasElement> elements;
    for (const JsonView json : request) {
        if (elements.size() == 8 || !parser.parse(json, elements.emplace_back()).empty()) return;
    }
    if (elements.empty()) return;

    canvas_show_elements_async(canvas, "fuzz", 100, std::move(elements), [](CanvasResult) {});
    vesk_delay_ms(40);
    canvas_delete_elements(canvas, "fuzz", nullptr);
}

} // namespace

FIRMWARE_TEST(Fuzz, draw_requests) {
    test::start_gui();
    test::start_loader();
    test::start_service(light_sensor_srv, "light_sensor");
    test::start_service(low_power_srv, "low_power");
    test::start_service(canvas_service_start, "canvas");
    const vesk::Record<CanvasSrv> canvas{RECORD_CANVAS};

    std::vector<std::string> seeds;
    for (const JsonView element : Json::parse(fuzz::source_file("tests/fuzz/draw_elements.json"))) {
        CanvasElement parsed;
        EXPECT_EQ(DrawElementParser{"fuzz"}.parse(element, parsed), "");
        seeds.push_back('[' + element.print() + ']');
    }
    fuzz::exercise(seeds, [&](ByteView input) { draw_and_clear(canvas.get(), input); });
}

/// The first byte chooses the channel; the rest is a frame's data, and also a whole raw frame.
FIRMWARE_TEST(Fuzz, link_frames) {
    test::start_link();
    test::start_wifi();
    sl_info_on_system_start();
    test::start_service(input_srv, "input");
    test::start_service(matter_srv, "matter");
    test::start_service(ble_srv, "ble");
    test::start_service(tls_crypto_srv, "tls_crypto");
    vesk_delay_ms(1000);

    std::vector<std::string> seeds;
    for (char channel = 0; channel < IntercomChannelIdMax; ++channel)
        for (const size_t size : {3, 14, 538}) seeds.push_back(channel + std::string(size, 1));

    fuzz::exercise(seeds, [](ByteView input) {
        ByteReader reader{input};
        const uint8_t channel = reader.u8() % IntercomChannelIdMax;
        const ByteView data = reader.rest();

        IntercomFrame raw{};
        ByteWriter{raw}.bytes(data.first(std::min(data.size(), raw.size())));
        if (!intercom_frame_is_valid(raw)) intercom_frame_parse(raw);
        test::send_from_coprocessor(channel, {data.begin(), data.end()});
    });
}
