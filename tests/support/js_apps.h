/// JavaScript apps for firmware unit tests.
#pragma once

#include "lib/toolbox/path.h"
#include "tests/support/card.h"

namespace test {

/// Creates the folders above it too.
inline void put_file(const std::string& path, std::string_view content) {
    vesk_check(storage_simply_mkpath(start_storage(), path_extract_dirname(path).c_str()));
    vesk_check(storage_write_file(start_storage(), path.c_str(), content) == FSE_OK);
}

/// `members` come first, and so hold over the usual ones; each must end with a comma.
inline std::string manifest(const std::string& id, const std::string& members = "") {
    return '{' + members + R"("format_version": 1, "id": ")" + id +
           R"(", "name": "Demo", "version": "1.2.3", "api_version": "1.0.0"})";
}

inline void put_app(const std::string& id, std::string_view script = ";",
                    const std::string& members = "") {
    put_file("/ext/user_assets/" + id + "/appmeta/manifest.json", manifest(id, members));
    put_file("/ext/user_assets/" + id + "/scripts/main.js", script);
}

inline std::string schema(const std::string& fields) {
    return R"({"format_version": 1, "version": 3, "fields": {)" + fields + "}}";
}

} // namespace test
