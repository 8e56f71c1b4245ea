/// Decides from the updater's state which screen is shown. Pure.
#pragma once

#include "applications/services/updater/updater.h"

#include <optional>

enum UpdateUiSceneIdx : uint8_t {
    UpdateUiSceneIdxDownload,
    UpdateUiSceneIdxPrepare,
    UpdateUiSceneIdxFailure,
};

struct UpdateUiView {
    std::optional<UpdateUiSceneIdx> scene;
    uint32_t visit = 0; ///< Changes whenever a scene is entered or left.
    uint8_t percent = 0;
    UpdaterStatus failure = UpdaterStatusOk;
};

class UpdateUiModel {
public:
    /// Must see every change of the update state.
    void follow(const UpdaterUpdateState& state);
    /// Closes the screen, unless another has taken its place since that visit.
    void dismiss(uint32_t visit);

    const UpdateUiView& view() const { return view_; }

private:
    void open_for(UpdaterUpdateAction action);
    void enter(std::optional<UpdateUiSceneIdx> scene, UpdaterStatus failure = UpdaterStatusOk);

    UpdateUiView view_;
    bool is_updater_session_active_ = false; ///< The session has had its screen.
};
