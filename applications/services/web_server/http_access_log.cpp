#include "applications/services/sysctl/sysctl.h"
#include "applications/services/time/time_service.h"
#include "applications/services/web_server/web_server_i.h"
#include "lib/toolbox/text.h"

namespace {

constexpr char TAG[] = "HttpApi";

/// Each level adds to the one before.
enum Level { LevelErrorsOnly, LevelAllRequests, LevelUserAgent, LevelTime };

std::string mask_secrets(std::string_view query) {
    std::string masked;
    while (!query.empty()) {
        masked += masked.empty() ? '?' : '&';
        const std::string_view pair = text_take_until(query, '&');
        const std::string_view name = pair.substr(0, pair.find('='));
        if (text_equal_ignoring_case(name, "key") ||
            text_equal_ignoring_case(name, "x-api-token")) {
            masked.append(name).append("=***");
        } else {
            masked += pair;
        }
    }
    return masked;
}

std::string format_address(const mg_addr& address) {
    const uint8_t* ip = address.addr.ip;
    return address.is_ip6 ? "-" : vesk::format("%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
}

} // namespace

void http_api_log_access(const mg_connection& connection, const HttpRequest& request,
                         int status_code) {
    const int level = sysctl_get_websrv_accesslog_level();
    if (level <= LevelErrorsOnly && status_code < 400) return;

    std::string line = format_address(connection.rem) + " - - ";
    if (level >= LevelTime) {
        const vesk::Record<Time> time{"time"};
        line += "[" + datetime_format_timestamp(time_get_local_time(time.get())) + "] ";
    }
    const mg_http_message& message = request.message;
    line.append("\"").append(message.method.buf, message.method.len).append(" ");
    line.append(request.uri()).append(mask_secrets({message.query.buf, message.query.len}));
    line.append("\" ").append(status_code < 1 ? "-" : std::to_string(status_code));
    if (level >= LevelUserAgent) {
        line.append(" \"").append(request.header("User-Agent").value_or("-")).append("\"");
    }
    auto id = request.header("x-request-id");
    if (!id) id = request.header("x-trace-id");
    if (level >= LevelAllRequests && id) line.append(" \"request-id: ").append(*id).append("\"");
    VESK_LOG_I(TAG, "%s", line.c_str());
}

int http_api_extract_status(const mg_connection& connection) {
    const std::string_view reply{reinterpret_cast<const char*>(connection.send.buf),
                                 connection.send.len};
    if (reply.size() < 12 || !reply.starts_with("HTTP/1.") || reply[8] != ' ') return -1;
    const auto status = http_parse_decimal(reply.substr(9, 3), 999);
    return status ? static_cast<int>(*status) : -1;
}
