/// The files that hold credentials and secrets. The file routes let only the owner's own clients
/// reach them: others could read a key or a passphrase there, or write their own. Server thread.
#pragma once

#include "applications/services/web_server/http_connection.h"
#include "lib/storage/storage.h"

#include <string>

enum class HttpApiFileUse : bool { Read, Change };

/// Whether `path` lies in one of their folders or, for a change, holds one of them, so that a move
/// or a removal would take it along. Letter case, trailing dots and spaces, repeated separators
/// and short aliases make no difference, as they make none to the card. Waits for the storage
/// service.
bool http_api_is_protected_path(Storage* storage, const std::string& path, HttpApiFileUse use);

/// Unless the request comes from one of the owner's own clients, answers 403 and returns true when
/// `path` is protected for `use`.
bool http_api_refuse_protected_path(HttpConnection& http, const HttpRequest& request,
                                    const std::string& path, HttpApiFileUse use);
