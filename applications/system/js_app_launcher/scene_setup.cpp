/*
 * Builds a list of rows from the app's settings fields and writes each edit back to storage. The
 * constructor loads the values first, then std::visit picks the add() overload that fits the type
 * of a field. Switches, numbers and choices can be edited; the other types appear as fixed text.
 * Without storage, or when loading fails, the error scene takes over.
 */
#include "applications/system/js_app_launcher/js_app_launcher_i.h"

#include "applications/system/apps_menu/apps_menu.h"
#include "lib/js_app/js_app_settings.h"

namespace {

class JsAppLauncherSceneSetup : public JsAppLauncherScene {
public:
    explicit JsAppLauncherSceneSetup(JsAppLauncher& app) : JsAppLauncherScene{app} {
        if (!storage_) {
            app.fail(JsAppLauncherErrorSettingsSchemaMissing);
        } else if (!js_app_settings_storage_load(storage_)) {
            app.fail(JsAppLauncherErrorSettingsLoadFailed);
        } else {
            for (const Field& field : js_app_settings_storage_get_fields(storage_)) {
                if (!apps_menu_has_room_for_row()) break; // The API still reaches every field.
                std::visit([&](const auto& data) { add(field, data); }, field.node.data);
            }
        }
    }

private:
    using Field = JsAppSettingsField;

    template <class T>
    SettingsList::OnChange store_in(const Field& field) {
        // Keeps a reference to the field, so the storage must leave its fields in place while the
        // list exists. The list hands over an int32_t for each kind of row; for a choice it is the
        // index of the option, and for a switch 0 or 1.
        return [this, &field](int32_t value) {
            field.as<T>() = static_cast<T>(value);
            js_app_settings_storage_save(storage_);
        };
    }

    void add(const Field& field, const JsAppSettingsBoolData&) {
        list_.add_switch(field.node.label.c_str(), field.as<bool>(), store_in<bool>(field));
    }

    void add(const Field& field, const JsAppSettingsIntData& data) {
        list_.add_spinbox(field.node.label.c_str(), nullptr,
                          {data.min_value, data.max_value, data.value_step}, field.as<int>(),
                          store_in<int>(field));
    }

    void add(const Field& field, const JsAppSettingsEnumData& data) {
        std::vector<std::string> labels;
        for (const JsAppSettingsEnumOption& option : data.options) labels.push_back(option.label);
        list_.add_selector(field.node.label.c_str(), labels, field.as<uint32_t>(),
                           store_in<uint32_t>(field));
    }

    // The keys cannot edit the other types.

    void show(const Field& field, const std::string& text) {
        // With a single option and an empty handler, the keys have nothing to change or save.
        list_.add_selector(field.node.label.c_str(), {text}, 0, [](int32_t) {});
    }

    void add(const Field& field, const JsAppSettingsStringData& data) {
        // The text lies in the field's own value as characters, so the address of the first one
        // serves as the C string.
        show(field, data.is_sensitive ? "***" : &field.as<char>());
    }

    void add(const Field& field, const JsAppSettingsColorData&) {
        show(field, js_app_settings_color_format(field.as<Color>()));
    }

    void add(const Field& field, const JsAppSettingsTimeData&) {
        show(field, js_app_settings_time_format(field.as<JsAppSettingsTimeValue>()));
    }

    void add(const Field& field, const JsAppSettingsGeoData&) {
        show(field, field.as<JsAppSettingsGeoValue>().name);
    }

    // A group gets no row. Its members come as fields of their own: a group with "Key" and "At"
    // adds those two rows and no heading.
    void add(const Field&, const JsAppSettingsGroupData&) {}

    // Initialized before the constructor's body runs, which tests it for null.
    JsAppSettingsStorage* const storage_ = app.settings_storage.get();
    SettingsList list_{*this};
};

} // namespace

constinit const Scene js_app_launcher_scene_setup = make_scene<JsAppLauncherSceneSetup>();
