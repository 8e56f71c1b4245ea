#pragma once
/// Walks a folder tree, each folder before its contents, with a single open handle: climbing back
/// up reopens the parent and skips as many entries as were read, so the tree must not change
/// meanwhile. One thread; blocks on the storage service.

#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"

#include <functional>
#include <string>

struct DirWalk;

enum DirWalkResult {
    DirWalkOK,
    DirWalkError,
    DirWalkLast, ///< The walk is complete; no element was returned.
};

/// Decides what is reported, never what is entered.
using DirWalkFilterCb = std::function<bool(const char* name, FileInfo* info)>;

/// Recursive and without a filter.
DirWalk* dir_walk_alloc(Storage* storage);
void dir_walk_free(DirWalk* walk);
using DirWalkPtr = vesk::Owned<DirWalk, dir_walk_free>;

void dir_walk_set_recursive(DirWalk* walk, bool recursive);
void dir_walk_set_filter_cb(DirWalk* walk, DirWalkFilterCb callback);
/// A filter that reports only folders.
bool dir_walk_is_dir_callback(const char* name, FileInfo* info);

bool dir_walk_open(DirWalk* walk, const char* path);
/// The next element with its whole path. Either output may be null.
DirWalkResult dir_walk_read(DirWalk* walk, std::string* return_path, FileInfo* fileinfo);
/// The reason for a failed open or a `DirWalkError`.
FS_Error dir_walk_get_error(DirWalk* walk);
void dir_walk_close(DirWalk* walk);
