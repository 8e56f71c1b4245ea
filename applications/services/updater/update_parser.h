/// The update server's directory file: the published bundles of each channel.
#pragma once

#include "applications/services/updater/updater.h"

#include <optional>
#include <string_view>

using UpdateMetadata = UpdateCheckInfo;

/// A larger directory file is refused; it is in the heap twice while it is parsed.
inline constexpr size_t kUpdateMaxDirectorySize = 256 * 1024;

struct UpdateQuery {
    std::string_view channel_id;
    std::string_view target; ///< "q17"
    std::string_view type;   ///< "update_tgz" or "update_signed_tgz"
};

/// The last version of the channel that has a fitting file with a digest. Pure.
std::optional<UpdateMetadata> update_parser_select(std::string_view directory,
                                                   const UpdateQuery& query);

/// The same for a file and for this device. Blocks on the storage service.
std::optional<UpdateMetadata> update_parser_metadata_parse(const char* file_path,
                                                           const char* branch_id);
