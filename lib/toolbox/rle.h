#pragma once
/// Run-length coding of blocks of `block_size` bytes (a pixel, say). Each packet has a header byte
/// with a count in its low seven bits. With bit 7 set that many blocks follow; with it clear one
/// block follows and stands for that many copies.

#include <cstddef>
#include <cstdint>

/// Bytes after the last whole block are left out. Fails, with `*result_len` 0, unless the output
/// is shorter than `dest_len`.
bool rle_compress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len,
                  size_t block_size, size_t* result_len);

/// Fails, leaving `*result_len` alone, when a packet is cut short or does not fit into `dest`.
bool rle_decompress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len,
                    size_t block_size, size_t* result_len);
