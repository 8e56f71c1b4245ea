#include "applications/services/mqtt_http_proxy/mqtt_http_proxy.h"

#include <gtest/gtest.h>

namespace {

std::string request(const std::string& line, const std::string& headers = "",
                    const std::string& body = "") {
    return line + " HTTP/1.1\r\n" + headers + "\r\n" + body;
}

const std::string kChunked = "Transfer-Encoding: chunked\r\n";
const std::string kSmuggled = request("DELETE /api/account");

TEST(MqttHttpProxy, PassesTheRestOfTheApi) {
    const std::string allowed[] = {
        request("GET /api/version"),
        request("GET /api/access"),
        request("GET /api/update"),
        request("POST /api/update/install?version=1"),
        request("GET /api/account/backend"),
        request("PATCH /api/apps/settings"),
        request("POST /api/name", "Content-Length: 2\r\n", "{}"),
        request("POST /api/storage/write", kChunked, "a\r\n0123456789\r\n0\r\n\r\n"),
        request("POST /api/name", "Connection: upgrade\r\n"),
    };
    for (const std::string& payload : allowed) {
        EXPECT_TRUE(mqtt_http_proxy_is_request_allowed(payload)) << payload;
    }
}

TEST(MqttHttpProxy, BlocksARouteHoweverItIsSpelt) {
    for (const char* line :
         {"POST /api/update",          "DELETE /api/account",    "POST /api/account/link",
          "PUT /api/account/backend",  "POST /api/wifi/connect", "POST /api/wifi/disconnect",
          "GET /api/wifi/networks",    "GET /api/apps/list",     "DELETE /api/apps",
          "POST /api/apps/stage",      "POST /api/apps/install", "POST /api/apps/launch",
          "POST /api/apps/quit",       "GET /api/apps/settings", "PUT /api/apps/settings",
          "DELETE /api/apps/settings", "POST /api/update/",      "POST /api/update//",
          "post /api/update",          "POST /api/update?a=b",   "POST /api/wificonnect",
          "POST /api/accountlink"}) {
        EXPECT_FALSE(mqtt_http_proxy_is_request_allowed(request(line))) << line;
    }
    // The access mode and the tokens are the local owner's.
    for (const char* line : {"POST /api/access?mode=enabled", "GET /api/access/tokens",
                             "POST /api/access/tokens", "DELETE /api/access/tokens",
                             "DELETE /api/access/tokens/abcdefgh", "GET /api/access/tokensx"}) {
        EXPECT_FALSE(mqtt_http_proxy_is_request_allowed(request(line))) << line;
    }
}

TEST(MqttHttpProxy, RefusesAllButOnePlainApiRequest) {
    const std::string refused[] = {
        "",
        "GET /api/version HTTP/1.1\r\n",
        request("GET /api/"),
        request("GET /apiversion"),
        request("GET /index.html"),
        request("GET /api/status/ws", "Connection: UPGRADE\r\n"),
        request("GET /api/status/ws",
                "Connection: keep-alive, Upgrade\r\nSec-WebSocket-Key: a\r\n"),
        request("GET /api/version", "", kSmuggled),
        request("POST /api/name", "", kSmuggled),
        request("POST /api/name", "Content-Length: 2\r\n", "{}" + kSmuggled),
        request("POST /api/name", kChunked, "2\r\n{}\r\n0\r\n\r\n" + kSmuggled),
        request("POST /api/name", kChunked, "ffffffffffffffff\r\n0\r\n\r\n"),
        "POST /api/name HTTP/1.0\r\n" + kChunked + "\r\n0\r\n\r\n",
    };
    for (const std::string& payload : refused) {
        EXPECT_FALSE(mqtt_http_proxy_is_request_allowed(payload)) << payload;
    }
}

TEST(MqttHttpProxy, TellsTheServerFirstWhereARequestComesFrom) {
    for (std::string payload :
         {request("GET /api/name"), request("GET /api/name", "X-kelmostrip-proxy: no\r\n"),
          std::string{"POST /api/name HTTP/1.1\nContent-Length: 2\n\n{}"}}) {
        mqtt_http_proxy_mark_request(payload);
        const std::string_view head{payload};
        EXPECT_TRUE(head.substr(head.find('\n') + 1).starts_with("X-kelmostrip-proxy: mqtt\r\n"))
            << payload;
        EXPECT_TRUE(mqtt_http_proxy_is_request_allowed(payload)) << payload;
    }
}

} // namespace
