/// Where the files that clients draw and play come from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// A file that was uploaded for an app. Nothing if either part would lead out of the folder.
std::optional<std::string> http_api_app_asset_path(std::string_view app_name,
                                                   std::string_view path);

/// A built-in file of `folder`, named by what follows the last "/" of `stock_path`. Nothing if
/// that is empty or would lead out of the folder.
std::optional<std::string> http_api_stock_asset_path(std::string_view folder,
                                                     std::string_view stock_path);
