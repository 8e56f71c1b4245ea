/// Hands out fonts by path and shares one copy of each among its users. Any thread; a load blocks
/// while the file is read. Take the GUI lock first if you need both.
#pragma once

#include "lib/gfx/font.h"

struct FontRegistry;

inline constexpr char RECORD_FONT_REGISTRY[] = "font_registry";

/// The path of one of the shared fonts: `SHARED_FONT("kelmo_regular_7")`.
#define SHARED_FONT(name) "/ext/apps_assets/shared/fonts/" name ".font"

void font_registry_startup();

/// Never null: a font that cannot be loaded gives the default one. Unload each font once.
const gfx::Font* font_registry_load_font(FontRegistry* registry, const char* path);
void font_registry_unload_font(FontRegistry* registry, const gfx::Font* font);

/// What stands in for a font that is missing or was never named. Compiled in.
const gfx::Font& font_registry_default_font();

/// Holds one font of the registry, or none, and gives it back in the end.
class LoadedFont {
public:
    LoadedFont() = default;
    explicit LoadedFont(const char* path) { load(path); }
    ~LoadedFont();
    LoadedFont(const LoadedFont&) = delete;
    LoadedFont& operator=(const LoadedFont&) = delete;

    /// Replaces the font that is held; styles that name the old one must be given the new one.
    const gfx::Font* load(const char* path);
    const gfx::Font* get() const { return font_; }

private:
    const gfx::Font* font_ = nullptr;
};
