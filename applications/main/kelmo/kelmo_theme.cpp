/*
 * Turns theme folders on storage into themes that are fit to be shown. A single read checks the
 * name, the JSON, the type of the background and its existence, in that order, and returns nothing
 * at the first failure, so no half-filled theme gets out. Reading all of them puts each folder
 * entry through the same checks, adds the default theme and sorts the result, which therefore is
 * never empty.
 */
#include "applications/main/kelmo/kelmo_theme.h"

#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "KelmoTheme";

constexpr char kThemesPath[] = "/ext/apps_assets/kelmo/themes";
constexpr size_t kMaxConfigSize = 16 * 1024;
constexpr size_t kMaxListedNameLength = 63;
constexpr int kDefaultOrder = 999;

// Without separators and the two dot names, a name cannot lead out of the themes folder.
bool is_folder_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

std::optional<KelmoThemeFileType> file_type_of(std::string_view path) {
    if (path.ends_with(".bin") || path.ends_with(".png")) return KelmoThemeFileTypeImage;
    if (path.ends_with(".anim")) return KelmoThemeFileTypeAnim;
    return std::nullopt;
}

bool kelmo_theme_cmp(const KelmoTheme& a, const KelmoTheme& b) {
    // The name breaks ties, so the list does not depend on the order in which storage returns the
    // folders.
    return a.order != b.order ? a.order < b.order : a.name < b.name;
}

} // namespace

std::optional<KelmoTheme> kelmo_theme_read(std::string_view name) {
    // Needs no storage, so the default theme is there even when its folder is not.
    if (name == kKelmoDefaultThemeName) return KelmoTheme{};
    if (!is_folder_name(name)) return std::nullopt;

    const vesk::Record<Storage> storage{"storage"};
    const std::string config_path =
        std::string{kThemesPath}.append("/").append(name) + "/theme.json";
    const Json config = Json::parse(
        storage_read_file(storage.get(), config_path.c_str(), kMaxConfigSize).value_or(""));
    // A lone "{" and valid JSON of another kind, such as an array, both end here.
    if (!config.is_object()) {
        VESK_LOG_D(TAG, "Failed to open config file: %s", config_path.c_str());
        return std::nullopt;
    }

    const std::optional<std::string_view> bg_path = config["bg_path"].as_string();
    if (!bg_path) {
        VESK_LOG_D(TAG, "Failed to read %s key", "bg_path");
        return std::nullopt;
    }
    const std::optional<KelmoThemeFileType> bg_type = file_type_of(*bg_path);
    if (!bg_type) {
        VESK_LOG_D(TAG, "Failed to parse file type from path %s", bg_path->data());
        return std::nullopt;
    }
    if (!storage_file_exists(storage.get(), bg_path->data())) {
        VESK_LOG_D(TAG, "Failed to find file %s", bg_path->data());
        return std::nullopt;
    }
    return KelmoTheme{std::string{name}, std::string{*bg_path}, *bg_type,
                      config["order"].as_int().value_or(kDefaultOrder)};
}

ThemePickerModel kelmo_theme_read_all() {
    ThemePickerModel themes(1);
    const vesk::Record<Storage> storage{"storage"};
    ScopedDir folder{storage.get(), kThemesPath};
    while (const auto entry = folder.next()) {
        if (entry->name.size() > kMaxListedNameLength) continue;
        // A folder with the default's name would read as the default theme, which is in the list
        // already.
        if (auto theme = kelmo_theme_read(entry->name); theme && !theme->is_default()) {
            themes.push_back(std::move(*theme));
        }
    }
    std::ranges::sort(themes, kelmo_theme_cmp);
    return themes;
}
