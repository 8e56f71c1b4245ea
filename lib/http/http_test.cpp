#include "lib/http/http_headers.h"
#include "lib/http/http_response.h"

#include <gtest/gtest.h>

namespace {

std::string listed(const HttpHeaders& headers) {
    std::string text;
    for (const auto& [key, value] : headers) text += key + '=' + value + ';';
    return text;
}

TEST(HttpResponse, TakesOnlyAWholeStatusLine) {
    const auto response = http_response_parse("HTTP/1.1 404 Not Found\r\nA: b\r\n\r\n");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404U);
    EXPECT_EQ(response->status_text, "Not Found");
    EXPECT_EQ(response->headers, "A: b\r\n\r\n");
    EXPECT_TRUE(http_response_parse("HTTP/1.1 200 \r\n"));

    for (const char* head :
         {"", "HTTP/1.1 200\r\n\r\n", "HTTP/2 200 Okay\r\n", "HTTP/1.1 2x0 OK\r\n",
          "HTTP/1.1 200 OK", "HTTP/1.1 200 OK\r", "HTTP/1.1 200 OK\rx\r\n"}) {
        EXPECT_FALSE(http_response_parse(head)) << head;
    }
}

TEST(HttpHeaders, ParsesCompleteLines) {
    const std::pair<const char*, const char*> cases[] = {
        {"Content-Type: text/plain\r\nX-A:  b c  \r\n\r\nB: body\r\n",
         "Content-Type=text/plain;X-A=b c;"},
        {"Empty:\r\nBlank: \t\r\nAt: 12:30\r\n", "Empty=;Blank=;At=12:30;"},
        {"A: 1\r\nA: 2\r\nB: cut", "A=1;A=2;"},
        {": value\r\n", nullptr},
        {"A b: c\r\n", nullptr},
        {"NoColon\r\n", nullptr},
        {"A:\nb\r\n", nullptr},
        {"A: b\rc", nullptr},
    };
    HttpHeaders headers;
    for (const auto& [data, expected] : cases) {
        EXPECT_EQ(http_headers_parse(&headers, data), expected != nullptr) << data;
        EXPECT_EQ(listed(headers), expected ? expected : "");
    }
}

TEST(HttpHeaders, TheLastOfANameCountsWhateverItsCase) {
    HttpHeaders headers{{"Key", "1"}, {"KEY", "2"}};
    EXPECT_EQ(http_headers_get(&headers, "key")->value, "2");
    EXPECT_EQ(http_headers_get(&headers, "ke"), nullptr);
    http_headers_set(&headers, "kEy", "3");
    http_headers_set(&headers, "New", "4");
    EXPECT_EQ(listed(headers), "Key=1;kEy=3;New=4;");
}

} // namespace
