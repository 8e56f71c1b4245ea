/// The routes that list, mint and revoke tokens. A token's holder may revoke only that token.

#include "applications/services/api_tokens/api_tokens.h"
#include "applications/services/web_server/http_api/api_access.h"

namespace {

Json describe(const ApiTokensEntry& entry) {
    return Json::object()
        .set("short_id", entry.short_id)
        .set("display_id", entry.display_id)
        .set("name", entry.owner)
        .set("created_at", std::to_string(entry.created_at))
        .set("last_used_at", std::to_string(entry.last_used_at));
}

/// The short id of the token that admitted the client, if one did.
std::optional<std::string> own_short_id(const HttpApiAccessStatusEx& access) {
    if (access.status != HttpApiAccessStatusGrantedViaToken) return std::nullopt;
    return access.token.substr(0, kApiTokenShortIdLength);
}

void list_tokens(HttpConnection& http, ApiTokens* tokens) {
    Json list = Json::array();
    api_tokens_list(tokens, [&](const ApiTokensEntry& entry) { list.push(describe(entry)); });
    http.reply_json(Json::object().set("tokens", std::move(list)).print_formatted());
}

void mint_token(HttpConnection& http, const HttpRequest& request, ApiTokens* tokens) {
    const Json body = request.json();
    const auto name = body.exact("name").as_string();
    if (!name) return http.reply_bad_request();

    const auto token_generated = [&](const ApiTokensEntry& entry, std::string_view token) {
        http.reply_json(describe(entry).set("token", token).print_formatted());
    };
    if (!api_tokens_mint(tokens, *name, token_generated)) http.reply_overloaded();
}

void revoke_tokens(HttpConnection& http, ApiTokens* tokens, std::string_view remainder,
                   const std::optional<std::string>& own_id) {
    if (remainder.ends_with('/')) remainder.remove_suffix(1);
    if (remainder.empty()) {
        if (own_id) return http.reply_forbidden();
        api_tokens_reset_all(tokens);
        return http.reply_ok();
    }

    const std::string_view id = remainder.substr(remainder.rfind('/') + 1);
    if (own_id && *own_id != id) return http.reply_forbidden();
    if (!api_tokens_revoke(tokens, id)) return http.reply_not_found();
    http.reply_ok();
}

} // namespace

void http_api_tokens_callback(HttpConnection& http, const HttpRequest& request) {
    // A token that was revoked while the body came must not pass for the owner's key.
    const HttpApiAccessStatusEx access = http_api_access_status(http, request);
    if (!(access.status & HttpApiAccessStatusGranted)) return http.reply_forbidden();
    const auto own_id = own_short_id(access);

    const std::string_view remainder = request.path.substr(kHttpApiTokensPath.size());
    const vesk::Record<ApiTokens> tokens{RECORD_API_TOKENS};
    switch (request.method) {
    case HttpMethodGet:
        return remainder.empty() ? list_tokens(http, tokens.get()) : http.reply_not_found();
    case HttpMethodPost:
        if (!remainder.empty()) return http.reply_not_found();
        return own_id ? http.reply_forbidden() : mint_token(http, request, tokens.get());
    case HttpMethodDelete: return revoke_tokens(http, tokens.get(), remainder, own_id);
    case HttpMethodOptions:
        return http_reply_other_method(http, request,
                                       HttpMethodGet | HttpMethodPost | HttpMethodDelete);
    default:
        return http.reply(405, "Allow: GET, POST, DELETE\r\n",
                          http_error_body("Method Not Allowed"));
    }
}
