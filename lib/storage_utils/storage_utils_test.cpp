#include "lib/storage/dir_walk.h"
#include "lib/storage/scoped_file.h"
#include "lib/storage_utils/temp_file.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "tests/support/storage_faults/storage_faults.h"

namespace {

std::string list(const DirWalkPtr& walk, const char* root) {
    std::string seen;
    std::string path;
    DirWalkResult result = dir_walk_open(walk.get(), root) ? DirWalkOK : DirWalkError;
    while (result == DirWalkOK &&
           (result = dir_walk_read(walk.get(), &path, nullptr)) == DirWalkOK) {
        seen += path.substr(std::string_view{root}.size()) + ' ';
    }
    dir_walk_close(walk.get());
    return result == DirWalkLast ? seen : "error";
}

FIRMWARE_TEST(DirWalk, ReportsEachFolderBeforeItsContentsOrAnError) {
    Storage* const storage = test::start_storage();
    storage_simply_mkpath(storage, "/ext/a/x/void");
    storage_write_file(storage, "/ext/a/x/y", "");
    storage_write_file(storage, "/ext/a/z", "");

    const DirWalkPtr walk{dir_walk_alloc(storage)};
    EXPECT_EQ(list(walk, "/ext/a/x/void"), "");
    for (const auto call : {test::StorageCall::OpenFolder, test::StorageCall::ReadFolder}) {
        std::string seen;
        unsigned good = 0;
        while (test::with_storage_fault(call, good++, [&] { seen = list(walk, "/ext/a"); })) {
            EXPECT_EQ(seen, "error") << good;
        }
        EXPECT_EQ(seen, "/x /x/void /x/y /z ");
    }

    dir_walk_set_filter_cb(walk.get(), [](const char* name, FileInfo*) { return *name != 'x'; });
    EXPECT_EQ(list(walk, "/ext/a"), "/x/void /x/y /z ");
    dir_walk_set_filter_cb(walk.get(), dir_walk_is_dir_callback);
    dir_walk_set_recursive(walk.get(), false);
    EXPECT_EQ(list(walk, "/ext/a"), "/x ");
}

FIRMWARE_TEST(TempFile, StaysUntilItIsRemovedAndNeverWaits) {
    Storage* const storage = test::start_storage();
    TempFilePtr first{temp_file_alloc(storage)};
    const TempFilePtr second{temp_file_alloc(storage)};
    EXPECT_TRUE(temp_file_create(first.get(), "/ext/new/folder/file"));
    EXPECT_TRUE(temp_file_write(first.get(), "abc", 3));
    EXPECT_FALSE(temp_file_create(second.get(), "/ext/new/folder/file"));
    EXPECT_FALSE(temp_file_write(second.get(), "x", 1));
    first.reset();
    EXPECT_EQ(storage_read_file(storage, "/ext/new/folder/file", 9), "abc");

    EXPECT_TRUE(temp_file_create(second.get(), "/ext/file"));
    EXPECT_TRUE(temp_file_remove(second.get()));
    EXPECT_FALSE(storage_common_exists(storage, "/ext/file"));
}

} // namespace
