/*
 * Builds one screen as widgets in two windows, one on each display. UpdateUiScene owns the
 * windows, and its constructor fills them according to the scene in the view. Only the download
 * screen keeps pointers to its widgets, through which set_percent() changes them later. The other
 * two are built once and then left alone, so another scene takes another UpdateUiScene.
 */
#include "applications/services/update_ui/update_ui_scenes.h"

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"

namespace {

constexpr char kFrontFont[] = "/ext/apps_assets/shared/fonts/kelmo_regular_5.font";
constexpr char kBackFont[] = "/ext/apps_assets/shared/fonts/kelmo_regular_9.font";
constexpr char kBackSmallFont[] = "/ext/apps_assets/shared/fonts/kelmo_regular_7.font";
constexpr Color kGrey{0x88, 0x88, 0x88, 0xFF};

// Both texts are borrowed. They are literals or come from the updater's static table, so they
// outlive any preset.
struct UpdateUiFailurePreset {
    const char* title;
    const char* back_detail_text;
};

// Only a failed download has a title of its own. The other statuses share one title and differ in
// the detail, which is the updater's text for the status.
UpdateUiFailurePreset failure_preset(UpdaterStatus status) {
    if (status == UpdaterStatusDownloadFailure) return {"Download failed", "Cannot download file"};
    return {"Update failed", updater_get_status_string(status)};
}

// The caller must take ownership of the window. Full alpha keeps what lies beneath it from showing
// through.
Widget* add_window(Gui* gui, GuiDisplayId display) {
    Widget* const window = widget_alloc(gui_get_root(gui, GuiLayerIdSystem, display));
    widget_set_background_color(window, Color{.a = 0xFF});
    return window;
}

// The returned pointer is borrowed, since the label belongs to its parent. Keep it only as long as
// the parent lives.
Label* add_label(Widget* parent, const char* text, const char* font) {
    Label* const label = label_alloc(parent);
    label_set_font(label, font);
    label_set_text(label, text);
    return label;
}

Label* add_grey_label(Widget* parent, const char* text) {
    Label* const label = add_label(parent, text, kBackSmallFont);
    label_set_text_color(label, kGrey);
    return label;
}

Image* add_image(Widget* parent, const char* path) {
    Image* const image = image_alloc(parent);
    image_set_source(image, path);
    return image;
}

ProgressBar* add_bar(Widget* parent, int32_t height) {
    ProgressBar* const bar = progress_bar_alloc(parent);
    widget_set_height(bar, height);
    return bar;
}

/// For an icon and a text beside it.
FlexBox* add_front_box(Widget* window) {
    // The box sits at the left edge, halfway down. Its children are centred across the row, so an
    // icon and a text of different heights share a middle line.
    FlexBox* const box = flex_box_alloc(window);
    flex_box_set_align(box, FlexBoxAlignStart, FlexBoxAlignCenter);
    flex_box_set_spacing(box, 2);
    widget_set_align(box, AlignLeftMid);
    return box;
}

/// For an icon and texts below it.
FlexBox* add_back_box(Widget* window, int32_t spacing) {
    FlexBox* const box = flex_box_alloc(window);
    flex_box_set_flow(box, FlexBoxFlowColumn);
    flex_box_set_align(box, FlexBoxAlignCenter, FlexBoxAlignCenter);
    flex_box_set_spacing(box, spacing);
    widget_set_align(box, AlignCenter);
    return box;
}

} // namespace

// Both displays are built before the constructor returns, so set_percent() can use all four
// pointers without a null check.
UpdateUiDownloadScene::UpdateUiDownloadScene(Widget* front_window, Widget* back_window) {
    build_front(front_window);
    build_back(back_window);
}

void UpdateUiDownloadScene::set_percent(uint8_t percent) {
    // Stores the new value and compares the old one in a single step. percent_ starts empty, so
    // the first call gets through even with 0, while a second 25 in a row touches no widget.
    if (std::exchange(percent_, percent) == percent) return;
    label_set_text_fmt(front_percent_label_, "%hhu%%", percent);
    label_set_text_fmt(back_percent_label_, "%hhu%%", percent);
    progress_bar_set_value(front_progress_bar_, percent);
    progress_bar_set_value(back_progress_bar_, percent);
}

void UpdateUiDownloadScene::build_front(Widget* window) {
    FlexLayout* const layout = flex_layout_alloc(window, FlexLayoutTypeColumn);
    flex_layout_set_spacing(layout, 1);

    // With a row of 9, a gap of 1 and a bar of 4, the front screen takes up 14 in height.
    FlexLayout* const row = flex_layout_alloc(layout, FlexLayoutTypeRow);
    widget_set_height(row, 9);
    // The title takes all the width that is left over, which pushes the percentage to the far end
    // of the row.
    flex_layout_set_child_widget_grow(row, add_label(row, "Downloading", kFrontFont), 1);
    front_percent_label_ = add_label(row, "0%", kFrontFont);

    front_progress_bar_ = add_bar(layout, 4);
}

void UpdateUiDownloadScene::build_back(Widget* window) {
    FlexLayout* const layout = flex_layout_alloc(window, FlexLayoutTypeColumn);
    // The column packs its children towards its lower end, so a change to the height of one also
    // moves those above it.
    flex_layout_set_align(layout, FlexLayoutAlignEnd, FlexLayoutAlignStart, FlexLayoutAlignCenter);
    widget_set_padding(layout, 2, 2, 0, 0);

    FlexLayout* const title = flex_layout_alloc(layout, FlexLayoutTypeRow);
    flex_layout_set_align(title, FlexLayoutAlignStart, FlexLayoutAlignEnd, FlexLayoutAlignStart);
    flex_layout_set_spacing(title, 4);
    widget_set_height_content(title);
    widget_set_margin(title, 0, 0, 0, 7);
    Image* const icon =
        add_image(title, "/ext/apps_assets/update_ui/images/download_back_12x12.image");
    widget_set_padding(icon, 0, 0, 0, 1);
    add_label(title, "Downloading", kBackFont);
    back_percent_label_ = add_label(title, "0%", kBackFont);
    // Outside the row's layout the percentage can be aligned to the right on its own, and the icon
    // and title stay put as it grows from "0%" to "100%".
    widget_set_ignore_layout(back_percent_label_, true);
    widget_set_align(back_percent_label_, AlignRightMid);

    back_progress_bar_ = add_bar(layout, 6);
    widget_set_margin(back_progress_bar_, 0, 0, 0, 14);

    FlexLayout* const hint = flex_layout_alloc(layout, FlexLayoutTypeRow);
    flex_layout_set_align(hint, FlexLayoutAlignCenter, FlexLayoutAlignCenter,
                          FlexLayoutAlignCenter);
    flex_layout_set_spacing(hint, 3);
    widget_set_height_content(hint);
    widget_set_padding(hint, 0, 0, 0, 8);
    add_grey_label(hint, "To cancel update press");
    add_image(hint, "/ext/apps_assets/update_ui/images/arrow_back_11x11.image");
}

// The windows are initialised before the body fills them. download_ is declared after them and so
// is destroyed first, while the widgets it points to still exist.
UpdateUiScene::UpdateUiScene(Gui* gui, const UpdateUiView& view)
    : front_scene_window_{add_window(gui, GuiDisplayIdFront)}, back_scene_window_{add_window(
                                                                   gui, GuiDisplayIdBack)} {
    switch (*view.scene) {
    case UpdateUiSceneIdxDownload:
        // The optional is filled for this scene alone, and that is how set_percent() knows whether
        // there is anything to update.
        download_.emplace(front_scene_window_.get(), back_scene_window_.get());
        break;
    case UpdateUiSceneIdxPrepare: build_prepare(); break;
    case UpdateUiSceneIdxFailure: build_failure(view.failure); break;
    }
}

void UpdateUiScene::set_percent(uint8_t percent) {
    if (download_) download_->set_percent(percent);
}

void UpdateUiScene::build_prepare() {
    FlexBox* const front_box = add_front_box(front_scene_window_.get());
    // Children are laid out in the order they are created, so the spinner must come before the
    // text.
    anim_player_set_source(anim_player_alloc(front_box),
                           "/ext/apps_assets/shared/animations/spinner_front_8x8.anim");
    add_label(front_box, "Preparing update", kFrontFont);

    FlexBox* const back_box = add_back_box(back_scene_window_.get(), 7);
    anim_player_set_source(anim_player_alloc(back_box),
                           "/ext/apps_assets/shared/animations/spinner_back_16x16.anim");
    add_label(back_box, "Preparing update...", kBackFont);
}

void UpdateUiScene::build_failure(UpdaterStatus status) {
    // Looked up once, so that both displays show the same title. The detail appears on the back
    // display only.
    const UpdateUiFailurePreset preset = failure_preset(status);

    FlexBox* const front_box = add_front_box(front_scene_window_.get());
    add_image(front_box, "/ext/apps_assets/shared/images/error_front_8x8.image");
    add_label(front_box, preset.title, kFrontFont);

    // There is no common spacing here, because the margins of the two labels set the gaps one by
    // one.
    FlexBox* const back_box = add_back_box(back_scene_window_.get(), 0);
    Image* const icon =
        add_image(back_box, "/ext/apps_assets/shared/images/error_back_11x11.image");
    widget_set_padding(icon, 2, 3, 2, 3);
    widget_set_margin(add_label(back_box, preset.title, kBackFont), 0, 0, 6, 0);
    widget_set_margin(add_grey_label(back_box, preset.back_detail_text), 0, 0, 2, 0);
}
