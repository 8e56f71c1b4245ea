/// How the storage service reads a path. Pure text operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum StorageType : uint8_t { ST_BKP, ST_EXT, ST_MAX };

/// Of "/bkp" and of "/ext".
constexpr size_t STORAGE_VOLUME_NAME_LENGTH = 4;

/// The volume that the path lies on; ST_MAX for none.
StorageType storage_get_type_by_path(std::string_view path);

/// Takes the next name off `path`; empty when none is left.
std::string_view storage_path_take_name(std::string_view& path);

/// The one form of all the spellings that FatFs takes for the same names: upper case, with a single
/// '/' after every name. So one path lies inside another when its form starts with that one's.
std::string storage_path_normalize(std::string_view path);

/// FatFs counts the length of a name in UTF-16 units, so it would create names that are too long
/// to be listed, and then to be removed with their folder.
bool storage_path_names_fit(std::string_view path);
