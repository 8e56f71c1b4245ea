/// Input that goes all the way through running services.
#include "applications/services/canvas/canvas.h"
#include "applications/services/intercom/intercom_frame.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/low_power/low_power.h"
#include "applications/services/matter/matter.h"
#include "applications/services/matter/matter_frame.h"
#include "applications/services/sl_info/sl_info.h"
#include "applications/services/web_server/http_api/api_display_elements.h"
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

/// The input is tried as a raw frame. Then its first byte chooses a channel, and the rest is sent
/// there. A wrong size or type from the co-processor is a fatal check by design, so those are
/// made right; the BLE and TLS channels, where most fields are checked in that way, are left out.
FIRMWARE_TEST(Fuzz, link_frames) {
    static constexpr struct {
        IntercomChannelId id;
        size_t fixed_size;
    } kChannels[]{
        {IntercomChannelIdInput, 0},    {IntercomChannelIdWifiControl, 1016},
        {IntercomChannelIdWifiData, 0}, {IntercomChannelIdMatter, 538},
        {IntercomChannelIdSlInfo, 0},
    };
    EXPECT_EQ(test::join_wifi(test::start_wifi()), WifiStatusOk);
    sl_info_on_system_start();
    test::start_service(input_srv, "input");
    test::start_service(matter_srv, "matter");

    std::vector<std::string> seeds;
    for (size_t channel = 0; channel < std::size(kChannels); ++channel)
        for (const size_t size : {3, 64})
            seeds.push_back(static_cast<char>(channel) + std::string(size, 1));

    Intercom* const intercom = vesk::Record<Intercom>{"intercom"}.get();
    fuzz::exercise(seeds, [&](ByteView input) {
        IntercomFrame raw{};
        ByteWriter{raw}.bytes(input.first(std::min(input.size(), raw.size())));
        if (intercom_frame_is_valid(raw)) vesk_check(intercom_frame_parse(raw).data_size <= 1019);

        ByteReader reader{input};
        const auto& channel = kChannels[reader.u8() % std::size(kChannels)];
        const ByteView rest = reader.rest();
        std::vector<uint8_t> data{rest.begin(), rest.end()};
        if (channel.fixed_size) data.resize(channel.fixed_size);
        if (channel.id == IntercomChannelIdMatter) data[0] %= MatterIntercomFrameTypeMax;
        test::send_from_coprocessor(channel.id, data);
        // Otherwise every later input would pile up unread on the line.
        vesk_check(test::link_status(intercom) == IntercomStatusOk, "A good frame broke the link");
    });
}
