/*
 * Keeps the card's content in a file on the host. The constructor installs the factory image if
 * there is none, checks the size, refreshes an image whose file list is out of date, and only then
 * opens it. After that, read() and write() work at explicit offsets and share no file position.
 */
#include "sim/chips/card_image.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "sim/core/state_folder.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr char kFactoryImage[] = "factory-card.img";
/// Beside an image: the list of the files that the build has put on it.
constexpr char kListSuffix[] = ".files";

void require(bool success, const std::string& what) {
    if (!success) throw std::system_error{errno, std::generic_category(), what};
}

// Owns the descriptor. A failed open throws from the constructor, so the destructor never sees a
// negative one.
struct Descriptor {
    Descriptor(const std::string& path, int flags) : fd{open(path.c_str(), flags, 0644)} {
        require(fd >= 0, "cannot open " + path);
    }
    ~Descriptor() { close(fd); }

    const int fd;
};

/// Copies only the few megabytes that hold data.
void copy_sparse(const std::string& from, const std::string& to) {
    const Descriptor source{from, O_RDONLY};
    const Descriptor target{to, O_WRONLY | O_CREAT | O_TRUNC};
    // Sets the full length first, which leaves a hole wherever the loop below writes nothing.
    require(ftruncate(target.fd, lseek(source.fd, 0, SEEK_END)) == 0, "cannot write " + to);
    // SEEK_DATA fails once no data is left, and that ends the loop.
    for (off_t offset = 0; (offset = lseek(source.fd, offset, SEEK_DATA)) >= 0;) {
        const off_t end = lseek(source.fd, offset, SEEK_HOLE);
        lseek(target.fd, offset, SEEK_SET);
        while (offset < end) {
            const auto left = static_cast<size_t>(end - offset);
            // sendfile() may copy less than asked. It advances offset itself, so the loop resumes
            // where it stopped.
            require(sendfile(target.fd, source.fd, &offset, left) > 0, "cannot write " + to);
        }
    }
}

void install_factory_image(const std::string& image) {
    const std::string factory = build_path(kFactoryImage);
    copy_sparse(factory, image + ".partial");
    fs::copy_file(factory + kListSuffix, image + kListSuffix, fs::copy_options::overwrite_existing);
    // Renamed last, so that an interrupted copy is never taken for a finished image.
    fs::rename(image + ".partial", image);
}

// A missing list reads as an empty string.
std::string file_list(const std::string& image) {
    std::ifstream list{image + kListSuffix};
    return {std::istreambuf_iterator<char>{list}, {}};
}

} // namespace

CardImage::CardImage() {
    const std::string image = state_path("card.img");
    if (!fs::exists(image)) install_factory_image(image);

    size_ = fs::file_size(image);
    if (size_ == 0 || size_ % kBlockSize != 0) {
        throw std::runtime_error{image + " is damaged: it does not hold whole sectors"};
    }
    // Without a list beside it, the image did not come from the factory copy and is left alone.
    if (fs::exists(image + kListSuffix) &&
        file_list(image) != file_list(build_path(kFactoryImage))) {
        // One that cannot be refreshed, a blank one say, is still a card: the firmware deals with
        // it.
        run_tool("kelmo-card-image", {"refresh", image, build_path("card_root")});
    }
    file_ = open(image.c_str(), O_RDWR | O_CLOEXEC);
    require(file_ >= 0, "cannot open " + image);
}

CardImage::~CardImage() {
    close(file_);
}

bool CardImage::read(uint64_t offset, std::span<uint8_t> bytes) const {
    return pread(file_, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
           std::ssize(bytes);
}

bool CardImage::write(uint64_t offset, std::span<const uint8_t> bytes) {
    // Without the size check, pwrite() would make the file grow past the card's end.
    return offset + bytes.size() <= size_ &&
           pwrite(file_, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
               std::ssize(bytes);
}

} // namespace sim
