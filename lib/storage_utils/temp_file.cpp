#include "lib/storage_utils/temp_file.h"

#include "lib/storage/scoped_file.h"
#include "lib/toolbox/path.h"

struct TempFile {
    Storage* storage;
    ScopedFile file{};
    std::string file_path{};
};

TempFile* temp_file_alloc(Storage* storage) {
    vesk_check(storage);
    return new TempFile{storage};
}

void temp_file_free(TempFile* instance) {
    vesk_check(instance);
    delete instance;
}

bool temp_file_create(TempFile* instance, const char* path) {
    vesk_check(path);
    if (!temp_file_close(instance)) return false;
    instance->file_path = path;
    if (!storage_simply_mkpath(instance->storage, path_extract_dirname(path).c_str())) return false;
    instance->file = {instance->storage, path, FSAM_WRITE,
                      FSOM_CREATE_ALWAYS | FSOM_NONBLOCKING | FSOM_TRANSFER};
    return static_cast<bool>(instance->file);
}

bool temp_file_write(TempFile* instance, const void* data, size_t length) {
    vesk_check(instance && data);
    return instance->file && instance->file.write(data, length);
}

bool temp_file_close(TempFile* instance) {
    vesk_check(instance);
    return !instance->file || instance->file.close();
}

bool temp_file_remove(TempFile* instance) {
    if (!temp_file_close(instance)) return false;
    return instance->file_path.empty() ||
           storage_simply_remove(instance->storage, instance->file_path.c_str());
}
