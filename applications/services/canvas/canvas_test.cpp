/*
 * Drives the canvas service through its public calls, with the GUI, loader and power services
 * running underneath, and judges the outcome from pixels, widget texts, result codes and heap
 * size. Helpers start the services when they are missing, send a draw and wait for its answer, or
 * delete and wait. Many waits are chosen to fall just before or after an element's lifetime or the
 * 1.5 s deferral of a refused draw, so a change to those times means working the waits out again.
 */
#include "applications/services/canvas/canvas.h"

#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/low_power/low_power.h"
#include "tests/support/apps.h"
#include "tests/support/firmware_test.h"
#include "vesk_hal/rtc.h"

namespace {

using namespace test;
using gfx::Area;
using Elements = std::vector<CanvasElement>;

constexpr auto Front = GuiDisplayIdFront, Back = GuiDisplayIdBack;
constexpr Color kRed{0, 0, 255, 255};
constexpr Color kBlue{255, 0, 0, 255};
constexpr const char* kSpinner = "/ext/apps_assets/shared/animations/spinner_front_8x8.anim";

/// Runs at the priority 10 that every app starts with.
int32_t idle_app(void*) {
    vesk::EventLoop{}.run();
    return 0;
}

constexpr KorvelInternalApplication kApps[] = {{idle_app, "Idle", "idle", 2048}};

CanvasSrv* canvas() {
    if (!vesk_record_exists(RECORD_CANVAS)) {
        start_gui();
        start_loader();
        start_service(light_sensor_srv, "light_sensor");
        start_service(low_power_srv, "low_power");
        start_service(canvas_service_start, "canvas");
    }
    return vesk::Record<CanvasSrv>{RECORD_CANVAS}.get();
}

using Answer = std::optional<CanvasResult>;

// `answer` is captured by reference and must live until the callback has run. The check inside
// catches a draw that is answered twice.
void request(Answer& answer, Elements elements, const char* app, size_t priority) {
    canvas_show_elements_async(canvas(), app, priority, std::move(elements),
                               [&answer](CanvasResult result) {
                                   EXPECT_FALSE(answer);
                                   answer = result;
                               });
}

// Blocks until the answer arrives, which for a refused draw takes the whole 1500 ms deferral
// unless the app's priority drops meanwhile.
CanvasResult draw(Elements elements, const char* app = "a", size_t priority = 10) {
    Answer answer;
    request(answer, std::move(elements), app, priority);
    while (!answer) vesk_delay_ms(10);
    settle();
    return *answer;
}

CanvasResult erase(const char* app, std::optional<Texts> ids = {}) {
    const CanvasResult result = canvas_delete_elements(canvas(), app, ids ? &*ids : nullptr);
    settle();
    return result;
}

CanvasElement box(std::string id, Color color = kRed) {
    return {.id = std::move(id),
            .content = CanvasRectangle{4, 4, 0, 0, RectangleFillSolid, {color}}};
}

CanvasElement with(CanvasElement element, auto field, auto value) {
    element.*field = value;
    return element;
}

bool is_open() {
    return !root(Front, GuiLayerIdTop)->children().empty();
}

int64_t now() {
    return static_cast<int64_t>(vesk_hal_rtc_get_timestamp());
}

Elements one_of_each_type() {
    return {
        {.id = "image",
         .content = CanvasImage{"/ext/apps_assets/shared/images/info_front_8x8.image"}},
        {.id = "animation", .content = CanvasAnimPlayer{kSpinner}},
        {.id = "text", .content = CanvasText{"Hello", SHARED_FONT("kelmo_bold_7"), kRed, 9, 600}},
        {.id = "countdown", .content = CanvasCountdown{now() + 90}},
        box("rectangle"),
        {.id = "raw", .content = CanvasRawImage{{9, 9, 9, 9, 9, 9}, 3, 2, ImageColorFormatL8}},
    };
}

FIRMWARE_TEST(Canvas, EveryTypeDrawsOnBothDisplaysAndExpires) {
    canvas();
    for (const GuiDisplayId display : {Front, Back}) {
        for (CanvasElement element : one_of_each_type()) {
            element.display = display;
            element.timeout = 1;
            EXPECT_EQ(draw({element}), CanvasResultOk);
            EXPECT_FALSE(lit_area(display).empty()) << element.id;
            // The back mirrors the front only while it has no element of its own, so the label is
            // expected once for a front element and not at all for a back one.
            EXPECT_EQ(std::ranges::count(texts(root(Back, GuiLayerIdTop)), "ACTIVE"),
                      display == Front);
            vesk_delay_ms(1100);
            EXPECT_FALSE(is_open()) << element.id;
        }
    }
}

FIRMWARE_TEST(Canvas, TheAnchorLandsOnThePosition) {
    // Areas include both corners. The 4x4 box at x = -2 covers -2 to 1 and is clipped to 0 to 1;
    // the last one covers 146 to 149 and is cut off after 147.
    const std::tuple<GuiDisplayId, Align, int16_t, int16_t, Area> cases[] = {
        {Front, AlignDefault, -2, 1, {0, 1, 1, 4}},
        {Front, AlignBottomRight, 72, 16, {68, 12, 71, 15}},
        {Front, AlignCenter, 36, 8, {34, 6, 37, 9}},
        {Front, AlignTopMid, 10, 0, {8, 0, 11, 3}},
        {Back, AlignRightMid, 150, 10, {146, 8, 147, 11}}, // the status bar's column stays free
    };
    for (const auto& [display, align, x, y, area] : cases) {
        draw({{.id = "e",
               .x = x,
               .y = y,
               .display = display,
               .align = align,
               .content = box("").content}});
        EXPECT_EQ(lit_area(display), area) << +align;
        // The next case may use the other display, and an id still on show would then be refused
        // with CanvasResultBadParameters.
        erase("a");
    }
}

FIRMWARE_TEST(Canvas, TheHigherIndexLiesOnTop) {
    // Blue is the newer and would win a tie at 0, so red on top shows that the index decides.
    draw({with(box("red"), &CanvasElement::z_index, INT32_MAX), box("blue", kBlue)});
    EXPECT_EQ(pixel(Front, 0, 0), 0xFF0000U);
    draw({with(box("red"), &CanvasElement::z_index, -5)});
    EXPECT_EQ(pixel(Front, 0, 0), 0x0000FFU);
}

FIRMWARE_TEST(Canvas, HugeRectanglesAreClampedNotWrapped) {
    // UINT32_MAX read as a signed 32-bit width would be -1, and a border of 256 kept in one byte
    // would be 0. Without a fill, only the border can colour the far corner.
    draw({{.id = "e",
           .content =
               CanvasRectangle{UINT32_MAX, UINT32_MAX, 0, 256, RectangleFillNone, {}, kBlue}}});
    EXPECT_EQ(pixel(Front, 71, 15), 0x0000FFU);
}

FIRMWARE_TEST(Canvas, GradientsRunFromTheFirstColourToTheSecondWithTheirAlphas) {
    // Over black, an alpha of 51 leaves 255 * 51 / 255 = 51, the 0x33 expected below.
    constexpr Color kFaintBlue{255, 0, 0, 51};
    // Top left, top right and bottom left. One element, so that no fill may outlast its draw.
    const std::pair<RectangleFill, std::array<uint32_t, 3>> cases[] = {
        {RectangleFillGradientH, {0xFF0000, 0x000033, 0xFF0000}},
        {RectangleFillGradientV, {0xFF0000, 0xFF0000, 0x000033}},
        {RectangleFillSolid, {0xFF0000, 0xFF0000, 0xFF0000}},
        {RectangleFillNone, {0, 0, 0}},
    };
    for (const auto& [fill, corners] : cases) {
        draw({{.id = "e", .content = CanvasRectangle{9, 9, 0, 0, fill, {kRed, kFaintBlue}}}});
        EXPECT_EQ((std::array{pixel(Front, 0, 0), pixel(Front, 8, 0), pixel(Front, 0, 8)}), corners)
            << +fill;
    }
}

FIRMWARE_TEST(Canvas, AFinishedAnimationPlaysAgainWhenItIsSentAgain) {
    const CanvasElement element{.id = "e", .content = CanvasAnimPlayer{kSpinner}};
    draw({element});
    const auto frames_within = [](uint32_t ms) {
        const uint32_t before = root(Front)->display().frame_count();
        vesk_delay_ms(ms);
        return root(Front)->display().frame_count() - before;
    };
    frames_within(5000);
    ASSERT_EQ(frames_within(500), 0U);
    draw({element});
    EXPECT_GT(frames_within(500), 1U);
}

FIRMWARE_TEST(Canvas, Lifetimes) {
    const auto timeout = &CanvasElement::timeout;
    const auto until = &CanvasElement::display_until;
    EXPECT_EQ(draw({with(box("past"), until, 1)}), CanvasResultEmptyScreen);

    // 4294968 s is 4294968000 ms, which exceeds 2^32 by 704, so one 32-bit timer would fire far
    // too early. A date of -1 counts as none, which leaves "no date" its timeout of 1 s.
    draw({with(box("renewed"), timeout, 1U), with(box("made permanent"), timeout, 1U),
          with(box("withdrawn"), timeout, 9U), with(box("dated"), until, now() + 2),
          with(with(box("no date"), timeout, 1U), until, -1),
          with(box("wraps to 704 ms"), timeout, 4294968U), with(box("far"), until, INT64_MAX)});
    vesk_delay_ms(500);
    // At about 0.5 s, "renewed" is extended to about 3.5 s, "made permanent" loses its timer, and
    // a past date removes "withdrawn" at once.
    draw({with(box("renewed"), timeout, 3U), box("made permanent"),
          with(box("withdrawn"), until, 1)});
    vesk_delay_ms(2000);
    for (const char* id : {"withdrawn", "dated", "no date"}) {
        EXPECT_EQ(erase("a", Texts{id}), CanvasResultNonexistentElementId) << id;
    }
    // A delete is all or nothing, so one Ok proves that all four were still there after about 2.5
    // s.
    EXPECT_EQ(erase("a", Texts{"renewed", "made permanent", "wraps to 704 ms", "far"}),
              CanvasResultOk);
    EXPECT_FALSE(is_open());
}

FIRMWARE_TEST(Canvas, AFailedDrawKeepsWhatCameBeforeAndTheLimitHolds) {
    draw({box("0")});
    EXPECT_EQ(draw({box("1"), with(box("0"), &CanvasElement::display, Back), box("skipped")}),
              CanvasResultBadParameters);
    EXPECT_EQ(draw({{.id = "0", .content = CanvasCountdown{}}}), CanvasResultBadParameters);

    Elements many;
    // With "0" and "1" present, "100" becomes the 101st element: it is drawn, yet it turns the
    // result into an error and ends the draw before "101".
    for (int i = 2; i < 105; ++i) many.push_back(box(std::to_string(i)));
    EXPECT_EQ(draw(many), CanvasResultTooManyElements);
    EXPECT_EQ(draw({box("more")}), CanvasResultTooManyElements);
    // Each of these deletes also names "1", which must survive their failure for the last delete
    // to succeed. That one repeats an id to show that duplicates do no harm.
    for (const char* id : {"skipped", "101", "more"}) {
        EXPECT_EQ(erase("a", Texts{"1", id}), CanvasResultNonexistentElementId) << id;
    }
    EXPECT_EQ(erase("a", Texts{"1", "100", "1"}), CanvasResultOk);
}

FIRMWARE_TEST(Canvas, NeitherLongTextsNorManyPicturesExhaustTheHeap) {
    // The texts are set again for each picture, with less and less memory to do it in.
    for (const char letter : {'x', '\n'}) {
        const CanvasText text{"x" + std::string(45'000, letter), SHARED_FONT("kelmo_regular_5")};
        EXPECT_EQ(draw({{.id = {letter}, .content = text}}), CanvasResultOk);
    }
    // At two bytes a pixel, each holds 25,600 bytes. Drawing stops once the largest free block
    // cannot hold a picture plus the reserve, or at the element limit; both give the same error.
    const CanvasRawImage picture{std::vector<uint8_t>(160 * 80 * 2), 160, 80, ImageColorFormatLA88};
    int drawn = 0;
    while (draw({{.id = std::to_string(drawn), .content = picture}}) == CanvasResultOk) ++drawn;
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(erase("a"), CanvasResultOk);
}

FIRMWARE_TEST(Canvas, OneAppOwnsTheScreenUntilItIsOutranked) {
    EXPECT_EQ(draw({box("first")}, "a", 5), CanvasResultOk);
    EXPECT_EQ(draw({box("e")}, "a", 4), CanvasResultLowPriority);
    EXPECT_EQ(draw({box("e")}, "b", 5), CanvasResultLowPriority);
    EXPECT_EQ(erase("b"), CanvasResultWrongAppId);
    EXPECT_EQ(draw({box("e")}, "b", 10), CanvasResultOk);
    EXPECT_EQ(erase(nullptr, Texts{"first"}), CanvasResultNonexistentElementId);

    loader_start(start_loader(), "idle", nullptr, nullptr);
    settle();
    EXPECT_TRUE(is_open());
    EXPECT_EQ(erase(nullptr), CanvasResultOk);
    EXPECT_EQ(erase("a"), CanvasResultOk);
    EXPECT_EQ(erase("a", Texts{"e"}), CanvasResultNonexistentElementId);
}

FIRMWARE_TEST(Canvas, ADrawYieldsToTheAppAndARefusedOneWaitsForIt) {
    draw({box("e")}, "a", 9);
    loader_start(start_loader(), "idle", nullptr, nullptr);
    settle();
    EXPECT_FALSE(is_open());

    Answer displaced, waiting;
    request(displaced, {box("e")}, "a", 9);
    // Short of the 1500 ms deferral, so the first draw must still be waiting. The second one then
    // pushes it out and starts a deferral of its own.
    vesk_delay_ms(1400);
    EXPECT_FALSE(displaced);
    request(waiting, {box("e")}, "b", 9);
    vesk_delay_ms(1400);
    EXPECT_EQ(displaced, CanvasResultLowPriority);
    loader_stop(start_loader());
    // Runs past the moment when the second deferral would have ended, so a timer left running
    // would answer twice and trip the check in `request`.
    vesk_delay_ms(2000);
    EXPECT_EQ(waiting, CanvasResultOk);
    EXPECT_TRUE(is_open());
}

FIRMWARE_TEST(Canvas, ItSwallowsKeysUntilBackOrTheSwitchClosesIt) {
    int heard = 0;
    const auto listen = [](const InputEvent* event, void* count) {
        *static_cast<int*>(count) += event->type == InputTypeShort;
        return true;
    };
    gui_layer_add_input_callback(gui_get_layer(start_gui(), GuiLayerIdMain), listen, &heard);
    for (const InputKey key : {InputKeyBack, InputKeyKelmo, InputKeySettings}) {
        draw({box("e")});
        press({InputKeyOk, InputKeyStart, InputKeyUp});
        EXPECT_TRUE(is_open());
        press({key});
        EXPECT_FALSE(is_open());
    }
    press({InputKeyOk});
    // The one press heard is the last: neither the ignored keys nor those that closed the screen
    // got through.
    EXPECT_EQ(heard, 1);
}

FIRMWARE_TEST(Canvas, AThousandDrawsAndDeletesLeaveTheHeapWhereItBegan) {
    const auto churn = [](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            Answer answer;
            const CanvasElement element = one_of_each_type()[round % 6];
            request(answer, {with(element, &CanvasElement::timeout, 5U)}, "a", 1);
            // The varying pause lets the delete arrive at different moments after the draw. The
            // delete also queues behind the draw and blocks, so `answer` is filled before it goes
            // out of scope.
            vesk_delay_ms(round % 20);
            EXPECT_EQ(canvas_delete_elements(canvas(), "a", nullptr), CanvasResultOk);
        }
        vesk_delay_ms(1000);
        return memmgr_get_free_heap();
    };
    canvas();
    // The type repeats every 6 rounds and the pause every 20, so 60 rounds cover each pairing that
    // the longer run meets.
    const size_t before = churn(60); // fills the caches
    EXPECT_EQ(churn(1000), before);
}

} // namespace

const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS{kApps};
