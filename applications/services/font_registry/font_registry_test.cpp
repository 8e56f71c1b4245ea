#include "applications/services/font_registry/font_registry_cli.h"
#include "applications/services/gui/modules/label.h"
#include "assets/builtin.h"
#include "tests/support/gui.h"

namespace {

/// The registry's listing, as "name:references" in a row.
std::string listing() {
    std::string args;
    test::clear_log();
    fontstat_cli_command_entry(nullptr, &args, nullptr);
    std::istringstream lines{std::string{test::log().substr(test::log().find("Size") + 4)}};
    std::string result;
    for (std::string name, references, size; lines >> name >> references >> size;) {
        result += name.substr(name.rfind('_') + 1) + ':' + references + ' ';
    }
    return result;
}

FIRMWARE_TEST(FontRegistry, SharesFontsAndEvictsTheOneUnusedForLongest) {
    test::start_gui();
    const auto path = [](char name) {
        const std::string file = std::string{"/ext/"} + name + ".font";
        storage_simply_write_entire_file(test::start_storage(), file.c_str(),
                                         builtin_assets::kelmo_regular_5.data(),
                                         builtin_assets::kelmo_regular_5.size());
        return file;
    };
    const std::string themes = "7:2 10:1 14:1 ";
    for (const char name : {'a', 'b', 'c', 'a'}) LoadedFont{path(name).c_str()};
    const LoadedFont held{path('d').c_str()};
    EXPECT_EQ(LoadedFont{"/ext/d.font"}.get(), held.get());
    EXPECT_EQ(listing(), themes + "a:0 b:0 c:0 d:1 ");

    std::array<LoadedFont, 5> more;
    more[0].load(path('e').c_str());
    EXPECT_EQ(listing(), themes + "a:0 c:0 d:1 e:1 ");
    for (int i = 1; i < 5; ++i) more[i].load(path('e' + i).c_str());
    EXPECT_EQ(listing(), themes + "d:1 e:1 f:1 g:1 h:1 i:1 ");
}

FIRMWARE_TEST(FontRegistry, ADeletedOrRefontedTextLetsGoOfItsFont) {
    test::start_gui();
    for (const char* path : {"/ext/t.font", "/ext/u.font"}) {
        storage_simply_write_entire_file(test::start_storage(), path,
                                         builtin_assets::kelmo_regular_5.data(),
                                         builtin_assets::kelmo_regular_5.size());
    }
    const GuiLock lock;
    std::array<Label*, 2> texts{};
    for (Label*& text : texts) {
        text = label_alloc(test::root(GuiDisplayIdFront));
        label_set_font(text, "/ext/t.font");
    }
    EXPECT_TRUE(listing().ends_with("t:2 "));
    label_free(texts[0]);
    EXPECT_TRUE(listing().ends_with("t:1 "));
    label_set_font(texts[1], "/ext/u.font");
    EXPECT_TRUE(listing().ends_with("t:0 u:1 "));
    label_free(texts[1]);
    EXPECT_TRUE(listing().ends_with("t:0 u:0 "));
}

FIRMWARE_TEST(FontRegistry, FallsBackToTheBuiltInFont) {
    test::start_gui();
    storage_simply_write_entire_file(test::start_storage(), "/ext/bad.font", "nonsense", 8);
    for (const char* path : {"/ext/missing.font", "/ext/bad.font"}) {
        EXPECT_EQ(LoadedFont{path}.get(), &font_registry_default_font());
        EXPECT_TRUE(
            test::contains(test::log(), std::string{path} + "\" failed to load, using default"));
    }
    const auto foreign = gfx::Font::parse(builtin_assets::kelmo_regular_9);
    EXPECT_CRASH(font_registry_unload_font(vesk::Record<FontRegistry>{RECORD_FONT_REGISTRY}.get(),
                                           foreign.get()),
                 "is not loaded in this FontRegistry");
}

} // namespace
