#include "lib/js_app/js_app.h"

#include "lib/storage/scoped_file.h"
#include "lib/toolbox/json.h"
#include "lib/vesk/vesk.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>

namespace {

constexpr char TAG[] = "JsAppManifest";

constexpr uint64_t kMaxFileSize = 512;
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kDefaultHeapKib = 128;
constexpr uint32_t kMaxHeapKib = 512;

std::nullopt_t fail(const char* reason) {
    VESK_LOG_E(TAG, "%s", reason);
    return std::nullopt;
}

std::optional<std::string> read_text(const char* path) {
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    FileInfo info;
    if (storage_common_stat(storage.get(), path, &info) != FSE_OK) {
        VESK_LOG_W(TAG, "File is not present");
        return std::nullopt;
    }
    if (file_info_is_dir(&info)) return fail("File path is a directory");
    if (info.size == 0) return fail("File is empty");
    if (info.size > kMaxFileSize) return fail("File is too big");

    ScopedFile file{storage.get(), path};
    if (!file) return fail("Failed to open file for reading");
    std::string text(static_cast<size_t>(info.size), '\0');
    if (file.read(text.data(), text.size()) != text.size()) return fail("Failed to read file");
    return text;
}

bool parse(JsonView root, JsAppManifestInfo& info) {
    const std::optional<uint32_t> format = root["format_version"].as_uint32();
    if (!format) return false;
    if (*format != kFormatVersion) VESK_LOG_W(TAG, "Unknown format version: %" PRIu32, *format);

    const auto text = [root](const char* key) { return root[key].as_string().value_or(""); };
    const uint32_t heap_kib = root["heap_size_kib"].as_uint32().value_or(kDefaultHeapKib);
    info.id = text("id");
    info.name = text("name");
    info.description = text("description");
    info.author = text("author");
    info.heap_size = heap_kib * 1024;
    info.is_debug = root["debug"].as_bool().value_or(false);
    return js_app_is_valid_id(info.id) && root["name"].is_string() &&
           semver_parse(&info.version, text("version")) &&
           semver_parse(&info.api_version, text("api_version")) && heap_kib >= 1 &&
           heap_kib <= kMaxHeapKib;
}

} // namespace

bool js_app_is_valid_id(std::string_view id) {
    const auto is_allowed = [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    };
    return !id.empty() && id.size() <= kJsAppIdMaxLength && id.front() != '.' &&
           std::all_of(id.begin(), id.end(), is_allowed);
}

std::optional<JsAppManifestInfo> js_app_manifest_load_from_file(const std::string& path) {
    const std::optional<std::string> text = read_text(path.c_str());
    if (!text) return std::nullopt;
    JsAppManifestInfo info;
    if (!parse(Json::parse(*text), info)) return fail("Failed to parse file");
    return info;
}
