/// The widgets of the three screens. Everything here needs the GUI lock, except the destructor.
#pragma once

#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/progress_bar.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "applications/services/update_ui/update_ui_model.h"

#include <array>

/// One screen, in opaque windows on the System layer of both displays.
class UpdateUiScene {
public:
    /// `view` must name a scene.
    UpdateUiScene(Gui* gui, const UpdateUiView& view);

    /// Only the download shows it.
    void set_percent(uint8_t percent);

private:
    void build_download_front();
    void build_download_back();
    void build_prepare();
    void build_failure(UpdaterStatus status);

    WidgetPtr<> front_scene_window_;
    WidgetPtr<> back_scene_window_;
    std::array<Label*, GuiDisplayIdMax> percent_labels_{};
    std::array<ProgressBar*, GuiDisplayIdMax> progress_bars_{};
    std::optional<uint8_t> percent_;
};
