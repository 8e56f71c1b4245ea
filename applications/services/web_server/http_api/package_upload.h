/// The upload of an app package or a firmware bundle: at most 100 MiB, kept only when whole. The
/// server's thread runs at a low priority meanwhile.
#pragma once

#include "applications/services/web_server/http_connection.h"

struct PackageKind {
    const char* tag; ///< For the log.
    const char* path;
    /// The whole file is on the card. Replies, and returns whether that was with a success.
    bool (*handle)(HttpConnection& http);
};

/// From a header callback. `kind` must be a constant.
void package_upload_start(HttpConnection& http, const HttpRequest& request,
                          const PackageKind& kind);
