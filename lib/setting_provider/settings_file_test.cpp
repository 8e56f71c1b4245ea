/*
 * Puts settings documents on a test card, loads them through tables of descriptors and compares
 * both the file and the loaded structure with expected JSON. The table for `Lamp` serves most
 * tests, with one set of defaults and one of chosen values that differ in each setting, so a value
 * that wrongly fell back shows up. A structure is compared by saving it and reading the card
 * again, which replaces the file, so whatever a load left on the card has to be checked first. The
 * last two tests use smaller tables, for migrations and for documents held in memory.
 */
#include "lib/setting_provider/settings_file.h"
#include "lib/storage/scoped_file.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "tests/support/storage_faults/storage_faults.h"

namespace {

using test::StorageCall;

constexpr char kPath[] = "/ext/lamp.json";

// The values index `kShapeNames` and also the variants of `pattern`, so all three must keep the
// same order.
enum Shape : uint8_t { ShapeDot, ShapeBar };
constexpr const char* kShapeNames[] = {"dot", "bar"};

struct Hours {
    int from = 0;
    int to = 0;
};

// Unlike a C++ union, both variants have memory of their own; `shape` only decides which of them
// is stored.
struct Pattern {
    int radius = 0;
    Shape shape = ShapeDot;
    Hours bar;
};

/// Has a setting of every kind.
struct Lamp {
    bool on = false;
    int level = 0;
    float gain = 0;
    // Room for three characters and the terminator: "abc" fits, "abcd" is refused.
    char name[4] = {};
    std::string key;
    int64_t serial = 0;
    Hours hours;
    Pattern pattern;
    std::vector<int> scenes;
};

bool write_serial(const int64_t& serial, std::string* text) {
    *text = std::to_string(serial);
    return serial > 0;
}

// `atoll` gives 0 for text without a leading number, so "x" is refused just like "0". The field is
// already overwritten by then, and the loader has to put the default in its place.
bool read_serial(const char* text, int64_t* serial) {
    return (*serial = std::atoll(text)) > 0;
}

bool write_scenes(const std::vector<int>& scenes, JsonRef object) {
    object.set("count", scenes.size());
    return true;
}

// Only the number of scenes survives a round trip. JSON of another kind, such as "[]", yields no
// count, hence an empty vector and a refusal.
bool read_scenes(JsonView item, std::vector<int>* scenes) {
    scenes->resize(item["count"].as_uint32().value_or(0));
    return !scenes->empty();
}

SettingsFile<Lamp> lamp_file() {
    using namespace setting;
    // Shared by the `hours` group and the `bar` variant. Only the group adds the check that `from`
    // is before `to`; the variant has a null name, so its two members lie directly in the
    // "pattern" object.
    const auto hours = {integer("from", &Hours::from, 8), integer("to", &Hours::to, 17)};
    return {
        kPath,
        1,
        {
            boolean("on", &Lamp::on, true),
            integer("level", &Lamp::level, 5, range(0, 9)),
            number("gain", &Lamp::gain, 0.5f, range(0.0f, 1.0f)),
            string("name", &Lamp::name, "a"),
            secret(string("key", &Lamp::key, "", 4)),
            custom("serial", &Lamp::serial, 1, write_serial, read_serial),
            group("hours", &Lamp::hours, hours, [](const Hours& h) { return h.from < h.to; }),
            tagged("pattern", &Lamp::pattern,
                   enumeration("shape", &Pattern::shape, ShapeDot, kShapeNames),
                   {integer("radius", &Pattern::radius, 2), group(nullptr, &Pattern::bar, hours)}),
            raw("scenes", &Lamp::scenes, {0}, write_scenes, read_scenes),
        }};
}

// The tests compare printed text, so the keys stand in the order of the table. `scenes` defaults
// to `{0}`, a vector of one element, hence the count of 1.
constexpr char kDefaults[] =
    R"({"on":true,"level":5,"gain":0.5,"name":"a","key":"","serial":"1","hours":{"from":8,"to":17},)"
    R"("pattern":{"shape":"dot","radius":2},"scenes":{"count":1}})";
constexpr char kChosen[] =
    R"({"on":false,"level":9,"gain":1,"name":"abc","key":"abcd","serial":"77","hours":{"from":1,)"
    R"("to":2},"pattern":{"shape":"bar","from":3,"to":4},"scenes":{"count":3}})";

std::string document(int version, std::string_view values) {
    return Json::object().set("version", version).set("values", Json::parse(values)).print();
}

struct Card {
    void put(std::string_view text) { storage_write_file(storage, kPath, text); }
    std::string text() { return storage_read_file(storage, kPath, 9999).value_or(""); }
    // The parsed document is a temporary, so the values are cloned to outlive it.
    Json values() { return Json::parse(text())["values"].clone(); }

    /// What `lamp` holds, as JSON.
    Json values_of(const Lamp& lamp) {
        EXPECT_TRUE(lamp_file().save(lamp));
        return values();
    }

    Storage* const storage = test::start_storage();
};

FIRMWARE_TEST(Settings, AnUnusableFileIsReplacedByTheDefaults) {
    Card card;
    EXPECT_EQ(card.values_of(lamp_file().load()).print(), kDefaults);
    // The last two documents hold valid values, but no migration leads from version 0 or 2 to 1,
    // so nothing of them is kept. Replacing an unusable file still counts as a successful load.
    for (const std::string& text : std::initializer_list<std::string>{
             "", "{", "[]", R"({"version":1})", R"({"version":"1","values":{}})",
             document(2, kChosen), document(0, kChosen), std::string(200000, '[')}) {
        card.put(text);
        Lamp lamp;
        EXPECT_TRUE(lamp_file().load(&lamp));
        EXPECT_EQ(Json::parse(card.text()).print(), document(1, kDefaults)) << text.substr(0, 30);
        EXPECT_EQ(card.values_of(lamp).print(), kDefaults);
    }
}

FIRMWARE_TEST(Settings, AGoodFileIsReadAndNotWritten) {
    Card card;
    card.put(document(1, kChosen));
    Lamp lamp = lamp_file().load();
    EXPECT_EQ(card.text(), document(1, kChosen));
    // Looks at the members directly, because a mistake shared by loading and saving would cancel
    // out in `values_of`.
    EXPECT_EQ(std::tuple(lamp.level, lamp.key, lamp.pattern.shape, lamp.pattern.bar.to),
              std::tuple(9, "abcd", ShapeBar, 4));
    EXPECT_EQ(card.values_of(lamp).print(), kChosen);

    EXPECT_TRUE(lamp_file().reset(&lamp));
    EXPECT_EQ(card.values().print(), kDefaults);
    EXPECT_EQ(card.values_of(lamp).print(), kDefaults);
}

FIRMWARE_TEST(Settings, OneBadValueFallsBackAlone) {
    Card card;
    // Each row has a key, the stored value and what the load must leave in the file. Keys match in
    // any case and keep their spelling ("FROM"), while enum texts must match exactly: "Bar" falls
    // back to "dot", and the members of the other variant go. Hours of 3 to 2 are valid one by one
    // but refused as a group, so both are reset; a missing `to` alone becomes 17.
    const std::tuple<const char*, const char*, const char*> examples[] = {
        {"on", "0", "true"},
        {"level", "10", "5"},
        {"level", R"("1")", "5"},
        {"gain", "1.5", "0.5"},
        {"name", R"("abcd")", R"("a")"},
        {"key", R"("abcde")", R"("")"},
        {"serial", R"("x")", R"("1")"},
        {"hours", R"({"FROM":1})", R"({"FROM":1,"to":17})"},
        {"hours", R"({"from":3,"to":2})", R"({"from":8,"to":17})"},
        {"pattern", R"({"shape":"Bar","from":3,"to":4})", R"({"shape":"dot","radius":2})"},
        {"pattern", R"({"shape":"bar","from":3})", R"({"shape":"bar","from":3,"to":17})"},
        {"scenes", "[]", R"({"count":1})"},
    };
    for (const auto& [key, stored, repaired] : examples) {
        SCOPED_TRACE(stored);
        card.put(
            document(1, Json::parse(kChosen).set(key, Json::parse(stored)).set("x", 0).print()));
        const Lamp lamp = lamp_file().load();

        const Json in_file = card.values();
        const Json expected = Json::parse(kChosen).set(key, Json::parse(repaired));
        // Goes key by key because the file also holds "x", which a load must leave alone.
        for (const JsonView value : expected) {
            EXPECT_EQ(in_file[value.key()].print(), value.print());
        }
        EXPECT_TRUE(in_file["x"]);
        // Saving writes the table's own "from" where the file had "FROM", so case is ignored here.
        // The unknown "x" is not written again.
        EXPECT_STRCASEEQ(card.values_of(lamp).print().c_str(), expected.print().c_str());
    }
}

FIRMWARE_TEST(Settings, AnInvalidValueIsNotSavedAndASecretNotLogged) {
    Card card;
    card.put(document(1, kChosen));
    // Each breaks one rule: a level below 0, a name without terminator, a key of 7 characters
    // where 4 are allowed, a serial that `write_serial` refuses, hours of 1 to 0, and a shape
    // without a text.
    void (*const spoilers[])(Lamp&) = {
        [](Lamp& lamp) { lamp.level = -1; },
        [](Lamp& lamp) { std::fill_n(lamp.name, 4, 'x'); },
        [](Lamp& lamp) { lamp.key = "hunter2"; },
        [](Lamp& lamp) { lamp.serial = 0; },
        [](Lamp& lamp) { lamp.hours.to = 0; },
        [](Lamp& lamp) { lamp.pattern.shape = Shape{255}; },
    };
    for (const auto spoil : spoilers) {
        Lamp lamp = lamp_file().load();
        spoil(lamp);
        EXPECT_FALSE(lamp_file().save(lamp));
        EXPECT_EQ(card.text(), document(1, kChosen));
    }
    card.put(document(1, R"({"key":"hunter2"})"));
    lamp_file().load();
    EXPECT_TRUE(test::contains(test::log(), R"(Invalid "key" string value: "***".)"));
    EXPECT_FALSE(test::contains(test::log(), "hunter2"));
}

FIRMWARE_TEST(Settings, AStorageFailureIsReportedAndCostsNoIntactFile) {
    Card card;
    Lamp lamp;
    for (const StorageCall call : {StorageCall::Open, StorageCall::Read}) {
        card.put(document(1, kChosen));
        // Clears the lamp, so that the defaults found below must come from the failed load:
        // `level` has to go from 0 to 5.
        lamp = {};
        test::with_storage_fault(call, 0, [&] { EXPECT_FALSE(lamp_file().load(&lamp)); });
        EXPECT_EQ(card.text(), document(1, kChosen));
        EXPECT_EQ(card.values_of(lamp).print(), kDefaults);
    }
    card.put(document(1, kChosen));
    // `lamp` holds the valid defaults here, so a refusal can only come from the storage, and an
    // overwritten file would differ from `kChosen`.
    for (const StorageCall call : {StorageCall::Open, StorageCall::Write, StorageCall::Close}) {
        test::with_storage_fault(call, 0, [&] { EXPECT_FALSE(lamp_file().save(lamp)); });
        EXPECT_EQ(card.text(), document(1, kChosen));
    }
}

FIRMWARE_TEST(Settings, ASaveThatAPowerCutInterruptedIsFinishedByTheNextLoad) {
    Card card;
    // The cut came after the old file was removed: its complete successor waits beside it.
    storage_write_file(card.storage, "/ext/lamp.json~", document(1, kChosen));
    storage_simply_remove(card.storage, kPath);
    Lamp lamp = lamp_file().load();
    // Nothing lies at `kPath` before the load, so these values can only come from the file beside
    // it.
    EXPECT_EQ(card.values_of(lamp).print(), Json::parse(kChosen).print());
    EXPECT_FALSE(storage_common_exists(card.storage, "/ext/lamp.json~"));
}

SettingsTable<Hours> one_hour(const char* key) {
    return {setting::integer(key, &Hours::from, 0, setting::range(0, 99))};
}

// Reads with the table of version 1 and writes with that of version 2, which drops "old". The save
// refuses a doubled value above 99, and that refusal fails the migration.
bool rename_and_double(SettingProvider* provider) {
    Hours hours;
    one_hour("old").load(provider, &hours);
    hours.from *= 2;
    return one_hour("new").save(provider, hours);
}

// Edits the JSON in place without a table. It relies on an integer under "new", which
// `rename_and_double` leaves there.
bool add_one(SettingProvider* provider) {
    JsonRef values = setting_provider_get_values(provider);
    values.set("new", *values["new"].as_int() + 1);
    return true;
}

FIRMWARE_TEST(Settings, MigrationsRunInTheOrderOfTheirVersions) {
    Card card;
    // Listed backwards on purpose: each number is the version that a step leads to, and the steps
    // must run by it.
    const SettingProviderMigration migrations[] = {{3, add_one}, {2, rename_and_double}};
    // From version 1, 10 is doubled to 20 and then becomes 21; from version 2 only the 1 is added.
    // 60 would become 120, beyond the range, and no step leads to version 4, so both end with the
    // default 0.
    const std::tuple<std::string, int, int> examples[] = {
        {document(1, R"({"old":10})"), 3, 21},
        {document(2, R"({"new":10})"), 3, 11},
        {document(1, R"({"old":60})"), 3, 0},
        {document(1, R"({"old":10})"), 4, 0},
    };
    for (const auto& [text, version, expected] : examples) {
        card.put(text);
        EXPECT_EQ(SettingsFile<Hours>(kPath, version, one_hour("new"), migrations).load().from,
                  expected);
        EXPECT_EQ(Json::parse(card.text()).print(),
                  document(version, Json::object().set("new", expected).print()));
    }
}

FIRMWARE_TEST(Settings, DocumentsNeedNoFile) {
    Card card;
    // The root is a bare integer instead of a structure; with offset 0, `value` itself is the
    // field.
    const SettingProviderSetting level{"level",
                                       SettingProviderIntInterface{setting::range(0, 9), 5}};
    const SettingProviderPtr provider{setting_provider_alloc(kPath, 1)};
    int value = 0;
    const auto load = [&](const std::string& text) {
        const bool is_ok = setting_provider_load_document(provider.get(), level, text, &value);
        return std::pair{is_ok, value};
    };
    // A fraction is cut off, so 2.9 loads as 2. A document of the wrong version leaves that 2
    // untouched, whereas an invalid value is replaced by the default 5; both report false.
    EXPECT_EQ(load(document(1, R"({"level":2.9})")), std::pair(true, 2));
    EXPECT_EQ(load(document(2, R"({"level":3})")), std::pair(false, 2));
    EXPECT_EQ(load(document(1, R"({"level":10})")), std::pair(false, 5));

    std::string text;
    EXPECT_TRUE(setting_provider_save_document(provider.get(), level, &value, &text));
    EXPECT_EQ(text, "{\n\t\"version\":\t1,\n\t\"values\":\t{\n\t\t\"level\":\t5\n\t}\n}");
    // The provider was given `kPath`, yet neither call has written there.
    EXPECT_EQ(card.text(), "");
}

} // namespace
