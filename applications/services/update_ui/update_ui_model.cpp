/*
 * Reduces the stream of update states to the one view that should be on screen. follow() may open
 * a screen when a step begins, then moves an open one on, closes it or turns it into a failure.
 * Each change of scene goes through enter(), which gives it a new visit number, and dismiss()
 * compares that number.
 */
#include "applications/services/update_ui/update_ui_model.h"

#include <algorithm>

namespace {

uint8_t percent_of(uint32_t part, uint32_t total) {
    // The product is 64 bits wide, as 50,000,000 * 100 does not fit in 32. A total of 0 gives 0.
    return total ? static_cast<uint8_t>(uint64_t{std::min(part, total)} * 100 / total) : 0;
}

} // namespace

void UpdateUiModel::follow(const UpdaterUpdateState& state) {
    if (state.event == UpdaterUpdateEventSessionStop) is_updater_session_active_ = false;
    if (state.event == UpdaterUpdateEventActionBegin && !is_updater_session_active_) {
        open_for(state.action);
    }
    // A failure stays until it is dismissed.
    if (!view_.scene || view_.scene == UpdateUiSceneIdxFailure) return;

    if (state.event == UpdaterUpdateEventSessionStop ||
        state.status == UpdaterStatusDownloadAbort) {
        enter({});
    } else if (state.status != UpdaterStatusOk && state.status != UpdaterStatusBusy) {
        enter(UpdateUiSceneIdxFailure, state.status);
    } else if (state.event == UpdaterUpdateEventActionProgress) {
        view_.percent = percent_of(state.as_download.received_size, state.as_download.total_size);
    } else if (view_.scene == UpdateUiSceneIdxDownload &&
               state.action != UpdaterUpdateActionDownload) {
        enter(UpdateUiSceneIdxPrepare);
    }
}

void UpdateUiModel::dismiss(uint32_t visit) {
    if (visit == view_.visit) enter({});
}

void UpdateUiModel::open_for(UpdaterUpdateAction action) {
    switch (action) {
    case UpdaterUpdateActionDownload: enter(UpdateUiSceneIdxDownload); break;
    case UpdaterUpdateActionShaVerification:
    case UpdaterUpdateActionUnpack: enter(UpdateUiSceneIdxPrepare); break;
    // An update that is on the card already is over too soon for a screen.
    default: return;
    }
    // Set only once a screen has opened, so later steps do not reopen one that was dismissed.
    is_updater_session_active_ = true;
}

void UpdateUiModel::enter(std::optional<UpdateUiSceneIdx> scene, UpdaterStatus failure) {
    view_ = {.scene = scene, .visit = view_.visit + 1, .failure = failure};
}
