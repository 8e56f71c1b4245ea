/// What the routes that work on files share. Server thread only; all of it blocks on the storage.
#pragma once

#include "applications/services/web_server/http_connection.h"
#include "lib/storage/storage.h"

/// From a header callback: streams the body into `file_path`, creating its folders, and replies.
/// A failure leaves what has been written.
void http_upload_start(HttpConnection& http, const HttpRequest& request,
                       const std::string& file_path, bool append);

/// No component begins with "..", whichever slash FAT is given, and there is no NUL.
bool http_path_is_sane(std::string_view path);

/// Whether opening `path` would have to wait. Ask before handing a path to a service and waiting
/// for that: meanwhile the server would serve nobody, its own transfer of that file included.
bool http_file_is_busy(const std::string& path, FS_AccessMode access);
