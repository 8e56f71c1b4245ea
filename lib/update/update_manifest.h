/// "update.json", the description that every update bundle carries.
///
/// The boot path uses it before the kernel runs, so only `updater_manifest_init_from_file` may
/// need a service.
#pragma once

#include "lib/vesk/base.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct File;

inline constexpr char kUpdateManifestName[] = "update.json";

// What the boot path can take, in bytes.
inline constexpr size_t kBootMaxPointerSize = 255;
inline constexpr size_t kBootMaxManifestSize = 2047;
inline constexpr size_t kBootMaxStageSize = 2 * 1024 * 1024;

enum UpdateManifestPath : uint8_t {
    UpdateManifestPathStage,
    UpdateManifestPathResources,
    UpdateManifestPath917,
    UpdateManifestPath917Radio,
    UpdateManifestPathDfu,
};

/// A path is empty when the bundle has no such image.
struct UpdateManifest {
    uint32_t version = 0; ///< Of the format.
    uint32_t updater_stage_crc32 = 0;
    std::string updater_stage;
    std::string updater_resources;
    std::string updater_sil_fw;       ///< The co-processor's application.
    std::string updater_sil_radio_fw; ///< The co-processor's radio stack.
    std::string updater_dfu;          ///< This firmware.
    std::string update_name;
    uint32_t security_flags = 0;
    uint8_t target = 0;
};

UpdateManifest* updater_manifest_alloc();
void updater_manifest_free(UpdateManifest* manifest);
using UpdateManifestPtr = vesk::Owned<UpdateManifest, updater_manifest_free>;

/// False, changing nothing, unless the text is JSON. A key that is missing or of another type
/// gives 0 or "".
bool updater_manifest_init_from_memory(UpdateManifest* manifest, const char* json_data,
                                       size_t json_size);
/// From an open file of 1 to 10240 bytes.
bool updater_manifest_init_from_file(UpdateManifest* manifest, File* file);

/// Puts the manifest's folder before each path that is not empty.
void updater_manifest_prefix_paths(UpdateManifest* manifest, const char* prefix);

/// Null for an unknown selector.
const std::string* updater_manifest_get_path(const UpdateManifest* manifest,
                                             UpdateManifestPath field);
uint32_t updater_manifest_get_updater_stage_crc32(const UpdateManifest* manifest);
uint8_t updater_manifest_get_target(const UpdateManifest* manifest);
uint32_t updater_manifest_get_version(const UpdateManifest* manifest);
uint32_t updater_manifest_get_security_flags(const UpdateManifest* manifest);
