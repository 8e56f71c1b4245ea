/*
 * Redraws what has changed on each display. Invalidated areas are joined into one stale area;
 * `refresh` lays out first, since that can add to it, then clips a painter to it, fills it with
 * black and draws the roots in order, each object before its children. `refresh_due` paces this
 * for all displays.
 */
#include "lib/gfx/display.h"

#include "lib/gfx/engine.h"

namespace gfx {
namespace {

constexpr uint32_t kRefreshPeriodMs = 16;
/// Handlers of SizeChanged that keep undoing each other are left for the next frame.
constexpr int kMaxLayoutRounds = 8;

std::vector<Display*> displays;

} // namespace

void Renderer::draw(Object& object, Point corner, const Painter& painter) {
    const Area area = Area::at(corner.x, corner.y, object.width(), object.height());
    const Area visible = painter.clip().intersection(area);
    if (!object.visible() || visible.empty()) return;
    const BitmapLook look{.opacity = object.get(prop::opacity),
                          .blend_mode = object.get(prop::blend_mode)};
    const Coord corner_cut = object.get(prop::clip_corner) ? object.get(prop::radius) : 0;
    // Opacity, blending and cut corners apply to an object and its children as one picture. Only
    // an object without them can go straight to the target; otherwise overlapping children would
    // show through each other.
    if (look.opacity == opaque && look.blend_mode == BlendMode::Normal && corner_cut == 0) {
        draw_directly(object, area, painter.clipped(area));
    } else if (look.opacity != transparent) {
        DrawBuffer layer{PixelFormat::Argb8888, visible.width(), visible.height()};
        // The layer covers just the visible part, and its origin is that part's corner, so drawing
        // goes on in the same coordinates.
        const Painter on_layer{layer.surface(), {visible.x1, visible.y1}};
        draw_directly(object, area, on_layer);
        on_layer.cut_corners(area, corner_cut);
        painter.draw_bitmap(visible, layer.bitmap(), look);
    }
}

void Renderer::draw_directly(Object& object, const Area& area, const Painter& painter) {
    if (object.get(prop::bg_opacity) != transparent || object.get(prop::border_width) > 0) {
        painter.draw_rect(area, object.rect_look());
    }
    object.draw(painter);
    for (Object* child : object.children_) {
        const Point origin = object.origin_for(*child, {area.x1, area.y1});
        draw(*child, {origin.x + child->offset_.x, origin.y + child->offset_.y}, painter);
    }
    object.send({.code = EventCode::DrawPost, .painter = &painter});
}

// Set one period back, so that the first refresh is due at once.
Display::Display(Config config)
    : config_{std::move(config)}, stale_{config_.frame.area()}, last_refresh_{port().tick_ms() -
                                                                              kRefreshPeriodMs} {
    displays.push_back(this);
}

Display::~Display() {
    for (Object* root : roots_) destroy(root);
    std::erase(displays, this);
}

void Display::invalidate(const Area& area) {
    stale_ = stale_.joined(area.intersection(config_.frame.area()));
}

void Display::update_layout() {
    // A handler that asks for a layout during a layout returns here instead of recursing.
    if (std::exchange(laying_out_, true)) return;
    for (Object* root : roots_) {
        for (int round = 0; root != nullptr && round < kMaxLayoutRounds; ++round) {
            if (!LayoutPass::run(*root)) break;
        }
    }
    laying_out_ = false;
}

bool Display::refresh() {
    update_layout();
    if (stale_.empty()) return false;
    // Emptied before drawing, so anything invalidated meanwhile is kept for the next frame.
    const Painter painter = Painter{config_.frame}.clipped(std::exchange(stale_, {}));
    port().render([this, &painter] {
        painter.fill(painter.clip(), black);
        for (Object* root : roots_) {
            if (root != nullptr) Renderer::draw(*root, {root->area().x1, root->area().y1}, painter);
        }
    });
    ++frame_count_;
    if (config_.flush) config_.flush(config_.frame);
    return true;
}

void Display::refresh_due(uint32_t now) {
    for (Display* display : displays) {
        // The unsigned difference survives the wrap of the tick: 4 - 0xFFFFFFF4 is 16. An idle
        // display keeps its old time, so its next change is drawn without waiting.
        if (now - display->last_refresh_ >= kRefreshPeriodMs && display->refresh()) {
            display->last_refresh_ = now;
        }
    }
}

} // namespace gfx
