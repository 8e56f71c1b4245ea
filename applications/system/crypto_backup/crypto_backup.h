/// Moves the co-processor's crypto user data, an opaque block, over the link.
///
/// For a shell command's thread: both block, and print their progress and their errors.
#pragma once

#include "lib/bytes/bytes.h"

#include <optional>
#include <vector>

inline constexpr size_t kCryptoBackupBlockSize = 20480;

/// The whole block, or nothing.
std::optional<std::vector<uint8_t>> crypto_backup_read_block();

/// Wipes the co-processor's block first, so a failure may leave it incomplete.
bool crypto_backup_write_block(ByteView block);
