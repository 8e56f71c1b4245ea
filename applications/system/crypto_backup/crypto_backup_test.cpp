/*
 * Runs the shell command against a full card, then again with room, to check that a failed backup
 * leaves neither a partial file nor a stuck transfer behind.
 */
#include "applications/system/crypto_backup/crypto_backup_cli.h"

#include "tests/support/card.h"
#include "tests/support/link.h"

namespace {

std::string_view create_backup() {
    // Leaves only this attempt's output in the log, so a check cannot match an earlier one.
    test::clear_log();
    std::string args = "create";
    crypto_backup_client_command(nullptr, &args, nullptr);
    return test::log();
}

FIRMWARE_TEST(CryptoBackup, AFailedAttemptLeavesNothingInTheWayOfTheNext) {
    Storage* const storage = test::start_storage();
    test::start_link();
    storage_backup_set_readonly(storage, false);
    test::fill_card(storage, 0, "/bkp");
    EXPECT_TRUE(test::contains(create_backup(), "Failed to write data to file"));

    // A piece that comes when the transfer is over has nowhere to go.
    std::vector<uint8_t> late_piece(524);
    // The zeros before it make this a read frame at address 0, and byte 8 begins the size field,
    // so it carries 100 bytes. `rx_callback` must drop it, as no transfer is current.
    late_piece[8] = 100;
    test::send_from_coprocessor(6, late_piece);

    storage_common_remove(storage, "/bkp/ballast");
    // Would fail with "File already exists" had the first attempt left its file.
    EXPECT_TRUE(test::contains(create_backup(), "RET: 0"));
}

} // namespace
