#include "applications/services/web_server/http_api/protected_files.h"

#include "applications/services/web_server/http_api/api_access.h"
#include "lib/js_app/js_app.h"

#include <algorithm>

namespace {

/// Every folder whose service keeps a credential or a secret, with the copies that a replacement
/// leaves beside its file.
constexpr const char* kProtectedFolders[] = {
    "/ext/apps_data/web_server", // the access key
    "/ext/apps_data/tokens",     // the API tokens
    "/ext/apps_data/wifi",       // the network's passphrase
    "/ext/apps_data/mqtt",       // the broker to trust, and the account's token
    "/ext/apps_assets/mqtt",     // the key of the cloud link's own certificate
    kJsAppDataFolder,            // the apps' settings, some of them marked sensitive
};

} // namespace

bool http_api_is_protected_path(Storage* storage, const std::string& path, HttpApiFileUse use) {
    return std::ranges::any_of(kProtectedFolders, [&](const char* folder) {
        return storage_common_contains_path(storage, folder, path.c_str()) ||
               (use == HttpApiFileUse::Change &&
                storage_common_contains_path(storage, path.c_str(), folder));
    });
}

bool http_api_refuse_protected_path(HttpConnection& http, const HttpRequest& request,
                                    const std::string& path, HttpApiFileUse use) {
    if (http_api_is_from_owner(http, request)) return false;
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    if (!http_api_is_protected_path(storage.get(), path, use)) return false;
    http.reply_error(403, "Path holds credentials or secrets");
    return true;
}
