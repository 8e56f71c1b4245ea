#include "lib/update/update_manifest.h"

#include "lib/storage/storage.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/path.h"
#include "lib/vesk/check.h"

namespace {

constexpr uint64_t kMaxFileSize = 10240;

/// By `UpdateManifestPath`.
constexpr std::string UpdateManifest::*kPaths[] = {
    &UpdateManifest::updater_stage,  &UpdateManifest::updater_resources,
    &UpdateManifest::updater_sil_fw, &UpdateManifest::updater_sil_radio_fw,
    &UpdateManifest::updater_dfu,
};

const UpdateManifest& checked(const UpdateManifest* manifest) {
    vesk_check(manifest);
    return *manifest;
}

} // namespace

UpdateManifest* updater_manifest_alloc() {
    return new UpdateManifest;
}

void updater_manifest_free(UpdateManifest* manifest) {
    delete manifest;
}

bool updater_manifest_init_from_memory(UpdateManifest* manifest, const char* json_data,
                                       size_t json_size) {
    vesk_check(manifest && json_data && json_size > 0);
    const Json root = Json::parse({json_data, json_size});
    if (!root) return false;

    const auto number = [&](const char* key) { return root[key].as_uint32().value_or(0); };
    const auto text = [&](const char* key) {
        return std::string{root[key].as_string().value_or("")};
    };
    *manifest = {
        .version = number("version"),
        .updater_stage_crc32 = number("updater_stage_crc32"),
        .updater_stage = text("updater_stage"),
        .updater_resources = text("updater_resources"),
        .updater_sil_fw = text("updater_sil_fw"),
        .updater_sil_radio_fw = text("updater_sil_radio_fw"),
        .updater_dfu = text("updater_dfu"),
        .update_name = text("update_name"),
        .security_flags = number("security_flags"),
        .target = static_cast<uint8_t>(root["target"].as_int().value_or(0)),
    };
    return true;
}

bool updater_manifest_init_from_file(UpdateManifest* manifest, File* file) {
    vesk_check(manifest && file);
    const uint64_t size = storage_file_size(file);
    if (size == 0 || size > kMaxFileSize) return false;

    std::string text(static_cast<size_t>(size), '\0');
    return storage_file_read(file, text.data(), text.size()) == text.size() &&
           updater_manifest_init_from_memory(manifest, text.data(), text.size());
}

void updater_manifest_prefix_paths(UpdateManifest* manifest, const char* prefix) {
    vesk_check(manifest && prefix);
    for (const auto member : kPaths) {
        std::string& path = manifest->*member;
        if (!path.empty()) path = path_concat(prefix, path);
    }
}

const std::string* updater_manifest_get_path(const UpdateManifest* manifest,
                                             UpdateManifestPath field) {
    return field < std::size(kPaths) ? &(checked(manifest).*kPaths[field]) : nullptr;
}

uint32_t updater_manifest_get_updater_stage_crc32(const UpdateManifest* manifest) {
    return checked(manifest).updater_stage_crc32;
}

uint8_t updater_manifest_get_target(const UpdateManifest* manifest) {
    return checked(manifest).target;
}

uint32_t updater_manifest_get_version(const UpdateManifest* manifest) {
    return checked(manifest).version;
}

uint32_t updater_manifest_get_security_flags(const UpdateManifest* manifest) {
    return checked(manifest).security_flags;
}
