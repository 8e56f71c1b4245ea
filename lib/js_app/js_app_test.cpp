/*
 * Checks app ids, manifests, the app registry, the settings schema parser and the storage of
 * values. Most cases write small files for an app and then call the real functions on them,
 * comparing results, statuses or log text. The helpers field() and group() assemble schema
 * fragments, which schema() completes. Several cases come in pairs just inside and just outside a
 * limit.
 */
#include "lib/js_app/js_app.h"

#include "lib/js_app/js_app_settings.h"
#include "lib/js_app/js_app_settings_storage.h"
#include "tests/support/firmware_test.h"
#include "tests/support/js_apps.h"

namespace {

using test::put_app;
using test::put_file;
using test::schema;

constexpr char kManifestPath[] = "/ext/user_assets/demo/appmeta/manifest.json";
constexpr char kSchemaPath[] = "/ext/user_assets/demo/appmeta/settings.json";

// The longest accepted id has 32 characters, and the same digits with one more are refused. Dots
// are allowed, as in "a..", but ".." alone would name the parent folder.
TEST(JsApp, IdsCannotLeaveTheirFolder) {
    for (const std::string id : {"a", "_-.9Z", "a..", "01234567890123456789012345678901"}) {
        EXPECT_TRUE(js_app_is_valid_id(id)) << id;
    }
    for (const std::string id : {"", "..", "a/b", "a+", "é", "012345678901234567890123456789012"}) {
        EXPECT_FALSE(js_app_is_valid_id(id)) << id;
    }
}

// Each row adds members to a manifest and gives the heap in bytes that must result, with 0
// standing for a refused app. The fraction of 512.9 is dropped, giving 512 * 1024 = 524288, and a
// heap size of the wrong type falls back to 128 KiB.
FIRMWARE_TEST(JsApp, ManifestRules) {
    constexpr std::pair<const char*, uint32_t> kHeapOrRefusal[]{
        {"", 131072},
        {R"("heap_size_kib": 512.9,)", 524288},
        {R"("heap_size_kib": "1", "format_version": 2,)", 131072},
        {R"("heap_size_kib": 0,)", 0},
        {R"("heap_size_kib": 513,)", 0},
        {R"("heap_size_kib": 4194305,)", 0},
        {R"("format_version": "1",)", 0},
        {R"("id": "Demo",)", 0},
        {R"("name": 1,)", 0},
        {R"("version": "1.2",)", 0},
        {R"("api_version": null,)", 0},
    };
    // The row with 4194305 KiB guards against overflow: times 1024 it is 2^32 + 1024, which would
    // wrap to a harmless-looking 1024 in 32 bits.
    for (const auto& [members, heap_size] : kHeapOrRefusal) {
        put_app("demo", ";", members);
        const auto app = js_app_registry_get_app("demo");
        EXPECT_EQ(app ? app->manifest.heap_size : 0, heap_size) << members;
    }
    // Trailing spaces are valid JSON, so the two texts differ in nothing but size. The manifest
    // itself must be shorter than 512 bytes, or resize() would cut it.
    for (const size_t size : {512, 513}) {
        std::string text = test::manifest("demo");
        text.resize(size, ' ');
        put_file(kManifestPath, text);
        EXPECT_EQ(js_app_registry_get_app("demo").has_value(), size == 512);
    }
}

FIRMWARE_TEST(JsApp, TheRegistryKnowsOnlyWholeApps) {
    put_app("one");
    // This app gets a manifest and nothing else, so it must be neither listed nor uninstalled, and
    // its file must survive the attempt.
    put_file(kManifestPath, test::manifest("demo"));
    put_app("two");
    put_file("/ext/user_assets/two/appmeta/icon_front_8x8.png", "");

    std::vector<std::string> icons;
    js_app_registry_list_apps([&](const JsAppInfo& app) { icons.push_back(app.path.icon.front); });
    // The app "one" brings no icon and so shows the shared one.
    EXPECT_EQ(icons, (std::vector<std::string>{
                         "/ext/apps_assets/shared/images/unknown_app_front_8x8.image",
                         "/ext/user_assets/two/appmeta/icon_front_8x8.png"}));

    EXPECT_EQ(js_app_registry_uninstall_app("demo"), JsAppRegistryAppUninstallResultNotFound);
    EXPECT_TRUE(storage_file_exists(test::start_storage(), kManifestPath));
    EXPECT_EQ(js_app_registry_uninstall_app("one"), JsAppRegistryAppUninstallResultOk);
    EXPECT_FALSE(storage_common_exists(test::start_storage(), "/ext/user_assets/one"));
}

// `keys` must hold at least one member, since a comma is put before it. field("f", "boolean",
// R"("default": true)") gives "f": {"label": "L", "type": "boolean", "default": true}.
std::string field(const std::string& id, const std::string& type, const std::string& keys) {
    return '"' + id + R"(": {"label": "L", "type": ")" + type + "\", " + keys + '}';
}

// `fields` may be empty, which makes the group without fields that one of the faults needs.
std::string group(const std::string& id, const std::string& fields) {
    return field(id, "group", R"("fields": {)" + fields + '}');
}

FIRMWARE_TEST(JsAppSettings, ASchemaIsRefusedAtItsFirstFault) {
    const std::string flag = field("f", "boolean", R"("default": true)");
    // Four levels are the deepest nesting allowed; the fault table wraps this in one more group to
    // go past it.
    const std::string four_deep = group("a", group("b", group("c", group("d", flag))));
    const std::string option = R"({"value": "x", "label": "X"})";
    // The id "f" occurs twice here, at the top and inside the groups, which is fine because ids
    // need to be unique on their own level only.
    EXPECT_TRUE(js_app_settings_parse(schema(flag + ',' + four_deep)));

    const std::pair<std::string, const char*> kFaults[]{
        {"", "Root key 'fields' must not be empty"},
        {field("1a", "boolean", R"("default": true)"), "Field '1a': invalid id format"},
        {flag + ',' + flag, "Field 'f': duplicate id on the same level"},
        {group("z", four_deep), "Field 'z.a.b.c.d': maximum group nesting depth (4) reached"},
        {group("g", ""), "group has no fields"},
        {R"("f": 1)", "key 'label' is missing"},
        {field("f", "float", R"("default": 1)"), "unknown type 'float'"},
        {field("f", "boolean", R"("default": 1)"), "has type number (boolean was expected)"},
        {field("f", "integer", R"("default": 0, "step": 2)"), "evenly divisible"},
        {field("f", "integer", R"("default": 0, "step": 0)"), "must be a non-zero integer"},
        {field("f", "integer", R"("default": 0, "step": -1)"), "must be a non-negative integer"},
        {field("f", "integer", R"("default": 0, "min": 1, "max": 0)"), "'min' is greater"},
        {field("f", "integer", R"("default": 0, "min": 1)"), "default is out of bounds"},
        {field("f", "string", R"("default": "", "max_length": 256)"), "is greater than 255"},
        {field("f", "string", R"("default": "", "min_length": 1)"), "default length is out"},
        {field("f", "enum", R"("default": "x", "options": [])"), "between 1 and 32 items"},
        {field("f", "enum", R"("default": "y", "options": [)" + option + ']'), "'y' is not among"},
        {field("f", "enum", R"("options": [)" + option + ',' + option + ']'), "duplicate enum"},
        {field("f", "color", R"("default": "#FFF")"), "default must be a '#RRGGBB'"},
        {field("f", "time", R"("default": "24:00")"), "default must be a 'HH:MM'"},
        {field("f", "time", R"("default": "10-00")"), "default must be a 'HH:MM'"},
        {field("f", "geolocation", R"("default": {"mode": "auto", "name": "n", "lat": 0})"),
         "invalid default value"},
        {field("f", "geolocation", R"("default": {"mode": "fixed", "name": "n", "lat": 0})"),
         "invalid default value"},
    };
    // The log is cleared for each case, so exactly one line break proves that the parser reported
    // one fault and then stopped.
    for (const auto& [fields, message] : kFaults) {
        test::clear_log();
        EXPECT_FALSE(js_app_settings_parse(schema(fields))) << fields;
        EXPECT_TRUE(test::contains(test::log(), message));
        EXPECT_EQ(std::count(test::log().begin(), test::log().end(), '\n'), 1) << fields;
    }
}

// Goes through the statuses of a failed open first, then checks the defaults, refused imports, and
// finally a full round trip through the file.
FIRMWARE_TEST(JsAppSettings, ValuesOfEveryTypeAreKept) {
    test::start_storage();
    JsAppSettingsStorageStatus status;
    const auto open = [&status] {
        return JsAppSettingsStoragePtr{js_app_settings_storage_alloc("demo", &status)};
    };
    EXPECT_TRUE(!open() && status == JsAppSettingsStorageStatusSchemaMissing);

    const std::string text =
        schema(field("n", "integer", R"("default": 5, "min": 0, "max": 10, "step": 5)") + ',' +
               group("g", field("s", "string", R"("default": "12345678", "max_length": 8)") + ',' +
                              field("c", "color", R"("default": "#aabbccff")")) +
               ',' + field("t", "time", R"("default": "07:05")") + ',' +
               field("p", "geolocation", R"("default": {"mode": "auto", "name": "Here"})"));
    // Padding with spaces keeps the schema valid, so its size alone decides: 32 KiB of them plus
    // the text is over the limit, while with 30 KiB it still fits.
    put_file(kSchemaPath, text + std::string(32 * 1024, ' '));
    EXPECT_TRUE(!open() && status == JsAppSettingsStorageStatusSchemaInvalid);
    put_file(kSchemaPath, text + std::string(30 * 1024, ' '));
    EXPECT_TRUE(open());
    {
        // Leaves at most about 300 KiB of heap, while a schema of over 30 KiB asks for more than
        // 720 KiB. The block's end frees the ballast again.
        const std::vector<char> ballast(memmgr_get_free_heap() - 300 * 1024);
        EXPECT_TRUE(!open() && status == JsAppSettingsStorageStatusStorageFailure);
    }
    put_file(kSchemaPath, text);

    // Opens a new storage every time, so the result comes from the file and not from values in
    // memory. Parsing and printing the document evens out differences in its layout.
    const auto stored = [&] {
        const JsAppSettingsStoragePtr storage = open();
        std::string document;
        EXPECT_TRUE(js_app_settings_storage_load(storage.get()));
        EXPECT_TRUE(js_app_settings_storage_export(storage.get(), &document));
        return Json::parse(document).print();
    };
    EXPECT_EQ(stored(), R"({"version":3,"values":{"n":5,"g":{"s":"12345678","c":"#AABBCC"},)"
                        R"("t":"07:05","p":{"mode":"auto","name":"Here"}}})");

    // These values sit on the edges of the rules: 3 lies off the step of 5, the string is empty,
    // the seconds are zero but present, and the coordinates are at their limits.
    const std::string changed =
        R"({"version":3,"values":{"n":3,"g":{"s":"","c":"#01020304"},"t":"23:59:00",)"
        R"("p":{"mode":"fixed","name":"Pole","lat":90,"lon":-180}}})";
    const JsAppSettingsStoragePtr storage = open();
    // Each pair spoils a single value. The search text `:3,"g` finds the value of "n" and passes
    // over the version, which is also 3 but is followed by "values".
    for (const auto& [good, bad] : {std::pair{":3,\"g", ":11,\"g"},
                                    {":\"\"", ":\"123456789\""},
                                    {"23:59", "23:60"},
                                    {":90", ":91"},
                                    {"fixed", "auto"}}) {
        std::string broken = changed;
        vesk_string_replace_str(&broken, good, bad);
        EXPECT_FALSE(js_app_settings_storage_import(storage.get(), broken)) << bad;
    }
    EXPECT_TRUE(js_app_settings_storage_import(storage.get(), changed));
    EXPECT_TRUE(js_app_settings_storage_save(storage.get()));
    EXPECT_EQ(stored(), changed);
}

} // namespace
