/*
 * Checks that a shutdown brings written data onto the card although the file is still open, and
 * that a second shutdown returns instead of hanging.
 */
#include "lib/storage/scoped_file.h"
#include "targets/q17/fatfs/fatfs.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"

namespace {

FIRMWARE_TEST(StorageService, ShutdownSyncsOpenFilesAndMayBeRepeated) {
    Storage* const storage = test::start_storage();
    // Never closed, as at a real shutdown: nobody would answer.
    File* const file = storage_file_alloc(storage);
    ASSERT_TRUE(storage_file_open(file, "/ext/a", FSAM_WRITE, FSOM_CREATE_NEW));
    ASSERT_EQ(storage_file_write(file, "abc", 3), 3U);
    storage_common_shutdown(storage);
    storage_common_shutdown(storage);

    // A separate mount reads what is on the card, not what the service holds in memory.
    FATFS after_restart;
    FILINFO entry;
    ASSERT_EQ(f_mount(&after_restart, "1:/", 1), FR_OK);
    ASSERT_EQ(f_stat("1:/a", &entry), FR_OK);
    EXPECT_EQ(entry.fsize, 3U);
    // The date fills the upper 16 bits, the time the lower; zero means midnight.
    EXPECT_EQ(entry.fdate << 16 | entry.ftime, 0x58570000);
}

} // namespace
