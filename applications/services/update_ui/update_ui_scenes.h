/// The widgets of the three screens. Everything here needs the GUI lock, except the destructor.
#pragma once

#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/progress_bar.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "applications/services/update_ui/update_ui_model.h"

/// The widgets of the download screen that change. They belong to the two windows.
class UpdateUiDownloadScene {
public:
    UpdateUiDownloadScene(Widget* front_window, Widget* back_window);

    void set_percent(uint8_t percent);

private:
    void build_front(Widget* window);
    void build_back(Widget* window);

    Label* front_percent_label_ = nullptr;
    ProgressBar* front_progress_bar_ = nullptr;
    Label* back_percent_label_ = nullptr;
    ProgressBar* back_progress_bar_ = nullptr;
    std::optional<uint8_t> percent_;
};

/// One screen, in opaque windows on the System layer of both displays.
class UpdateUiScene {
public:
    /// `view` must name a scene.
    UpdateUiScene(Gui* gui, const UpdateUiView& view);

    /// Only the download shows it.
    void set_percent(uint8_t percent);

private:
    void build_prepare();
    void build_failure(UpdaterStatus status);

    WidgetPtr<> front_scene_window_;
    WidgetPtr<> back_scene_window_;
    std::optional<UpdateUiDownloadScene> download_;
};
