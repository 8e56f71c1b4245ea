#include "tests/support/gui.h"

#include "applications/services/gui/debug_overlay.h"
#include "applications/services/gui/gfx_port.h"
#include "sim/chips/led_matrix.h"
#include "sim/chips/ssd1320.h"

namespace {

constexpr GuiDisplayId kFront = GuiDisplayIdFront;
constexpr GuiDisplayId kBack = GuiDisplayIdBack;

/// Who has been offered the last key, and those among them that consume it.
std::string heard;
std::string consumers;

bool hear(char name, const InputEvent* event) {
    if (event->type != InputTypeShort) return false;
    heard += name;
    return consumers.find(name) != std::string::npos;
}

template <char name>
bool listen(const InputEvent* event, void*) {
    return hear(name, event);
}

struct Listener : Widget {
    Listener(Widget* parent, const gfx::Class& kind, char letter)
        : Widget{parent, kind}, name{letter} {}
    bool handle_input(const InputEvent* event) { return hear(name, event); }
    void style_back() { styled = true; }
    bool draw_thumb(const gfx::Painter& painter, const gfx::Area& track) {
        painter.fill(track, gfx::rgb(0x777777));
        return true;
    }

    char name;
    bool styled = false;
};

constexpr WidgetClassData kHooks{widget_hook<&Listener::handle_input>,
                                 {nullptr, widget_hook<&Listener::style_back>},
                                 widget_hook<&Listener::draw_thumb>};
const gfx::Class listener_class{
    .name = "listener", .base = &widget_lvgl_class, .user_data = &kHooks};
const gfx::Class heir_class{.name = "heir", .base = &listener_class, .width = 20, .height = 40};

Widget* page(Widget* parent, int32_t height) {
    widget_set_scrollbar_enabled(parent, true);
    widget_set_height(widget_alloc(parent), height);
    return parent;
}

FIRMWARE_TEST(Gui, InputGoesLayerByLayerUntilOneConsumesIt) {
    Gui* gui = test::start_gui();
    {
        const GuiLock lock;
        const auto add = [](Widget* parent, char name) {
            return gfx::create<Listener>(parent, listener_class, name);
        };
        add(add(test::root(kBack, GuiLayerIdSystem), 'B'), 'c');
        add(test::root(kFront, GuiLayerIdSystem), 'A');
        add(add(test::root(kFront, GuiLayerIdTop), 'H'), 'h')->parent()->set_visible(false);
        add(test::root(kBack, GuiLayerIdBottom), 'Z');
        gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdMain), listen<'1'>, nullptr);
        gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdMain), listen<'2'>, nullptr);
        gui_layer_remove_input_callback(gui_get_layer(gui, GuiLayerIdMain), listen<'3'>);
    }
    const std::pair<const char*, const char*> cases[]{
        {"", "ABc21Z"}, {"2", "ABc21"}, {"c", "ABc"}, {"A", "ABc"}, {"B", "AB"}};
    for (const auto& [consuming, expected] : cases) {
        heard.clear();
        consumers = consuming;
        test::press({InputKeyOk});
        EXPECT_EQ(heard, expected);
    }
    EXPECT_CRASH(gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdMain), listen<'1'>, gui),
                 "Gui: Callback already registered");
}

FIRMWARE_TEST(Gui, LayersStackOnBothPanelsAndTheStatusColumnStaysFree) {
    test::start_gui();
    for (const GuiDisplayId display : {kFront, kBack}) {
        const GuiLock lock;
        widget_alloc(test::root(display, GuiLayerIdSystem))
            ->set_size(1, 1)
            .set_background(gfx::white);
        widget_alloc(test::root(display, GuiLayerIdTop))
            ->set_size(2, 1)
            .set_background(gfx::rgb(0xFF0000));
        widget_alloc(test::root(display))->set_background(gfx::rgb(0x00FF80));
    }
    test::settle();
    const auto front = sim::get<sim::LedMatrix>().picture();
    EXPECT_EQ(std::vector(front.begin(), front.begin() + 9),
              (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255, 128}));
    const auto back = sim::oled::picture();
    EXPECT_EQ((std::array{back[0], back[1], back[147], back[148]}),
              (std::array<uint8_t, 4>{0xFF, 0x44, 0xAA, 0}));

    const auto flushed =
        std::pair{sim::get<sim::LedMatrix>().chain().frames(), sim::oled::revision()};
    vesk_delay_ms(1000);
    EXPECT_EQ(std::pair(sim::get<sim::LedMatrix>().chain().frames(), sim::oled::revision()),
              flushed);
}

FIRMWARE_TEST(Gui, TheDebugOverlayOutlinesWhatIsVisible) {
    test::start_gui();
    {
        const GuiLock lock;
        gui_debug_overlay_alloc(test::root(kFront));
        widget_alloc(test::root(kFront))->set_size(5, 5).set_pos(2, 2);
        widget_alloc(test::root(kFront))->set_visible(false);
    }
    test::settle();
    EXPECT_EQ(test::lit_area(kFront), gfx::Area::at(2, 2, 5, 5));
    EXPECT_EQ(test::pixel(kFront, 2, 4), 0x280000U);
    EXPECT_EQ(test::pixel(kFront, 4, 4), 0U);
}

FIRMWARE_TEST(Widget, UpScrollsDownThePageAndTheScrollbarFades) {
    test::start_gui();
    Widget* view = nullptr;
    {
        const GuiLock lock;
        view = page(widget_alloc(test::root(kBack)), 160);
    }
    test::settle();
    EXPECT_TRUE(test::lit_area(kBack).empty());
    test::press({InputKeyUp, InputKeyUp, InputKeyDown});
    EXPECT_EQ(view->scroll_top(), 10);
    // Half of the page shows, and 10 of the 80 pixels that it can move are 5 of the thumb's 40.
    EXPECT_EQ(test::lit_area(kBack), gfx::Area::at(146, 0, 1, 80));
    const auto column = [](int y) { return test::pixel(kBack, 146, y); };
    EXPECT_EQ((std::array{column(4), column(5), column(44), column(45)}),
              (std::array<uint32_t, 4>{0x44, 0xFF, 0xFF, 0x44}));
    vesk_delay_ms(1900);
    EXPECT_EQ(column(5), 0xFFU);
    vesk_delay_ms(450);
    EXPECT_TRUE(test::lit_area(kBack).empty());
}

FIRMWARE_TEST(Widget, OnlyTheThumbPainterPassesOnToADerivedClass) {
    test::start_gui();
    {
        const GuiLock lock;
        EXPECT_TRUE(gfx::create<Listener>(test::root(kBack), listener_class, 'b')->styled);
        EXPECT_FALSE(gfx::create<Listener>(test::root(kFront), listener_class, 'f')->styled);
        auto* heir = gfx::create<Listener>(test::root(kBack), heir_class, 'x');
        EXPECT_FALSE(heir->styled);
        page(heir, 100);
    }
    test::press({InputKeyUp});
    EXPECT_EQ(heard, "fb");
    EXPECT_EQ(test::pixel(kBack, 18, 39), 0x77U);
}

FIRMWARE_TEST(FileDriver, SeeksListsAndReportsStorageErrors) {
    using gfx::FileResult;
    Storage* storage = test::start_storage();
    storage_simply_mkdir(storage, "/ext/d");
    storage_simply_write_entire_file(storage, "/ext/d/f", "0123456789", 10);
    const gfx::FileDriver& fs = lv_storage_driver_init();
    EXPECT_FALSE(fs.open(fs.context, "/ext/d/new", gfx::FileMode::Write));

    void* file = fs.open(fs.context, "/ext/d/f", gfx::FileMode::Read);
    const std::tuple<uint32_t, gfx::Whence, uint32_t> seeks[]{
        {0, gfx::Whence::End, 10},  {11, gfx::Whence::End, 0},    {3, gfx::Whence::End, 7},
        {2, gfx::Whence::Start, 2}, {4, gfx::Whence::Current, 6},
    };
    for (const auto& [offset, whence, expected] : seeks) {
        uint32_t position = 99;
        EXPECT_EQ(fs.seek(fs.context, file, offset, whence), FileResult::Ok);
        fs.tell(fs.context, file, position);
        EXPECT_EQ(position, expected);
    }
    std::array<uint8_t, 8> data{};
    size_t done = 0;
    EXPECT_EQ(fs.read(fs.context, file, data, done), FileResult::Ok);
    EXPECT_EQ(done, 4U);
    EXPECT_EQ(fs.write(fs.context, file, data, done), FileResult::HardwareError);
    fs.close(fs.context, file);

    std::array<char, 16> name{};
    void* dir = fs.dir_open(fs.context, "/ext/d");
    EXPECT_EQ(fs.dir_read(fs.context, dir, name), FileResult::Ok);
    EXPECT_STREQ(name.data(), "f");
    EXPECT_EQ(fs.dir_close(fs.context, dir), FileResult::Ok);
}

} // namespace
