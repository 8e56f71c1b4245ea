#include "applications/services/mqtt/mqtt_config.h"

#include <gtest/gtest.h>

namespace {

std::string with_url(const std::string& url) {
    return R"({"server_url":")" + url +
           R"(","client_cert_type":"custom","ignore_server_cert":true})";
}

TEST(MqttConfig, NeedsEveryMemberWithItsType) {
    const std::string malformed[] = {
        "",
        "[]",
        R"({"server_url":"default","client_cert_type":"none"})",
        R"({"server_url":1,"client_cert_type":"none","ignore_server_cert":true})",
        R"({"server_url":"default","client_cert_type":"None","ignore_server_cert":true})",
        R"({"server_url":"default","client_cert_type":"none","ignore_server_cert":1})",
        with_url("mqtt://" + std::string(58, 'a')),
    };
    for (const std::string& text : malformed) {
        MqttConfig config;
        EXPECT_FALSE(mqtt_config_deserialize(&config, text)) << text;
    }
}

TEST(MqttConfig, SurvivesARoundTripAndIsValidOnlyForABroker) {
    const std::pair<std::string, bool> cases[] = {
        {"default", true},   {"mqtts://a:1", true}, {"mqtt://" + std::string(57, 'a'), true},
        {"", false},         {"defaults", false},   {"MQTT://a", false},
        {"http://a", false},
    };
    for (const auto& [url, is_valid] : cases) {
        MqttConfig config;
        ASSERT_TRUE(mqtt_config_deserialize(&config, with_url(url))) << url;
        EXPECT_EQ(mqtt_config_serialize(&config), with_url(url));
        EXPECT_EQ(mqtt_config_is_valid(&config), is_valid) << url;
    }
}

} // namespace
