/// Long random credentials for clients of the HTTP API (record "api_tokens").
///
/// A token is shown once, when it is minted; only its digest is kept. Any thread may call. Calls
/// take turns under a mutex, which the callbacks run under too, so those must not use the store.
/// Minting writes the file at once; other changes reach it within 30 seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr char RECORD_API_TOKENS[] = "api_tokens";

inline constexpr size_t kApiTokenLength = 32;
inline constexpr size_t kApiTokenShortIdLength = 8;

struct ApiTokensEntry {
    std::string short_id;     ///< The start of the token.
    std::string display_id;   ///< Its start and its end, around an ellipsis.
    std::string owner;        ///< The name that it was given.
    std::string token_hash;   ///< SHA-256, in hexadecimal.
    int64_t created_at = 0;   ///< Milliseconds since 1970.
    int64_t last_used_at = 0; ///< Likewise; 0 for never.
};

using ApiTokenInfoCallback = std::function<void(const ApiTokensEntry& entry)>;
using ApiTokenMintCallback =
    std::function<void(const ApiTokensEntry& entry, std::string_view full_token)>;

struct ApiTokens;

void api_tokens_start();

/// Calls back before it returns. False, without a call, when the store is full: it holds some 380
/// tokens with short names.
bool api_tokens_mint(ApiTokens* tokens, std::string_view owner,
                     const ApiTokenMintCallback& callback);

/// Oldest first.
void api_tokens_list(ApiTokens* tokens, const ApiTokenInfoCallback& callback);

/// False if no token has that id.
bool api_tokens_revoke(ApiTokens* tokens, std::string_view short_id);
void api_tokens_reset_all(ApiTokens* tokens);

bool api_tokens_validate_and_record_usage(ApiTokens* tokens, std::string_view full_token);
