#pragma once
/// Pull decoders for gzip and heatshrink streams. A decoder belongs to one thread.

#include "lib/vesk/vesk.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct CompressStreamDecoder;

enum CompressType {
    CompressTypeHeatshrink,
    CompressTypeGzip,
    CompressTypeMax,
};

struct CompressConfigHeatshrink {
    uint16_t window_sz2 = 0;    ///< Log2 of the window size.
    uint16_t lookahead_sz2 = 0; ///< Log2 of the lookahead size.
    uint16_t input_buffer_sz = 0;
};

/// Reads up to `size` compressed bytes and returns the count: 0 at the end, negative on an error.
using CompressIoCallback = std::function<int32_t(uint8_t* buffer, size_t size)>;

/// Gzip ignores `config`. Null when the decoder refuses its parameters.
CompressStreamDecoder* compress_stream_decoder_alloc(CompressType type,
                                                     const CompressConfigHeatshrink* config,
                                                     CompressIoCallback read_cb);
void compress_stream_decoder_free(CompressStreamDecoder* decoder);
using CompressStreamDecoderPtr = vesk::Owned<CompressStreamDecoder, compress_stream_decoder_free>;

/// The count of bytes decoded, or -1 on an error. Where the input ends early, gzip gives a short
/// count and heatshrink an error.
int32_t compress_stream_decoder_read(CompressStreamDecoder* decoder, uint8_t* out, size_t size);
/// Decodes and discards up to `position`. Seeking backwards is a fatal check.
bool compress_stream_decoder_seek(CompressStreamDecoder* decoder, size_t position);
size_t compress_stream_decoder_tell(CompressStreamDecoder* decoder);
/// Starts again; the caller rewinds the source.
bool compress_stream_decoder_reset(CompressStreamDecoder* decoder);
/// Discards the rest of a gzip stream and tells whether it was whole and matched its checksum.
/// Heatshrink has no means of knowing, and always gives true.
bool compress_stream_decoder_verify(CompressStreamDecoder* decoder);
