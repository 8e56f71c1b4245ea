/// The screens that most scenes consist of, built on both displays in one call. They take the GUI
/// lock themselves, and their actions run on the app's thread, only while the scene lasts.
#pragma once

#include "applications/app_frame/app_scene.h"
#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/status_view.h"
#include "applications/services/gui/modules/submenu.h"
#include "applications/services/gui/modules/var_item_list.h"

/// Images or ".anim" files.
struct StatusIcon {
    ImageSource front{};
    ImageSource back{};
};

inline constexpr StatusIcon kSpinnerIcon{
    "/ext/apps_assets/shared/animations/spinner_front_8x8.anim",
    "/ext/apps_assets/shared/animations/spinner_back_16x16.anim"};
inline constexpr StatusIcon kErrorIcon{"/ext/apps_assets/shared/images/error_front_8x8.image",
                                       "/ext/apps_assets/shared/images/error_back_11x11.image"};
inline constexpr StatusIcon kInfoIcon{"/ext/apps_assets/shared/images/info_front_8x8.image",
                                      "/ext/apps_assets/shared/images/info_back_11x11.image"};

Both<StatusView> show_status(SceneBase& scene, const StatusIcon& icon, const char* text,
                             const char* auxiliary_text = nullptr);

struct SubmenuEntry {
    std::string text;
    Mailbox::Action action{};
    std::string auxiliary_text{};
};

/// With scrollbars; an entry's index is its position. `focus`, if given, is the position to focus
/// and receives that of each entry chosen: keep it in the app to find the place again.
Both<Submenu> show_submenu(SceneBase& scene, const std::vector<SubmenuEntry>& entries,
                           uint32_t* focus = nullptr);

struct Question {
    const char* text;
    const char* back_text = nullptr; ///< if the back display words it differently
    const char* sub_text = nullptr;
    const char* confirm;
    const char* cancel = "Cancel";
    bool is_destructive = false; ///< `confirm` is red on the front display
    bool focus_cancel = false;
    Mailbox::Action on_confirm;
    Mailbox::Action on_cancel{}; ///< none: as the Back key
};

Both<Dialog> show_dialog(SceneBase& scene, const Question& question);

/// A `VarItemList` with scrollbars. Each row starts at `value`.
class SettingsList : public Both<VarItemList> {
public:
    using OnChange = std::function<void(int32_t value)>;

    struct Range {
        int32_t min;
        int32_t max;
        uint32_t step;
    };

    explicit SettingsList(SceneBase& scene);

    Both<VarItem> add_spinbox(const char* label, const char* suffix, Range range, int32_t value,
                              OnChange on_change);
    Both<VarItem> add_timebox(const char* label, Range minutes, int32_t value, OnChange on_change);
    Both<VarItem> add_selector(const char* label, const std::vector<std::string>& choices,
                               int32_t value, OnChange on_change);
    Both<VarItem> add_switch(const char* label, bool value, OnChange on_change);

private:
    using AddRow = std::function<VarItem*(VarItemList*, VarItemChangeCallback)>;

    Both<VarItem> add(const AddRow& add_row, int32_t value, OnChange on_change);

    SceneBase& scene_;
};
