#include "applications/services/api_tokens/api_tokens.h"

#include "lib/storage/scoped_file.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/sha256_calc.h"
#include "lib/toolbox/strint.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/random.h"
#include "vesk_hal/rtc.h"

#include <mbedtls/base64.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr char TAG[] = "Tokens";

constexpr char kFolder[] = "/ext/apps_data/tokens";
constexpr char kPath[] = "/ext/apps_data/tokens/access.json";
constexpr uint32_t kFlushPeriodMs = 30000;
constexpr size_t kDisplayIdTailLength = 6;

/// The file is read and written whole, so minting stops before it outgrows this.
constexpr size_t kMaxFileSize = 96 * 1024;
/// The most that an entry takes in the file, apart from its owner's name.
constexpr size_t kEntrySize = 248;

template <class Value>
struct Field {
    const char* key;
    Value ApiTokensEntry::*member;
};

constexpr Field<std::string> kTexts[] = {
    {"short_id", &ApiTokensEntry::short_id},
    {"display_id", &ApiTokensEntry::display_id},
    {"owner", &ApiTokensEntry::owner},
    {"token_hash", &ApiTokensEntry::token_hash},
};

constexpr Field<int64_t> kTimes[] = {
    {"created_at", &ApiTokensEntry::created_at},
    {"last_used_at", &ApiTokensEntry::last_used_at},
};

std::string api_tokens_generate() {
    std::array<uint8_t, kApiTokenLength / 4 * 3> random{};
    vesk_hal_random_fill_buf(random.data(), random.size());
    std::array<uint8_t, kApiTokenLength + 1> text{};
    size_t length = 0;
    mbedtls_base64_encode(text.data(), text.size(), &length, random.data(), random.size());
    vesk_check(length == kApiTokenLength);

    // Letters and digits need no escaping in a URL.
    std::string token(text.begin(), text.begin() + kApiTokenLength);
    std::replace(token.begin(), token.end(), '+', 'A');
    std::replace(token.begin(), token.end(), '/', 'B');
    return token;
}

void api_tokens_infer_ids(const std::string& token, ApiTokensEntry& entry) {
    entry.short_id = token.substr(0, kApiTokenShortIdLength);
    entry.display_id = entry.short_id + "…" + token.substr(token.size() - kDisplayIdTailLength);
}

std::string digest_of(std::string_view token) {
    return sha256_string_calc_buffer(token.data(), token.size());
}

int64_t now_ms() {
    return static_cast<int64_t>(vesk_hal_rtc_get_timestamp_ms());
}

size_t size_in_file(std::string_view owner) {
    return kEntrySize + Json{owner}.print().size();
}

std::optional<ApiTokensEntry> read_entry(JsonView json) {
    const auto fail = [](const char* key, const char* kind) {
        VESK_LOG_E(TAG, "Incorrect data in '%s': 'tokens[i].%s' must be %s", kPath, key, kind);
        return std::nullopt;
    };
    ApiTokensEntry entry;
    for (const auto& [key, member] : kTexts) {
        const auto text = json[key].as_string();
        if (!text) return fail(key, "a string");
        entry.*member = *text;
    }
    for (const auto& [key, member] : kTimes) {
        const char* text = json[key].as_string().value_or("").data();
        if (strint_to_int64(text, nullptr, &(entry.*member), 10) != StrintParseNoError) {
            return fail(key, "a string with a number");
        }
    }
    return entry;
}

Json write_entry(const ApiTokensEntry& entry) {
    Json json = Json::object();
    for (const auto& [key, member] : kTexts) json.set(key, entry.*member);
    for (const auto& [key, member] : kTimes) json.set(key, std::to_string(entry.*member));
    return json;
}

/// One damaged entry discredits the whole file.
std::vector<ApiTokensEntry> api_tokens_load(Storage* storage) {
    if (storage_common_stat(storage, kPath, nullptr) == FSE_NOT_EXIST &&
        !storage_recover_file(storage, kPath)) {
        return {};
    }
    const auto text = storage_read_file(storage, kPath, kMaxFileSize);
    if (!text) {
        VESK_LOG_E(TAG, "Failed to load from '%s'", kPath);
        return {};
    }
    const Json file = Json::parse(*text);
    if (!file["tokens"].is_array()) {
        VESK_LOG_E(TAG, "Incorrect data in '%s': 'tokens' must be an array", kPath);
        return {};
    }
    std::vector<ApiTokensEntry> entries;
    for (const JsonView json : file["tokens"]) {
        auto entry = read_entry(json);
        if (!entry) return {};
        entries.push_back(std::move(*entry));
    }
    return entries;
}

bool api_tokens_dump(Storage* storage, const std::vector<ApiTokensEntry>& entries) {
    Json list = Json::array();
    for (const ApiTokensEntry& entry : entries) list.push(write_entry(entry));
    const std::string text = Json::object().set("tokens", std::move(list)).print_formatted();
    if (storage_write_file(storage, kPath, text) == FSE_OK) return true;
    VESK_LOG_E(TAG, "Failed to dump to '%s'", kPath);
    return false;
}

} // namespace

struct ApiTokens {
    ApiTokens() {
        storage_simply_mkpath(storage.get(), kFolder);
        entries = api_tokens_load(storage.get());
        flush_timer.start(kFlushPeriodMs);
    }

    void api_tokens_flush_timer_callback() {
        const vesk::Lock lock{mutex};
        if (is_dirty) is_dirty = !api_tokens_dump(storage.get(), entries);
    }

    bool has_room_for(std::string_view owner) const {
        // One entry's worth more covers the frame of the file.
        size_t size = kEntrySize + size_in_file(owner);
        for (const ApiTokensEntry& entry : entries) size += size_in_file(entry.owner);
        return size <= kMaxFileSize;
    }

    const vesk::Record<Storage> storage{RECORD_STORAGE};
    vesk::Mutex mutex;
    std::vector<ApiTokensEntry> entries;
    bool is_dirty = false;
    vesk::Timer flush_timer{VeskTimerTypePeriodic, [this] { api_tokens_flush_timer_callback(); }};
};

void api_tokens_start() {
    vesk_record_create(RECORD_API_TOKENS, new ApiTokens);
}

bool api_tokens_mint(ApiTokens* tokens, std::string_view owner,
                     const ApiTokenMintCallback& callback) {
    vesk_check(tokens && callback);
    const std::string token = api_tokens_generate();
    const vesk::Lock lock{tokens->mutex};
    if (!tokens->has_room_for(owner)) return false;

    ApiTokensEntry& entry = tokens->entries.emplace_back();
    api_tokens_infer_ids(token, entry);
    entry.owner = owner;
    entry.token_hash = digest_of(token);
    entry.created_at = now_ms();
    callback(entry, token);
    tokens->is_dirty = !api_tokens_dump(tokens->storage.get(), tokens->entries);
    return true;
}

void api_tokens_list(ApiTokens* tokens, const ApiTokenInfoCallback& callback) {
    vesk_check(tokens && callback);
    const vesk::Lock lock{tokens->mutex};
    for (const ApiTokensEntry& entry : tokens->entries) callback(entry);
}

bool api_tokens_revoke(ApiTokens* tokens, std::string_view short_id) {
    vesk_check(tokens);
    const vesk::Lock lock{tokens->mutex};
    const auto entry = std::ranges::find(tokens->entries, short_id, &ApiTokensEntry::short_id);
    if (entry == tokens->entries.end()) return false;
    tokens->entries.erase(entry);
    tokens->is_dirty = true;
    return true;
}

void api_tokens_reset_all(ApiTokens* tokens) {
    vesk_check(tokens);
    const vesk::Lock lock{tokens->mutex};
    tokens->is_dirty |= !std::exchange(tokens->entries, {}).empty();
}

bool api_tokens_validate_and_record_usage(ApiTokens* tokens, std::string_view full_token) {
    vesk_check(tokens);
    const std::string digest = digest_of(full_token);
    const vesk::Lock lock{tokens->mutex};
    const auto entry = std::ranges::find(tokens->entries, digest, &ApiTokensEntry::token_hash);
    if (entry == tokens->entries.end()) return false;
    entry->last_used_at = now_ms();
    tokens->is_dirty = true;
    return true;
}
