#pragma once
/// Text operations on paths with '/' as separator. None of them touches the storage.

#include <string>
#include <string_view>

/// A view of `path` without blanks at either end and without trailing slashes; "/" becomes "".
std::string_view path_cleanup(std::string_view path);

/// The cleaned path up to its last '/': "" for "/ext", and the whole path when it has no '/'.
std::string path_extract_dirname(std::string_view path);
/// The cleaned path after its last '/'.
std::string path_extract_basename(std::string_view path);
/// The text after the last '/'. `trim_ext` cuts it at its last '.', unless that one leads it.
std::string path_extract_filename(std::string_view path, bool trim_ext);
/// The text after the last '/', up to its last '.'.
std::string path_extract_filename_no_ext(std::string_view path);

/// Joins both with exactly one '/', without blanks or slashes around `suffix`.
std::string path_concat(std::string_view path, std::string_view suffix);
void path_append(std::string* path, std::string_view suffix);

/// Resolves "." and ".." and drops empty components. A ".." with nothing left to remove is kept
/// only with `allow_escape_root`.
std::string path_normalize(std::string_view path, bool allow_escape_root);

/// Whether a ".." component, between '/' or '\' (FAT accepts both), could lead `path` out of the
/// folder that it is joined to. Test every name that comes from outside.
bool path_has_parent_component(std::string_view path);
