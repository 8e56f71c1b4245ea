/*
 * Shows a menu on the device and, behind it, pages of text about the hardware, firmware, approvals
 * and open-source libraries. The app object outlives its scenes and holds the two menu positions,
 * while each scene builds its widgets in its constructor. Control goes from the main menu to a
 * page, or through the library list to one library, whose index travels in the app object. Scene
 * numbers, scene constants and the array at the end must stay in step.
 */
#include "applications/settings/about/about.h"

#include "applications/services/gui/modules/qr_code.h"
#include "applications/settings/about/about_libs.h"
#include "applications/settings/about/about_texts.h"
#include "applications/settings/settings_frame/screens.h"
#include "applications/settings/settings_frame/settings_frame.h"
#include "applications/settings/settings_frame/view_parts.h"
#include "lib/product/product.h"

namespace prop = gfx::prop;

namespace {

constexpr const char* kRegulatoryMarks[] = {
    "/ext/apps_assets/about/images/about_fcc_back_24x24.image",
    "/ext/apps_assets/about/images/about_ce_back_24x24.image",
    "/ext/apps_assets/about/images/about_uk_back_24x24.image",
    "/ext/apps_assets/about/images/about_dispose_back_24x24.image",
    "/ext/apps_assets/about/images/about_rohs_back_24x24.image",
};

// These numbers are positions in `about_scenes`, so a new scene goes into the same place in both.
enum : uint32_t {
    SceneIdMain,
    SceneIdGeneral,
    SceneIdFirmware,
    SceneIdCompliance,
    SceneIdLibsList,
    SceneIdLibInfo,
};

struct About : SettingsFrame {
    static constexpr char kAppId[] = "about";
    static SettingsAppDescriptor describe() { return settings_row("About device", kInfoIcon); }

    About();

    // Kept in the app so that the menu can return to the same row after a page is closed.
    uint32_t menu_index = 0;
    // Set by the library list and read by the page of one library, as an index into
    // `about_libs_info`.
    uint32_t license_lib_index = 0;
};

struct AboutSceneMain : AppScene<About> {
    explicit AboutSceneMain(About& app) : AppScene{app} {
        // Coming from the main menu, the library list starts at its first row; coming back from a
        // library, it keeps its row.
        app.license_lib_index = 0;
        show_submenu(
            *this,
            {{"General", [&app] { app.next_scene(SceneIdGeneral, "GENERAL"); }},
             {"Firmware", [&app] { app.next_scene(SceneIdFirmware, "FIRMWARE"); }},
             {"Compliance Info", [&app] { app.next_scene(SceneIdCompliance, "COMPLIANCE INFO"); }},
             {"Open-Source Libs", [&app] { app.next_scene(SceneIdLibsList, "OPEN-SOURCE LIBS"); }}},
            &app.menu_index);
    }
};

struct AboutSceneGeneral : AppScene<About> {
    explicit AboutSceneGeneral(About& app) : AppScene{app} {
        // No GUI lock is held here, because building this text waits for other services.
        show_text_page(*this, about_general_text());
    }
};

struct AboutSceneFirmware : AppScene<About> {
    explicit AboutSceneFirmware(About& app) : AppScene{app} {
        show_text_page(*this, about_firmware_text());
    }
};

struct AboutSceneCompliance : AppScene<About> {
    explicit AboutSceneCompliance(About& app) : AppScene{app} {
        // Held for the whole page, since the widgets are built by hand. The text used here comes
        // straight from the version functions and waits for no service.
        const GuiLock lock;
        show_look_at_back(*this);

        FlexLayout* page = flex_layout_alloc(back_window(), FlexLayoutTypeColumn);
        flex_layout_set_spacing(page, 3);
        page->set(prop::pad_left, 2);
        widget_set_scrollbar_enabled(page, true);
        const auto add_text = [page](const std::string& text) {
            // Without this the label would print the `#888888 ...#` colour markers as they stand.
            label_set_inline_text_color_formatting(add_label(page, text, kFontRegular7), true);
        };

        add_text(about_compliance_text());
        gfx::Object* marks = add_row(page, 0);
        marks->set(prop::width, full).set(prop::pad_right, 3); // clear of the scrollbar
        // Equal growth shares the row evenly among the marks, in the order of the array.
        for (const char* mark : kRegulatoryMarks) add_image(marks, mark)->set(prop::flex_grow, 1);
        add_text(vesk::format("#888888 For all compliance#\n#888888 certificates visit:#\n%s\n",
                              product::compliance_page));
    }
};

struct AboutSceneLibsList : AppScene<About> {
    explicit AboutSceneLibsList(About& app) : AppScene{app} {
        std::vector<SubmenuEntry> entries;
        for (const AboutLibInfo& library : about_libs_info) {
            // The callback does not say which library was picked: the submenu keeps the row in
            // `license_lib_index`. Rows must therefore follow the order of `about_libs_info`, with
            // none left out.
            entries.push_back({library.name, [&app] { app.next_scene(SceneIdLibInfo); }});
        }
        show_submenu(*this, entries, &app.license_lib_index);
    }
};

struct AboutSceneLibInfo : AppScene<About> {
    explicit AboutSceneLibInfo(About& app) : AppScene{app} {
        // Within range because the list that sets the index has one row per entry of this table.
        const AboutLibInfo& library = about_libs_info[app.license_lib_index];
        const GuiLock lock;
        // The page takes the whole back display; the destructor brings the bar back for the scene
        // below, so the two calls belong together.
        nav_bar_set_visible(app.nav_bar(), false);
        show_look_at_back(*this);

        Widget* page = back_window();
        make_row(page, 12);
        widget_set_padding(page, 8, 8, 0, 0);

        gfx::Object* texts = add_column(page, 2);
        // The text column takes whatever width the QR code leaves.
        texts->set(prop::flex_grow, 1);
        add_label(texts, library.name, kFontRegular9);
        add_label(texts, vesk::format("License: %s", library.license), kFontRegular7, kCaptionGrey)
            ->set(prop::width, full);

        QRCode* qr_code = qr_code_alloc(page);
        widget_set_padding(qr_code, 2, 2, 2, 2);
        qr_code_set_size(qr_code, 39);
        qr_code_set_data(qr_code, library.url);
    }

    ~AboutSceneLibInfo() override {
        const GuiLock lock;
        nav_bar_set_visible(app.nav_bar(), true);
    }
};

constexpr Scene about_scene_main = make_scene<AboutSceneMain>();
constexpr Scene about_scene_general = make_scene<AboutSceneGeneral>();
constexpr Scene about_scene_firmware = make_scene<AboutSceneFirmware>();
constexpr Scene about_scene_compliance = make_scene<AboutSceneCompliance>();
constexpr Scene about_scene_libs_list = make_scene<AboutSceneLibsList>();
constexpr Scene about_scene_lib_info = make_scene<AboutSceneLibInfo>();
// In the order of the `SceneId` values; a swap would open the wrong page without any compile
// error.
constexpr SceneArray about_scenes[] = {&about_scene_main,      &about_scene_general,
                                       &about_scene_firmware,  &about_scene_compliance,
                                       &about_scene_libs_list, &about_scene_lib_info};

About::About() : SettingsFrame{about_scenes, "ABOUT"} {
    next_scene(SceneIdMain);
}

} // namespace

int32_t about_entry(void* argument) {
    return settings_entry<About>(argument);
}
