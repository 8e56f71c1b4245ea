#include "applications/services/gui/gui.h"

#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/debug_overlay.h"
#include "applications/services/gui/gfx_port.h"
#include "applications/services/gui/theme.h"
#include "applications/services/gui/widget.h"
#include "applications/services/input/input.h"
#include "applications/services/power/power.h"
#include "applications/services/sysctl/sysctl.h"
#include "lib/vesk/vesk.h"

namespace {

constexpr uint32_t kTickPeriodMs = 8;
constexpr uint32_t kInputQueueDepth = 16;
constexpr gfx::Coord kStatusBarWidth = 12;

constexpr std::array<GuiDisplayParameters, GuiDisplayIdMax> display_parameters{{
    {72, 16, 24, 3456},
    {160, 80, 8, 12800},
}};

constexpr std::array<gfx::Root, GuiLayerIdMax> kLayerRoots{gfx::Root::System, gfx::Root::Top,
                                                           gfx::Root::Screen, gfx::Root::Bottom};

/// For `GuiLock`, which must work where opening a record would cost too much.
lv_mutex_t* gui_mutex = nullptr;

struct GuiInputItem {
    GuiInputCallback callback;
    void* context;

    bool operator==(const GuiInputItem&) const = default;
};

void gui_display_object_created_callback(gfx::Object& object, GuiDisplayId id) {
    if (Widget* widget = widget_cast(&object)) widget_style(widget, id);
}

struct GuiDisplay {
    GuiDisplay(GuiDisplayId id, gfx::PixelFormat format, std::unique_ptr<gfx::Theme> look,
               std::function<void(const gfx::Bitmap&)> flush)
        : draw_buffer{format, static_cast<gfx::Coord>(display_parameters[id].width),
                      static_cast<gfx::Coord>(display_parameters[id].height)},
          theme{std::move(look)}, display{{draw_buffer.surface(), theme.get(), std::move(flush),
                                           [id](gfx::Object& object) {
                                               gui_display_object_created_callback(object, id);
                                           }}} {}

    gfx::DrawBuffer draw_buffer;
    std::unique_ptr<gfx::Theme> theme;
    gfx::Display display;
};

/// The part of the back screen that the status bar leaves.
Widget* create_back_main_area(gfx::Object* screen) {
    auto* area = gfx::create<Widget>(screen, gfx::object_class);
    area->set_size(screen->width() - kStatusBarWidth, screen->height());
    area->set_flag(gfx::Flag::Scrollable, false);
    return area;
}

} // namespace

struct GuiLayer {
    bool gui_layer_feed_input(const InputEvent& event) const {
        bool consumed = false;
        for (Widget* root : root_objs) consumed |= widget_input_children(root, &event);
        return consumed;
    }

    bool gui_layer_feed_user_input(const InputEvent& event) const {
        bool consumed = false;
        // Over a copy, because a callback may add and remove callbacks.
        for (const GuiInputItem& item : std::vector{input_list}) {
            if (std::find(input_list.begin(), input_list.end(), item) != input_list.end()) {
                consumed |= item.callback(&event, item.context);
            }
        }
        return consumed;
    }

    std::vector<GuiInputItem> input_list; ///< The newest first.
    std::array<Widget*, GuiDisplayIdMax> root_objs{};
};

struct Gui {
    Gui() {
        lv_mutex_init(&mutex);
        gui_mutex = &mutex;
        gui_init_layers();
        gui_init_input();
        add_debug_overlays(sysctl_get_ui_debug_mode());
        loop.set_tick(kTickPeriodMs, gui_tick_callback);
    }

    GuiDisplay& display(GuiDisplayId id) { return id == GuiDisplayIdFront ? front : back; }

    void gui_init_layers() {
        for (size_t layer = 0; layer < GuiLayerIdMax; ++layer) {
            for (const GuiDisplayId id : {GuiDisplayIdFront, GuiDisplayIdBack}) {
                auto* root = gfx::create<Widget>(display(id).display, kLayerRoots[layer]);
                root->set_flag(gfx::Flag::Scrollable, false);
                const bool beside_status_bar = layer == GuiLayerIdMain && id == GuiDisplayIdBack;
                layers[layer].root_objs[id] =
                    beside_status_bar ? create_back_main_area(root) : root;
            }
        }
    }

    void gui_init_input() {
        input_watch = loop.watch(input_queue.handle(), VeskEventLoopEventIn,
                                 [this] { gui_input_queue_callback(); });
        input_subscription =
            vesk::subscribe<InputEvent>(input_events.get(), [this](const InputEvent& event) {
                gui_input_pubsub_callback(event);
            });
    }

    void add_debug_overlays(int mode) {
        for (size_t layer = 0; layer < GuiLayerIdMax; ++layer) {
            if (mode == 2 || (mode == 1 && layer == GuiLayerIdMain)) {
                gui_debug_overlay_alloc(layers[layer].root_objs[GuiDisplayIdBack]);
                gui_debug_overlay_alloc(layers[layer].root_objs[GuiDisplayIdFront]);
            }
        }
    }

    static void gui_tick_callback() {
        const GuiLock lock;
        gfx::run();
    }

    /// On the publisher's thread, which waits rather than lose a key.
    void gui_input_pubsub_callback(const InputEvent& event) { vesk_check(input_queue.put(event)); }

    void gui_input_queue_callback() {
        const GuiLock lock;
        while (const std::optional<InputEvent> event = input_queue.get(0)) {
            for (const GuiLayer& layer : layers) {
                if (layer.gui_layer_feed_input(*event) || layer.gui_layer_feed_user_input(*event)) {
                    break;
                }
            }
        }
    }

    vesk::Record<Power> power{"power"};
    vesk::EventLoop loop;
    lv_mutex_t mutex;
    GfxPort port;
    vesk::Record<FrontDisplaySrv> front_driver{RECORD_FRONT_DISPLAY};
    GuiDisplay front{
        GuiDisplayIdFront, gfx::PixelFormat::Rgb888, lv_theme_front_alloc(),
        [this](const gfx::Bitmap& frame) { front_display_draw(front_driver.get(), frame.data); }};
    vesk::Record<BackDisplaySrv> back_driver{RECORD_BACK_DISPLAY};
    GuiDisplay back{
        GuiDisplayIdBack, gfx::PixelFormat::L8, lv_theme_back_alloc(),
        [this](const gfx::Bitmap& frame) { back_display_draw(back_driver.get(), frame.data); }};
    std::array<GuiLayer, GuiLayerIdMax> layers;
    vesk::Queue<InputEvent> input_queue{kInputQueueDepth};
    vesk::Record<VeskPubSub> input_events{"input_events"};
    vesk::Subscription input_watch;
    vesk::Subscription input_subscription;
};

int32_t gui_srv(void*) {
    const auto gui = std::make_unique<Gui>();
    vesk_thread_set_current_priority(VeskThreadPriorityHigh);
    vesk_record_create(RECORD_GUI, gui.get());
    gui->loop.run();
    return 0;
}

void gui_lock(Gui* gui) {
    vesk_check(gui);
    lv_mutex_lock(&gui->mutex);
}

void gui_unlock(Gui* gui) {
    vesk_check(gui);
    lv_mutex_unlock(&gui->mutex);
}

GuiLock::GuiLock() {
    vesk_check(gui_mutex);
    taken_ = gui_mutex->vesk_mutex->owner() != vesk_thread_get_current_id();
    if (taken_) lv_mutex_lock(gui_mutex);
}

GuiLock::~GuiLock() {
    if (taken_) lv_mutex_unlock(gui_mutex);
}

GuiLayer* gui_get_layer(Gui* gui, GuiLayerId layer_id) {
    vesk_check(gui && layer_id < GuiLayerIdMax);
    return &gui->layers[layer_id];
}

Widget* gui_layer_get_root_widget(GuiLayer* layer, GuiDisplayId display_id) {
    vesk_check(layer && display_id < GuiDisplayIdMax);
    return layer->root_objs[display_id];
}

void gui_layer_add_input_callback(GuiLayer* layer, GuiInputCallback callback, void* context) {
    vesk_check(layer && callback);
    for (const GuiInputItem& item : layer->input_list) {
        vesk_check(item.callback != callback, "Gui: Callback already registered");
    }
    layer->input_list.insert(layer->input_list.begin(), {callback, context});
}

void gui_layer_remove_input_callback(GuiLayer* layer, GuiInputCallback callback) {
    vesk_check(layer && callback);
    std::erase_if(layer->input_list,
                  [callback](const GuiInputItem& item) { return item.callback == callback; });
}

const uint8_t* gui_display_get_frame_buffer(Gui* gui, GuiDisplayId display_id) {
    vesk_check(gui && display_id < GuiDisplayIdMax);
    return gui->display(display_id).draw_buffer.bitmap().data;
}

const GuiDisplayParameters* gui_display_get_parameters(GuiDisplayId display_id) {
    vesk_check(display_id < GuiDisplayIdMax);
    return &display_parameters[display_id];
}
