/// What the target adds to Mongoose.
#pragma once

struct mg_fs;

/// Sets Mongoose's log level. Before the first manager is made.
void mg_init_early();

/// Mongoose's file operations on the storage service, under the rules of "lib/storage/storage.h".
/// A file opened for writing is appended to, and the open fails rather than wait for another user.
struct mg_fs* http_fs_get();
