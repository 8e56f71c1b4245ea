#include "applications/services/gui/modules/anim_player.h"

#include "applications/services/gui/modules/image_source.h"
#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"

const gfx::Class anim_player_lvgl_class{.name = "widget-anim-play", .base = &widget_lvgl_class};

namespace {

void anim_player_resize_canvas(AnimPlayer* player, size_t width, size_t height) {
    const AnimFileInfo info = anim_file_info(player->file.get());
    width = std::min(width, info.width);
    height = std::min(height, info.height);
    player->canvas_buf = {gfx::PixelFormat::Argb8888, static_cast<gfx::Coord>(width),
                          static_cast<gfx::Coord>(height)};
    anim_file_set_out_buf(player->file.get(), width, height, player->canvas_buf.surface().data);
    player->canvas->set_source(player->canvas_buf.bitmap());
}

void anim_player_timer_cb(AnimPlayer* player) {
    const AnimFileFrameInfo frame = anim_file_frame(player->file.get());
    player->canvas->invalidate();
    if (frame.flags & AnimFileFrameFlagFinished) player->timer.pause();
    // A copy, because the callback may replace itself or free the player.
    if (const AnimPlayerFrameCallback callback = player->frame_cb) callback(frame);
}

bool has_file(const AnimPlayer* player) {
    vesk_check(player);
    return player->file != nullptr;
}

void unload(AnimPlayer* player) {
    player->timer.pause();
    player->file.reset();
    player->canvas->clear_source();
    player->canvas_buf = {};
}

} // namespace

AnimPlayer::AnimPlayer(gfx::Object* parent, const gfx::Class& kind)
    : Widget{parent, kind}, timer{0, [this] { anim_player_timer_cb(this); }} {}

void AnimPlayer::on_event(gfx::Event& event) {
    // Without the option the canvas itself carries the picture from frame to frame, so it keeps
    // its size and the widget clips it.
    if (event.code == gfx::EventCode::SizeChanged && file &&
        option == AnimPlayerOptionIntermediateInternalBuffer && width() > 0 && height() > 0) {
        anim_player_resize_canvas(this, static_cast<size_t>(width()),
                                  static_cast<size_t>(height()));
    }
    Widget::on_event(event);
}

AnimPlayer* anim_player_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<AnimPlayer>(parent);
}

bool anim_player_set_source_ex(AnimPlayer* player, const char* path, AnimPlayerOption option) {
    if (has_file(player) && path && player->file_path == path && player->option == option) {
        return true;
    }
    unload(player);
    if (!path) return false;

    const vesk::Record<Storage> storage{"storage"};
    player->file = anim_file_alloc(storage.get(), path, static_cast<AnimFileOption>(option));
    if (!player->file) {
        player->canvas->set_source(I_load_error_9x9.bitmap());
        return false;
    }
    player->file_path = path;
    player->option = option;

    const AnimFileInfo info = anim_file_info(player->file.get());
    anim_player_resize_canvas(player, info.width, info.height);
    anim_player_set_section(player, AnimFilePlayFlagLoop, kAnimFileDefaultSection);
    player->timer.set_period(static_cast<uint32_t>(1000 / info.fps));
    return anim_player_start(player);
}

bool anim_player_set_section(AnimPlayer* player, AnimFilePlayFlag flags, const char* name) {
    return has_file(player) && anim_file_set_section(player->file.get(), flags, name);
}

bool anim_player_start(AnimPlayer* player) {
    if (!has_file(player)) return false;
    player->timer.resume();
    player->timer.make_due();
    return true;
}

bool anim_player_pause(AnimPlayer* player) {
    if (!has_file(player)) return false;
    player->timer.pause();
    return true;
}

bool anim_player_set_offset(AnimPlayer* player, float x, float y) {
    if (!has_file(player)) return false;
    anim_file_set_offset(player->file.get(), x, y);
    player->canvas->invalidate();
    return true;
}

void anim_player_set_frame_callback(AnimPlayer* player, AnimPlayerFrameCallback callback) {
    vesk_check(player);
    player->frame_cb = std::move(callback);
}

bool anim_player_play_once(AnimPlayer* player, std::function<void()> finished) {
    if (finished) {
        anim_player_set_frame_callback(player, [finished](AnimFileFrameInfo frame) {
            if (frame.flags & AnimFileFrameFlagFinished &&
                !(frame.flags & AnimFileFrameFlagError)) {
                finished();
            }
        });
    }
    return anim_player_set_section(player, AnimFilePlayFlagNone, kAnimFileDefaultSection) &&
           anim_player_start(player);
}
