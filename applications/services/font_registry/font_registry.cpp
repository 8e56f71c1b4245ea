#include "applications/services/font_registry/font_registry.h"

#include "applications/services/font_registry/font_registry_cli.h"
#include "assets/builtin.h"
#include "lib/storage/storage.h"
#include "lib/toolbox/path.h"
#include "lib/vesk/vesk.h"

#include <array>
#include <cstdio>

namespace {

constexpr char TAG[] = "FontRegistry";
/// From this many cached fonts on, each load and unload evicts one that nobody uses.
constexpr size_t kCacheLimit = 8;

const gfx::Font& lv_font_kelmo_regular_5() {
    static const gfx::Font* font = gfx::Font::parse(builtin_assets::kelmo_regular_5).release();
    return *font;
}

const gfx::Font& lv_font_kelmo_regular_9() {
    static const gfx::Font* font = gfx::Font::parse(builtin_assets::kelmo_regular_9).release();
    return *font;
}

struct FontRegistryBaked {
    std::string_view simulated_path;
    const gfx::Font* font;
};

struct FontRegistryLoadedFont {
    std::string path;
    std::unique_ptr<gfx::Font> loaded_data;
    size_t references;
    size_t last_access;
    size_t estimated_memory_size;
};

} // namespace

struct FontRegistry {
    const gfx::Font* font_registry_get_baked_font(const char* path) const {
        for (const FontRegistryBaked& baked : font_registry_baked) {
            if (baked.simulated_path != path) continue;
            VESK_LOG_T(TAG, "Font \"%s\": baked", path);
            return baked.font;
        }
        return nullptr;
    }

    const gfx::Font* font_registry_get_loaded_font(const char* path) {
        for (FontRegistryLoadedFont& entry : loaded_fonts) {
            if (entry.path != path) continue;
            entry.last_access = ++access_counter;
            ++entry.references;
            VESK_LOG_T(TAG, "Font \"%s\": references=%zu (+1)", path, entry.references);
            return entry.loaded_data.get();
        }
        return nullptr;
    }

    const gfx::Font* font_registry_do_load_font(const char* path) {
        std::unique_ptr<gfx::Font> font = gfx::Font::load(path);
        if (!font) {
            VESK_LOG_W(TAG, "Font \"%s\" failed to load, using default", path);
            return &font_registry_default_font();
        }
        VESK_LOG_T(TAG, "Font \"%s\": references=1 (newly loaded)", path);
        FileInfo info;
        const bool has_size = storage_common_stat(storage.get(), path, &info) == FSE_OK;
        const gfx::Font* loaded = font.get();
        loaded_fonts.push_back({path, std::move(font), 1, ++access_counter,
                                has_size ? static_cast<size_t>(info.size) : 0});
        font_registry_cache_evict();
        return loaded;
    }

    void font_registry_cache_evict() {
        if (loaded_fonts.size() < kCacheLimit) return;
        const auto oldest = std::min_element(
            loaded_fonts.begin(), loaded_fonts.end(), [](const auto& a, const auto& b) {
                return std::pair{a.references != 0, a.last_access} <
                       std::pair{b.references != 0, b.last_access};
            });
        if (oldest->references != 0) return;
        VESK_LOG_T(TAG, "Font \"%s\": evicting from cache", oldest->path.c_str());
        loaded_fonts.erase(oldest);
    }

    const std::array<FontRegistryBaked, 2> font_registry_baked{{
        {SHARED_FONT("kelmo_regular_5"), &lv_font_kelmo_regular_5()},
        {SHARED_FONT("kelmo_regular_9"), &lv_font_kelmo_regular_9()},
    }};
    vesk::Record<Storage> storage{RECORD_STORAGE};
    vesk::Mutex mutex;
    std::vector<FontRegistryLoadedFont> loaded_fonts;
    size_t access_counter = 0;
};

void font_registry_startup() {
    vesk_record_create(RECORD_FONT_REGISTRY, new FontRegistry);
}

const gfx::Font& font_registry_default_font() {
    return lv_font_kelmo_regular_5();
}

const gfx::Font* font_registry_load_font(FontRegistry* registry, const char* path) {
    vesk_check(registry && path);
    const vesk::Lock lock{registry->mutex};
    if (const gfx::Font* font = registry->font_registry_get_baked_font(path)) return font;
    if (const gfx::Font* font = registry->font_registry_get_loaded_font(path)) return font;
    return registry->font_registry_do_load_font(path);
}

void font_registry_unload_font(FontRegistry* registry, const gfx::Font* font) {
    vesk_check(registry && font);
    for (const FontRegistryBaked& baked : registry->font_registry_baked) {
        if (baked.font == font) return;
    }
    const vesk::Lock lock{registry->mutex};
    for (FontRegistryLoadedFont& entry : registry->loaded_fonts) {
        if (entry.loaded_data.get() != font) continue;
        --entry.references;
        VESK_LOG_T(TAG, "Font \"%s\": references=%zu (-1)", entry.path.c_str(), entry.references);
        return registry->font_registry_cache_evict();
    }
    vesk_crash("Font provided to `unload` is not loaded in this FontRegistry");
}

LoadedFont::~LoadedFont() {
    if (font_) {
        font_registry_unload_font(vesk::Record<FontRegistry>{RECORD_FONT_REGISTRY}.get(), font_);
    }
}

const gfx::Font* LoadedFont::load(const char* path) {
    // The new one first, so that asking for the same font again cannot evict it in between.
    const vesk::Record<FontRegistry> registry{RECORD_FONT_REGISTRY};
    const gfx::Font* previous = std::exchange(font_, font_registry_load_font(registry.get(), path));
    if (previous) font_registry_unload_font(registry.get(), previous);
    return font_;
}

void fontstat_cli_command_entry(PipeSide*, std::string* args, void*) {
    bool help = false;
    for (std::string word; args_read_string_and_trim(args, &word);) {
        help = true;
        if (word == "-h" || word == "--help") continue;
        printf("Unknown argument: %s\r\n", word.c_str());
        break;
    }
    if (help) {
        printf("Usage: fontstat [options]\r\n"
               "Print font registry cache state.\r\n"
               "Options:\r\n"
               "  -h, --help    Show this help message\r\n");
        return;
    }

    const vesk::Record<FontRegistry> registry{RECORD_FONT_REGISTRY};
    std::string lines;
    size_t count = 0;
    size_t total = 0;
    {
        // Printed afterwards: a slow terminal must not hold up the GUI's fonts.
        const vesk::Lock lock{registry->mutex};
        count = registry->loaded_fonts.size();
        for (const FontRegistryLoadedFont& entry : registry->loaded_fonts) {
            lines += vesk::format("%-35s %4zu %8zu\r\n",
                                  path_extract_filename_no_ext(entry.path).c_str(),
                                  entry.references, entry.estimated_memory_size);
            total += entry.estimated_memory_size;
        }
    }
    printf("Loaded: %zu fonts, %zu bytes\r\n", count, total);
    printf("%-35s %4s %8s\r\n%s", "Font", "Refs", "Size", lines.c_str());
}
