#include "applications/services/mqtt/mqtt.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(MqttTopics, NamesOnlyWhatAStrictBrokerTakes) {
    const std::string valid[] = {
        "sessions/s-1/up/v1/http",
        "a//b/",
        "/",
        "caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x98\x80",
        "\xc2\xa0 \x7e",
        "\xef\xbf\xbd",
        std::string(65535, 'a'),
    };
    for (const std::string& name : valid) EXPECT_TRUE(mqtt_topic_name_is_valid(name)) << name;

    const std::string invalid[] = {
        "a/#",
        "#",
        "+/b",
        "a+b",
        "a\0b"s,
        "\x01",
        "tab\there",
        "\x7f",
        "\xc2\x85",
        "\xc2\x9f",
        "\xff",
        "a\xc3",
        "\xc0\xaf",
        "\xe0\x80\xaf",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\xef\xbf\xbe",
        "\xef\xbf\xbf",
        "\xef\xb7\x90",
        "\xf0\x9f\xbf\xbf",
        std::string(65536, 'a'),
    };
    for (const std::string& name : invalid) EXPECT_FALSE(mqtt_topic_name_is_valid(name)) << name;
}

} // namespace
