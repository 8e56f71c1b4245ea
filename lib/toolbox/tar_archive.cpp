#include "lib/toolbox/tar_archive_i.h"

#include "lib/bytes/bytes.h"

namespace {

constexpr std::string_view kHeatshrinkMagic = "HSDS";
constexpr std::string_view kGzipDeflateMagic = "\x1F\x8B\x08";
constexpr uint32_t kHeatshrinkHeaderSize = 7;
constexpr uint16_t kHeatshrinkInputSize = 16384;

std::optional<TarOpenMode> detect_mode(Storage* storage, const char* path) {
    ScopedFile file{storage, path};
    if (!file) {
        VESK_LOG_E(kTarTag, "Cannot open file: %s", path);
        return std::nullopt;
    }
    TarRecord start{};
    file.read(start);
    if (text_view(start).starts_with(kHeatshrinkMagic)) {
        VESK_LOG_D(kTarTag, "Heatshrink detected");
        return TarOpenModeReadHeatshrink;
    }
    if (text_view(start).starts_with(kGzipDeflateMagic)) {
        VESK_LOG_D(kTarTag, "Gzip detected");
        return TarOpenModeReadGzip;
    }
    if (tar_record_has_posix_magic(start)) {
        VESK_LOG_D(kTarTag, "Tarball detected");
    } else {
        VESK_LOG_W(kTarTag, "File format cannot be recognized, assuming TAR");
    }
    return TarOpenModeRead;
}

bool attach_decoder(TarArchive& archive, CompressType type,
                    const CompressConfigHeatshrink* config) {
    const auto read_file = [&file = archive.stream](uint8_t* buffer, size_t size) {
        const size_t count = file.read(buffer, size);
        return file.error() == FSE_OK ? static_cast<int32_t>(count) : int32_t{-1};
    };
    archive.decoder.reset(compress_stream_decoder_alloc(type, config, read_file));
    return archive.decoder != nullptr;
}

bool attach_heatshrink(TarArchive& archive) {
    std::array<uint8_t, kHeatshrinkHeaderSize> bytes{};
    ByteReader header{{bytes.data(), archive.stream.read(bytes)}};
    const std::string_view magic = header.text(kHeatshrinkMagic.size());
    header.skip(1); // The version.
    const CompressConfigHeatshrink config{header.u8(), header.u8(), kHeatshrinkInputSize};
    archive.header_skip = kHeatshrinkHeaderSize;
    return header.ok() && magic == kHeatshrinkMagic &&
           attach_decoder(archive, CompressTypeHeatshrink, &config);
}

bool open_as(TarArchive& archive, TarOpenMode mode) {
    const auto open = [&](FS_AccessMode access, FS_OpenMode open_mode) {
        archive.stream = {archive.storage, archive.path.c_str(), access, open_mode};
        return static_cast<bool>(archive.stream);
    };
    const auto open_to_read = [&] { return open(FSAM_READ, FSOM_OPEN_EXISTING); };

    switch (mode) {
    case TarOpenModeWrite: return open(FSAM_WRITE, FSOM_CREATE_ALWAYS);
    case TarOpenModeRead: return open_to_read();
    case TarOpenModeReadHeatshrink: return open_to_read() && attach_heatshrink(archive);
    case TarOpenModeReadGzip:
        return open_to_read() && attach_decoder(archive, CompressTypeGzip, nullptr);
    case TarOpenModeReadAuto:
        const auto detected = detect_mode(archive.storage, archive.path.c_str());
        return detected && open_as(archive, *detected);
    }
    return false;
}

} // namespace

TarArchive* tar_archive_alloc(Storage* storage) {
    vesk_check(storage);
    return new TarArchive{storage};
}

void tar_archive_free(TarArchive* archive) {
    vesk_check(archive);
    delete archive;
}

bool tar_archive_open(TarArchive* archive, const char* path, TarOpenMode mode) {
    vesk_check(archive && path);
    *archive = {.storage = archive->storage, .path = path, .unpack_cb = archive->unpack_cb};
    if (open_as(*archive, mode)) return true;
    archive->stream = {};
    return false;
}

void tar_archive_set_file_callback(TarArchive* archive, tar_unpack_file_cb callback) {
    vesk_check(archive);
    archive->unpack_cb = std::move(callback);
}
