/*
 * Speaks USB's CDC NCM, which carries several Ethernet frames in one transfer block.
 * find_function() gathers the interfaces and endpoints from a configuration descriptor, and
 * parse_limits() reads how much the device takes in a block. pack() builds a block as header,
 * frames and then the table that locates them, and unpack() follows the header to the table and
 * from there to the frames. Signatures are handled as big-endian so that they read as text, and
 * the other block fields are little-endian.
 */
#include "sim/host/ncm.h"

namespace sim::ncm {
namespace {

using namespace wire;

constexpr uint32_t kHeaderSignature = 0x4E434D48; // "NCMH"
constexpr uint32_t kTableSignature = 0x4E434D30;  // "NCM0"
constexpr size_t kHeaderSize = 12;
constexpr size_t kTableHeaderSize = 8;
constexpr size_t kEntrySize = 4;

enum DescriptorType : uint8_t { kInterface = 4, kEndpoint = 5, kClassInterface = 0x24 };
enum Functional : uint8_t { kUnion = 0x06, kEthernet = 0x0F };
constexpr uint16_t kClassCdcNcm = 0x020D;
constexpr uint8_t kClassCdcData = 0x0A;

// Rounds up to a multiple of four: 61 becomes 64, and 64 stays.
size_t aligned(size_t size) {
    return (size + 3) & ~size_t{3};
}

/// The table ends with an empty entry.
size_t table_size(size_t frames) {
    return kTableHeaderSize + (frames + 1) * kEntrySize;
}

void note_control_descriptor(Function& function, View descriptor) {
    if (u8(descriptor, 1) == kEndpoint) function.notify_endpoint = u8(descriptor, 2);
    if (u8(descriptor, 1) != kClassInterface) return;
    if (u8(descriptor, 2) == kUnion) {
        function.control_interface = u8(descriptor, 3);
        function.data_interface = u8(descriptor, 4);
    } else if (u8(descriptor, 2) == kEthernet) {
        function.mac_string = u8(descriptor, 3);
        function.max_frame_size = le16(descriptor, 8);
    }
}

} // namespace

// Descriptors belong to the interface descriptor before them, so the walk keeps the current one.
// The control interface has to come before its data interface, because its union descriptor tells
// the data interface's number.
std::optional<Function> find_function(View configuration) {
    Function function;
    View interface;
    for (size_t at = 0; at < configuration.size(); at += configuration[at]) {
        const View descriptor = slice(configuration, at, configuration[at]);
        // A length of zero would keep the walk at the same place for ever.
        if (descriptor.empty()) return {};
        if (u8(descriptor, 1) == kInterface) {
            interface = descriptor;
        } else if (be16(interface, 5) == kClassCdcNcm) {
            note_control_descriptor(function, descriptor);
        } else if (u8(descriptor, 1) == kEndpoint && u8(interface, 5) == kClassCdcData &&
                   u8(interface, 2) == function.data_interface) {
            const uint8_t endpoint = u8(descriptor, 2);
            (endpoint & 0x80 ? function.in_endpoint : function.out_endpoint) = endpoint;
            // Only a setting that has endpoints gets here, so this is the one to select for
            // traffic.
            function.data_setting = u8(interface, 3);
            function.packet_size = le16(descriptor, 4);
        }
    }
    // Zero can mean "not found" for these: endpoint 0 is the control pipe, and string index 0
    // means no string.
    const bool complete = function.notify_endpoint && function.in_endpoint &&
                          function.out_endpoint && function.packet_size && function.mac_string;
    return complete ? std::optional{function} : std::nullopt;
}

Limits parse_limits(View ntb_parameters) {
    const size_t frames = le16(ntb_parameters, 26);
    return {le16(ntb_parameters, 16), frames == 0 ? SIZE_MAX : frames};
}

// Returns how many frames from the front fitted. Frames of 60 and 61 bytes go to offsets 12 and
// 72, and the table of 20 bytes to 136, which makes a block of 156. If not even the first fits,
// the block holds only an empty table.
size_t pack(const std::deque<Bytes>& frames, Limits limits, uint16_t sequence, Bytes& block) {
    size_t count = 0;
    size_t table_at = kHeaderSize;
    for (; count < std::min(frames.size(), limits.frames); ++count) {
        const size_t end = table_at + aligned(frames[count].size());
        // A frame fits only if the table, grown by its entry, still fits behind it.
        if (end + table_size(count + 1) > limits.block_size) break;
        table_at = end;
    }
    block.clear();
    put_be32(block, kHeaderSignature);
    for (const size_t field :
         {kHeaderSize, size_t{sequence}, table_at + table_size(count), table_at}) {
        put_le16(block, field);
    }
    Bytes table;
    put_be32(table, kTableSignature);
    put_le16(table, table_size(count));
    put_le16(table, 0); // no further table
    for (size_t i = 0; i < count; ++i) {
        put_le16(table, block.size());
        put_le16(table, frames[i].size());
        put(block, frames[i]);
        // The same rounding as in the count above, so the table lands at the offset that the
        // header already names.
        block.resize(aligned(block.size()));
    }
    // Adds the zeros of the closing entry.
    table.resize(table_size(count));
    put(block, table);
    return count;
}

// The frames are views into `block`, which must outlive them. One bad entry discards the whole
// block.
std::vector<View> unpack(View block) {
    const size_t table_at = le16(block, 10);
    const View table = slice(block, table_at, le16(block, table_at + 4));
    if (be32(block, 0) != kHeaderSignature || be32(table, 0) != kTableSignature) return {};
    std::vector<View> frames;
    for (size_t at = kTableHeaderSize; le16(table, at) != 0; at += kEntrySize) {
        frames.push_back(slice(block, le16(table, at), le16(table, at + 2)));
        if (frames.back().empty()) return {};
    }
    return frames;
}

} // namespace sim::ncm
