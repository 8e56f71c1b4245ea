/// The card's memory: `card.img` in the state folder, a sparse file.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

class CardImage {
public:
    static constexpr uint32_t kBlockSize = 512;

    /// A new state folder gets a copy of the factory image, and an older copy gets the assets that
    /// have been rebuilt since. An image that the user has put there is taken as it is.
    CardImage();
    ~CardImage();
    CardImage(const CardImage&) = delete;
    CardImage& operator=(const CardImage&) = delete;

    uint64_t size() const { return size_; }

    /// False when the host fails, or the range is not on the card.
    bool read(uint64_t offset, std::span<uint8_t> bytes) const;
    bool write(uint64_t offset, std::span<const uint8_t> bytes);

private:
    int file_ = -1;
    uint64_t size_ = 0;
};

} // namespace sim
