#pragma once

#include "lib/gfx/object.h"

#include <array>

namespace gfx {

/// Gives new objects their first styles.
class Theme {
public:
    virtual ~Theme() = default;
    /// Styles `object` as one of the class `kind`. Its derived constructors have not run yet.
    virtual void apply(Object& object, const Class& kind) const = 0;

    const Font* font_small = nullptr;
    const Font* font_normal = nullptr;
    const Font* font_large = nullptr;
};

/// One screen: a tree of objects under each of four roots, and the frame they are drawn into. Only
/// what has changed is drawn again, and a frame in which nothing has changed is not flushed.
class Display {
public:
    struct Config {
        Surface frame;                ///< borrowed
        const Theme* theme = nullptr; ///< borrowed
        /// Takes the finished frame, which stays as it is until the next one is drawn.
        std::function<void(const Bitmap& frame)> flush{};
        /// Hears of each object once its constructors have run.
        std::function<void(Object& object)> object_created{};
    };

    explicit Display(Config config);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Coord width() const { return config_.frame.width; }
    Coord height() const { return config_.frame.height; }
    Bitmap frame() const { return config_.frame; }
    const Theme& theme() const { return *config_.theme; }
    /// Null until one has been created with `create<Object>(display, root)`.
    Object* root(Root root) const { return roots_[static_cast<size_t>(root)]; }
    /// Grows by one with each frame flushed, so whoever shows a copy can tell when it is stale.
    uint32_t frame_count() const { return frame_count_; }

    void invalidate(const Area& area);
    void update_layout();
    /// Lays out, draws and flushes now, if anything has changed. Says whether it had.
    bool refresh();

    /// For the engine: refreshes each display that is due.
    static void refresh_due(uint32_t now);

private:
    friend class Object;

    Config config_;
    std::array<Object*, 4> roots_{};
    Area stale_;
    uint32_t frame_count_ = 0;
    uint32_t last_refresh_;
    bool laying_out_ = false;
};

} // namespace gfx
