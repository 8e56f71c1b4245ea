#include "applications/services/updater/update_parser.h"

#include "applications/services/sl_info/sl_info.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/json.h"
#include "vesk_hal/version.h"

namespace {

constexpr char TAG[] = "UpdateParser";

// What a found update may bring along. It is kept until the next check and handed to every client
// that asks, so a directory must not fill the heap through it.
/// The API names a version in at most as many characters; a longer one could never be installed.
constexpr size_t kMaxVersionLength = 63;
constexpr size_t kMaxUrlLength = 2048;
/// A longer changelog is cut, at a character boundary: the update itself is worth having.
constexpr size_t kMaxChangelogSize = 16 * 1024;

bool is_within(JsonView value, size_t max_size) {
    return value.as_string().value_or("").size() <= max_size;
}

std::string shortened_changelog(std::string_view text) {
    if (text.size() <= kMaxChangelogSize) return std::string{text};
    size_t end = kMaxChangelogSize;
    // Back to the first byte of a UTF-8 sequence, which the cut then leaves out whole.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    VESK_LOG_W(TAG, "Changelog of %zu bytes cut to %zu", text.size(), end);
    return std::string{text.substr(0, end)};
}

/// The updater takes an empty digest to mean that there is nothing to verify.
bool is_sha256(std::string_view text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == text.npos;
}

JsonView find_file(JsonView version, const UpdateQuery& query) {
    const JsonView files = version["files"];
    if (!version["version"].is_string() || !is_within(version["version"], kMaxVersionLength) ||
        !version["changelog"].is_string() || !files.is_array()) {
        return {};
    }
    for (const JsonView file : files) {
        if (file["target"].as_string() == query.target && file["type"].as_string() == query.type &&
            file["url"].is_string() && is_within(file["url"], kMaxUrlLength) &&
            is_sha256(file["sha256"].as_string().value_or(""))) {
            return file;
        }
    }
    return {};
}

UpdateMetadata describe(JsonView channel, JsonView version, JsonView file) {
    const auto text = [](JsonView value) { return std::string{*value.as_string()}; };
    UpdateMetadata found{
        .version = text(version["version"]),
        .url = text(file["url"]),
        .id = text(channel["id"]),
        .sha256 = text(file["sha256"]),
        .changelog = shortened_changelog(*version["changelog"].as_string()),
    };
    VESK_LOG_D(TAG, "Found update ID: %s", found.id.c_str());
    VESK_LOG_D(TAG, "Found update version: %s", found.version.c_str());
    VESK_LOG_D(TAG, "Found update URL: %s", found.url.c_str());
    VESK_LOG_D(TAG, "Found update SHA256: %s", found.sha256.c_str());
    return found;
}

const char* bundle_type() {
    const vesk::Record<SlInfo> sl_info{"sl_info"};
    const char* value = nullptr;
    const bool is_signed =
        sl_info_get_value(sl_info.get(), "sl_m4_signature", &value) == SlInfoStatusOk &&
        std::string_view{value} == "true";
    return is_signed ? "update_signed_tgz" : "update_tgz";
}

} // namespace

std::optional<UpdateMetadata> update_parser_select(std::string_view directory,
                                                   const UpdateQuery& query) {
    const Json root = Json::parse(directory);
    if (!root["channels"].is_array()) return {};

    std::optional<UpdateMetadata> found;
    for (const JsonView channel : root["channels"]) {
        const std::optional<std::string_view> id = channel["id"].as_string();
        if (id != query.channel_id) continue;
        VESK_LOG_D(TAG, "Found update channel: %s", id->data());
        if (!channel["versions"].is_array()) break;
        for (const JsonView version : channel["versions"]) {
            if (const JsonView file = find_file(version, query)) {
                found = describe(channel, version, file);
            }
        }
    }
    return found;
}

std::optional<UpdateMetadata> update_parser_metadata_parse(const char* file_path,
                                                           const char* branch_id) {
    vesk_check(file_path && branch_id);
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    const auto directory = storage_read_file(storage.get(), file_path, kUpdateMaxDirectorySize);
    if (!directory) {
        VESK_LOG_E(TAG, "Failed to open file: %s", file_path);
        return {};
    }
    const char* const type = bundle_type();
    VESK_LOG_I(TAG, "Using update file type: %s", type);
    const std::string target = vesk::format("q%u", vesk_hal_version_get_hw_target());
    return update_parser_select(*directory, {branch_id, target, type});
}
