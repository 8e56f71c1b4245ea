/// Builds a card image from a folder with the subfolders bkp/ and ext/, or refreshes one.
///
/// IMAGE.files, beside the image, lists the files that came from the folder, with their checksums.
/// A refresh writes only those that have changed since and removes those that have gone, so
/// everything else on the card stays as its owner left it.

#include "tools/card_image/image_disk.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

/// FatFs chooses exFAT for a volume of 32 GiB or more, so "/ext" stays exFAT when it is formatted.
constexpr uint64_t kCardBytes = 33ULL << 30;
/// A quarter of the default for that size: each new folder's cluster is cleared sector by sector.
constexpr DWORD kClusterBytes = 32 * 1024;
constexpr LBA_t kBackupSectors = 524288;

/// The checksum of each file, by its path below the folder.
using FileList = std::map<std::string, unsigned long>;

std::string read_host_file(const fs::path& path) {
    std::string content(fs::file_size(path), '\0');
    std::ifstream file{path, std::ios::binary};
    if (!file.read(content.data(), std::ssize(content))) {
        throw std::runtime_error{"cannot read " + path.string()};
    }
    return content;
}

FileList list_folder(const fs::path& folder) {
    FileList files;
    for (const auto& entry : fs::recursive_directory_iterator{folder}) {
        if (entry.is_regular_file()) {
            const std::string content = read_host_file(entry);
            files[entry.path().lexically_relative(folder)] =
                crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size());
        }
    }
    return files;
}

FileList load_list(const fs::path& path) {
    FileList files;
    std::ifstream list{path};
    unsigned long checksum = 0;
    for (std::string name; list >> checksum >> std::ws && std::getline(list, name);) {
        files[name] = checksum;
    }
    return files;
}

void save_list(const fs::path& path, const FileList& files) {
    std::ofstream list{path};
    for (const auto& [name, checksum] : files) list << checksum << ' ' << name << '\n';
    if (!list.flush()) throw std::runtime_error{"cannot write " + path.string()};
}

std::string drive_path(const std::string& name) {
    if (!name.starts_with("bkp/") && !name.starts_with("ext/")) {
        throw std::runtime_error{name + " is on neither volume"};
    }
    return (name.starts_with("bkp/") ? "0:" : "1:") + name.substr(3);
}

void make_empty_card(const fs::path& image) {
    std::ofstream{image, std::ios::trunc}.close();
    fs::resize_file(image, kCardBytes);

    const ImageDisk disk{image};
    std::vector<BYTE> work(64 * 1024);
    const auto work_size = static_cast<UINT>(work.size());
    const LBA_t sizes[] = {kBackupSectors, kCardBytes / FF_MAX_SS - kBackupSectors, 0, 0};
    check(f_fdisk(0, sizes, work.data()), "partitioning");
    MKFS_PARM format{};
    format.fmt = FM_EXFAT;
    format.au_size = kClusterBytes;
    for (const char* volume : {"0:", "1:"}) {
        check(f_mkfs(volume, &format, work.data(), work_size), "formatting");
    }
}

void install(const fs::path& image, const fs::path& folder, const FileList& installed) {
    const ImageDisk disk{image};
    const FileList wanted = list_folder(folder);
    for (const auto& [name, checksum] : installed) {
        if (!wanted.contains(name)) remove_card_file(drive_path(name));
    }
    for (const auto& [name, checksum] : wanted) {
        const auto old = installed.find(name);
        if (old == installed.end() || old->second != checksum) {
            write_card_file(drive_path(name), read_host_file(folder / name));
        }
    }
    save_list(image.string() + ".files", wanted);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    constexpr char kUsage[] =
        "Usage: kelmo-card-image create|refresh IMAGE FOLDER\n\n"
        "create makes a card image from FOLDER/bkp and FOLDER/ext; refresh renews the files that\n"
        "have changed since, as IMAGE.files lists them, and touches nothing else.\n";
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() != 3 || (args[0] != "create" && args[0] != "refresh")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& image = args[1];
    try {
        if (args[0] == "create") {
            make_empty_card(image);
            install(image, args[2], {});
        } else {
            install(image, args[2], load_list(image + ".files"));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Cannot %s %s: %s\n", args[0].c_str(), image.c_str(), error.what());
        return 1;
    }
    return 0;
}
