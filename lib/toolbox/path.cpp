#include "lib/toolbox/path.h"

#include "lib/toolbox/text.h"

#include <algorithm>
#include <vector>

namespace {

std::string_view last_component(std::string_view path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

std::string_view path_cleanup(std::string_view path) {
    path = text_trim(path);
    return path.substr(0, path.find_last_not_of('/') + 1);
}

std::string path_extract_dirname(std::string_view path) {
    path = path_cleanup(path);
    return std::string{path.substr(0, path.rfind('/'))};
}

std::string path_extract_basename(std::string_view path) {
    return std::string{last_component(path_cleanup(path))};
}

std::string path_extract_filename(std::string_view path, bool trim_ext) {
    const std::string_view name = last_component(path);
    const size_t dot = name.rfind('.');
    return std::string{trim_ext && dot != 0 ? name.substr(0, dot) : name};
}

std::string path_extract_filename_no_ext(std::string_view path) {
    const std::string_view name = last_component(path);
    return std::string{name.substr(0, name.rfind('.'))};
}

std::string path_concat(std::string_view path, std::string_view suffix) {
    std::string joined{path_cleanup(path)};
    joined += '/';
    joined += text_trim(text_trim(suffix), "/");
    return joined;
}

void path_append(std::string* path, std::string_view suffix) {
    *path = path_concat(*path, suffix);
}

std::string path_normalize(std::string_view path, bool allow_escape_root) {
    std::string result = path.starts_with('/') ? "/" : "";
    std::vector<std::string_view> kept;
    while (!path.empty()) {
        const std::string_view component = text_take_until(path, '/');
        if (component.empty() || component == ".") continue;
        if (component == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (component != ".." || allow_escape_root) {
            kept.push_back(component);
        }
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += '/';
        result += kept[i];
    }
    return result;
}

bool path_has_parent_component(std::string_view path) {
    while (!path.empty()) {
        const std::string_view component = path.substr(0, path.find_first_of("/\\"));
        // Blanks do not disguise one: joining paths strips them, and so does FAT.
        if (text_trim(component) == "..") return true;
        path.remove_prefix(std::min(component.size() + 1, path.size()));
    }
    return false;
}
