#pragma once
/// A file that receives incoming data and is then either kept or removed. One thread; blocks on the
/// storage service, but never waits for another user of the path.

#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"

#include <cstddef>

struct TempFile;

TempFile* temp_file_alloc(Storage* storage);
/// Closes the file and keeps it.
void temp_file_free(TempFile* instance);
using TempFilePtr = vesk::Owned<TempFile, temp_file_free>;

/// Creates or empties the file at `path`, and creates its folders.
bool temp_file_create(TempFile* instance, const char* path);
/// True when all of the data was written.
bool temp_file_write(TempFile* instance, const void* data, size_t length);
/// Closes the file and keeps it. False when the last data could not be written.
bool temp_file_close(TempFile* instance);
/// True also when there is nothing to remove.
bool temp_file_remove(TempFile* instance);
