/*
 * Plays whole update sessions into UpdateUiModel and checks which scene it shows after each event.
 * The fixture keeps one state throughout, and each helper changes only some of its fields, so the
 * action and status of the last step are still there when a session stops.
 */
#include "applications/services/update_ui/update_ui_model.h"

#include <gtest/gtest.h>

namespace {

/// Publishes as the updater does.
struct UpdateScreens : testing::Test {
    std::string announce(UpdaterUpdateEvent event) {
        state.event = event;
        model.follow(state);
        // Indexed by UpdateUiSceneIdx, so the order must follow that enum.
        const char* const names[] = {"download", "prepare", "failure"};
        return model.view().scene ? names[*model.view().scene] : "none";
    }
    std::string begin(UpdaterUpdateAction action) {
        state.action = action;
        state.status = UpdaterStatusBusy;
        return announce(UpdaterUpdateEventActionBegin);
    }
    std::string end(UpdaterStatus status) {
        state.status = status;
        return announce(UpdaterUpdateEventActionDone);
    }
    std::string stop() { return announce(UpdaterUpdateEventSessionStop); }

    UpdaterUpdateState state;
    UpdateUiModel model;
};

TEST_F(UpdateScreens, FollowTheStepsAndCloseWithTheSession) {
    EXPECT_EQ(begin(UpdaterUpdateActionDownload), "download");
    // An unknown total stays at 0, a quarter of 200,000,000 gives 25 without overflow, and 11 of
    // 10 is held at 100.
    for (const auto& [received, total, percent] :
         {std::tuple{5U, 0U, 0}, {50'000'000U, 200'000'000U, 25}, {11U, 10U, 100}}) {
        state.as_download = {.total_size = total, .received_size = received};
        announce(UpdaterUpdateEventActionProgress);
        EXPECT_EQ(model.view().percent, percent);
    }
    EXPECT_EQ(end(UpdaterStatusOk), "download");
    EXPECT_EQ(begin(UpdaterUpdateActionShaVerification), "prepare");
    EXPECT_EQ(end(UpdaterStatusOk), "prepare");
    EXPECT_EQ(stop(), "none");

    // This step opens no screen, so its failure has none to replace.
    EXPECT_EQ(begin(UpdaterUpdateActionInstallationPrepare), "none");
    EXPECT_EQ(end(UpdaterStatusInstallationPrepareManifestInvalid), "none");
}

TEST_F(UpdateScreens, AFailureOutlastsItsSessionButNotTheNextOne) {
    begin(UpdaterUpdateActionUnpack);
    EXPECT_EQ(end(UpdaterStatusUnpackArchiveOpenFailure), "failure");
    EXPECT_EQ(stop(), "failure");
    const uint32_t failure_visit = model.view().visit;

    EXPECT_EQ(announce(UpdaterUpdateEventSessionStart), "failure");
    EXPECT_EQ(begin(UpdaterUpdateActionDownload), "download");
    // The download has a newer visit number, so this late dismissal must leave it open.
    model.dismiss(failure_visit);
    EXPECT_EQ(announce(UpdaterUpdateEventDetailChange), "download");
    EXPECT_EQ(end(UpdaterStatusDownloadAbort), "none");
}

} // namespace
