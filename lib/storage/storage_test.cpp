#include "lib/storage/storage.h"

#include <set>

#include "lib/storage/scoped_file.h"
#include "sim/chips/card.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "vesk_hal/sdmmc.h"

namespace {

Storage* storage;

void put(const std::string& path, std::string_view content) {
    ASSERT_TRUE(storage_simply_mkpath(storage, path.substr(0, path.rfind('/')).c_str())) << path;
    ASSERT_EQ(storage_write_file(storage, path.c_str(), content), FSE_OK) << path;
}

std::string get(const char* path) {
    return storage_read_file(storage, path, 200'000).value_or("unreadable");
}

using Names = std::set<std::string>;

Names list(const char* path) {
    Names names;
    ScopedDir dir{storage, path};
    while (const auto entry = dir.next()) names.insert(entry->name);
    return names;
}

/// No two sectors of it are alike.
std::string pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i + i / 509);
    return text;
}

FS_Error open_error(const char* path, FS_AccessMode access, FS_OpenMode mode = FSOM_OPEN_EXISTING) {
    return ScopedFile{storage, path, access, mode | FSOM_NONBLOCKING}.error();
}

FIRMWARE_TEST(Storage, MovesMoreThanOneRequestHoldsAndStopsAtTheEnd) {
    storage = test::start_storage();
    const std::string content = pattern(70000);
    put("/ext/a", content);

    ScopedFile file{storage, "/ext/a", FSAM_READ_WRITE};
    std::string buffer(100001, '\0');
    ASSERT_EQ(file.read(&buffer[1], 100000), 70000U);
    EXPECT_TRUE(buffer.substr(1, 70000) == content);
    EXPECT_TRUE(file.eof());

    EXPECT_TRUE(file.seek(3) && storage_file_seek(file.get(), 4, false));
    EXPECT_EQ(file.tell(), 7U);
    EXPECT_TRUE(file.truncate() && file.close());
    EXPECT_EQ(get("/ext/a"), content.substr(0, 7));
}

FIRMWARE_TEST(Storage, AnOpenFileIsGuardedUnderEverySpelling) {
    storage = test::start_storage();
    put("/ext/d/\u00e4b", "abc");
    const ScopedFile reader{storage, "/ext/d/\u00e4b"};
    const ScopedDir folder{storage, "/ext/d"};
    for (const char* path : {"/ext/d/\u00e4b", "/ext/D/\u00c4B", "/ext//d//\u00e4b/",
                             "/ext/d\\\u00e4b", "/ext/d. /\u00e4b .", "/ext/d/\u00e4b\n/c"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(open_error(path, FSAM_READ), FSE_OK);
        EXPECT_EQ(open_error(path, FSAM_WRITE), FSE_ALREADY_OPEN);
        EXPECT_EQ(storage_common_remove(storage, path), FSE_ALREADY_OPEN);
        EXPECT_EQ(storage_common_copy(storage, "/ext/d/\u00e4b", path), FSE_EXIST);
        EXPECT_EQ(storage_common_rename(storage, "/ext/d/\u00e4b", path), FSE_OK);
        EXPECT_EQ(get("/ext/d/\u00e4b"), "abc");
    }
    EXPECT_EQ(open_error("/ext/d/\u00f6b", FSAM_WRITE, FSOM_CREATE_NEW), FSE_OK);
}

FIRMWARE_TEST(Storage, AnOpenWaitsUntilTheWriterHasClosed) {
    storage = test::start_storage();
    ScopedFile writer{storage, "/ext/a", FSAM_WRITE, FSOM_CREATE_NEW};
    std::string seen = "nothing";
    vesk::Thread reader{"Reader", 2048, [&] { seen = get("/ext/a"); }};
    reader.start();
    vesk_delay_ms(50);
    put("/ext/another", "wakes the reader too early");
    writer.write("complete");
    EXPECT_EQ(ScopedFile(storage, "/ext/a").error(), FSE_ALREADY_OPEN) << "never for itself";
    EXPECT_EQ(seen, "nothing");
    writer.close();
    reader.join();
    EXPECT_EQ(seen, "complete");
}

FIRMWARE_TEST(Storage, AFailedOpenHoldsItsPathUntilTheHandleIsClosedOrReused) {
    storage = test::start_storage();
    const vesk::Owned<File, storage_file_free> file{storage_file_alloc(storage)};
    EXPECT_FALSE(storage_file_close(file.get()));
    EXPECT_EQ(storage_file_get_error(file.get()), FSE_INVALID_PARAMETER);

    EXPECT_FALSE(storage_file_open(file.get(), "/ext/a", FSAM_READ, FSOM_OPEN_EXISTING));
    EXPECT_EQ(storage_file_get_error(file.get()), FSE_NOT_EXIST);
    EXPECT_EQ(open_error("/ext/a", FSAM_WRITE, FSOM_CREATE_NEW), FSE_ALREADY_OPEN);

    EXPECT_TRUE(storage_dir_open(file.get(), "/ext"));
    EXPECT_EQ(open_error("/ext/a", FSAM_WRITE, FSOM_CREATE_NEW), FSE_OK);
    EXPECT_EQ(storage_file_write(file.get(), "x", 1), 0U);
    EXPECT_EQ(storage_file_get_error(file.get()), FSE_INVALID_PARAMETER);
}

FIRMWARE_TEST(Storage, AliasesFollowTheCallersAppId) {
    storage = test::start_storage();
    vesk::Thread app{"App", 2048, [] {
                         EXPECT_FALSE(storage_dir_exists(storage, "/data"));
                         EXPECT_EQ(storage_write_file(storage, "/data/x", "mine"), FSE_OK);
                         for (auto [path, resolved] : {std::pair<std::string, std::string>{
                                                           "/assets/i", "/ext/apps_assets/a/i"},
                                                       {"/database/x", "/ext/apps_data/abase/x"},
                                                       {"/ext/data", "/ext/data"}}) {
                             storage_common_resolve_path_and_ensure_app_directory(storage, &path);
                             EXPECT_EQ(path, resolved);
                         }
                     }};
    vesk_thread_set_appid(app.handle(), "a");
    app.start();
    app.join();
    EXPECT_EQ(get("/ext/apps_data/a/x"), "mine");
}

FIRMWARE_TEST(Storage, OnlyNamesThatCanBeListedOnAVolumeAreValid) {
    storage = test::start_storage();
    const std::string longest(255, 'n');
    put("/ext/d/" + longest, "");
    EXPECT_EQ(list("/ext/d"), Names{longest});

    const std::string too_many_bytes = "/ext/d/" + std::string(254, 'n') + "\u00e4";
    for (const char* path :
         {"/extra/x", "/EXT/x", "x", "", "/", "/ext/../x", "/ext/a:b", too_many_bytes.c_str()}) {
        EXPECT_EQ(storage_common_mkdir(storage, path), FSE_INVALID_NAME) << path;
    }
}

FIRMWARE_TEST(Storage, TheBackupVolumeChangesOnlyWhileUnlocked) {
    storage = test::start_storage();
    storage_backup_set_readonly(storage, false);
    put("/bkp/d/f", "kept");
    ScopedFile opened_earlier{storage, "/bkp/g", FSAM_WRITE, FSOM_CREATE_NEW};
    storage_backup_set_readonly(storage, true);

    EXPECT_FALSE(opened_earlier.write("x"));
    EXPECT_EQ(open_error("/bkp/d/f", FSAM_WRITE), FSE_DENIED);
    for (const auto mode :
         {FSOM_OPEN_ALWAYS, FSOM_OPEN_APPEND, FSOM_CREATE_NEW, FSOM_CREATE_ALWAYS}) {
        EXPECT_EQ(open_error("/bkp/d/f", FSAM_READ, mode), FSE_DENIED);
    }
    EXPECT_EQ(storage_common_mkdir(storage, "/bkp/e"), FSE_DENIED);
    EXPECT_FALSE(storage_simply_remove_recursive(storage, "/bkp/d"));
    EXPECT_EQ(storage_sd_format(storage, "/bkp"), FSE_DENIED);
    EXPECT_EQ(storage_sd_make_filesystem(storage, "/"), FSE_DENIED);
    EXPECT_EQ(storage_sd_make_filesystem(storage, "/ext"), FSE_INVALID_NAME);
    EXPECT_EQ(get("/bkp/d/f"), "kept");
}

FIRMWARE_TEST(Storage, TreesAreCopiedMovedAndRemoved) {
    storage = test::start_storage();
    put("/ext/t/a/b/c/deep", pattern(40000));
    put("/ext/t/a/z", "z");
    put("/ext/t/old", "old");
    EXPECT_EQ(storage_common_copy(storage, "/ext/t/a", "/ext/t/ab"), FSE_OK);
    EXPECT_EQ(storage_common_rename(storage, "/ext/t/ab/", "/ext/t/moved"), FSE_OK);
    EXPECT_EQ(storage_common_rename(storage, "/ext/t/a/z", "/ext/t/old"), FSE_OK);
    EXPECT_EQ(list("/ext/t"), (Names{"a", "moved", "old"}));
    EXPECT_EQ(list("/ext/t/a"), Names{"b"});
    EXPECT_TRUE(get("/ext/t/moved/b/c/deep") == pattern(40000));
    EXPECT_EQ(get("/ext/t/moved/z") + get("/ext/t/old"), "zz");

    EXPECT_EQ(storage_common_remove(storage, "/ext/t"), FSE_DENIED);
    EXPECT_TRUE(storage_simply_remove_recursive(storage, "/ext/t"));
    EXPECT_FALSE(storage_common_exists(storage, "/ext/t"));
    EXPECT_FALSE(storage_simply_remove_recursive(storage, "/ext"));
    EXPECT_EQ(list("/ext"), Names{});
}

FIRMWARE_TEST(Storage, ATreeWithAnythingOpenInItIsRefusedWhole) {
    storage = test::start_storage();
    for (const char* path : {"/ext/t/a", "/ext/t/b", "/ext/t/deep/er/f", "/ext/t/z"})
        put(path, "x");
    const auto is_refused_whole = [](const char* held) {
        EXPECT_EQ(storage_common_remove_recursive(storage, "/ext/t"), FSE_ALREADY_OPEN) << held;
        EXPECT_EQ(storage_common_remove(storage, "/ext/t"), FSE_ALREADY_OPEN) << held;
        EXPECT_EQ(list("/ext/t"), (Names{"a", "b", "deep", "z"})) << held;
        EXPECT_EQ(get("/ext/t/deep/er/f"), "x") << held;
    };
    for (const auto& [held, access] :
         {std::pair{"/ext/t/deep/er/f", FSAM_READ}, {"/ext/t/b", FSAM_WRITE}}) {
        const ScopedFile file{storage, held, access};
        is_refused_whole(held);
    }
    {
        const ScopedDir dir{storage, "/ext/t/deep"};
        is_refused_whole("/ext/t/deep");
    }

    // A neighbour whose name begins alike is no part of the tree.
    put("/ext/tt", "x");
    const ScopedFile neighbour{storage, "/ext/tt", FSAM_WRITE};
    EXPECT_EQ(storage_common_remove_recursive(storage, "/ext/t"), FSE_OK);
    EXPECT_FALSE(storage_common_exists(storage, "/ext/t"));
}

FIRMWARE_TEST(Storage, RefusedCopiesAndMovesChangeNothing) {
    storage = test::start_storage();
    put("/ext/t/d/f", "f");
    put("/ext/t/g", "g");
    const struct {
        const char* from;
        const char* to;
        FS_Error copy;
        FS_Error rename;
    } cases[] = {
        {"/ext/t/none", "/ext/t/g", FSE_NOT_EXIST, FSE_INVALID_NAME},
        {"/ext/t/d", "/ext/t/D/", FSE_EXIST, FSE_INVALID_NAME},
        {"/ext/t/d", "/ext/t//D/inner", FSE_INVALID_NAME, FSE_INVALID_NAME},
        {"/ext/t/d", "/ext/t/g", FSE_EXIST, FSE_INVALID_NAME},
        {"/ext/t/g", "/ext/t/d", FSE_EXIST, FSE_EXIST},
        {"/ext/t/g", "/ext/t/none/g", FSE_NOT_EXIST, FSE_NOT_EXIST},
        {"/ext/t/g", "/bkp/g", FSE_DENIED, FSE_DENIED},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string{each.from} + " to " + each.to);
        EXPECT_EQ(storage_common_copy(storage, each.from, each.to), each.copy);
        EXPECT_EQ(storage_common_rename(storage, each.from, each.to), each.rename);
    }
    ScopedFile target_in_use{storage, "/ext/t/g"};
    EXPECT_EQ(storage_common_rename(storage, "/ext/t/d/f", "/ext/t/g"), FSE_ALREADY_OPEN);

    EXPECT_EQ(list("/ext/t"), (Names{"d", "g"}));
    EXPECT_EQ(list("/ext/t/d"), Names{"f"});
    EXPECT_EQ(get("/ext/t/d/f") + get("/ext/t/g"), "fg");
}

FIRMWARE_TEST(Storage, AFullVolumeLosesNothingAndReportsNoSuccess) {
    storage = test::start_storage();
    const std::string content = pattern(100000);
    put("/ext/t/d/source", content);
    put("/ext/t/target", "old");
    test::fill_card(storage, 2);

    EXPECT_EQ(storage_common_copy(storage, "/ext/t/d/source", "/ext/t/new"), FSE_DENIED);
    EXPECT_EQ(storage_common_rename(storage, "/ext/t/d/source", "/ext/t/target"), FSE_DENIED);
    EXPECT_EQ(storage_common_rename(storage, "/ext/t/d", "/ext/t/new"), FSE_DENIED);
    EXPECT_EQ(list("/ext/t"), (Names{"d", "target"}));
    EXPECT_TRUE(get("/ext/t/d/source") == content);
    EXPECT_EQ(get("/ext/t/target"), "old");
    EXPECT_FALSE(storage_simply_write_entire_file(storage, "/ext/w", content.data(), 100000));
}

FIRMWARE_TEST(Storage, AMoveKeepsItsDataWhicheverTransferFails) {
    storage = test::start_storage();
    auto& card = sim::get<sim::Card>();
    const std::string content = pattern(20000);
    const char* const source = "/ext/t/source";
    const char* const target = "/ext/t/target";
    for (unsigned good_transfers = 0;; ++good_transfers) {
        SCOPED_TRACE(good_transfers);
        ASSERT_TRUE(storage_simply_remove_recursive(storage, "/ext/t"));
        put(source, content);
        put(target, "old");

        card.set_fault(sim::Card::Fault::Crc, good_transfers);
        const FS_Error error = storage_common_rename(storage, source, target);
        card.set_fault(sim::Card::Fault::None);
        if (vesk_hal_sd_alive()) {
            EXPECT_EQ(error, FSE_OK);
            break;
        }
        EXPECT_NE(error, FSE_OK);
        EXPECT_EQ(storage_common_stat(storage, source, nullptr), FSE_NOT_READY);

        ASSERT_EQ(vesk_hal_sdmmc_init_card(), VeskHalSdErrorNone);
        ASSERT_EQ(storage_sd_mount(storage, "/ext"), FSE_OK);
        EXPECT_TRUE(get(source) == content || get(target) == content);
    }
}

FIRMWARE_TEST(Storage, WholeFileHelpersKeepToTheirLimits) {
    storage = test::start_storage();
    put("/ext/log.txt", "abcdef");
    char buffer[] = "######";
    EXPECT_EQ(storage_simply_read_entire_file(storage, "/ext/log.txt", buffer, 0), 0U);
    EXPECT_EQ(storage_simply_read_entire_file(storage, "/ext/log.txt", buffer, 4), 3U);
    EXPECT_EQ(std::string(buffer, 6), std::string("abc\0##", 6));
    EXPECT_EQ(storage_simply_read_entire_file_to_string(storage, "/ext/log.txt", 4), "abcd");
    EXPECT_FALSE(storage_simply_read_entire_file_to_string(storage, "/ext/none", 4));
    EXPECT_FALSE(storage_read_file(storage, "/ext/log.txt", 5));

    EXPECT_FALSE(storage_simply_write_entire_file(storage, "/ext/log1.txt", "", 0));
    std::string name;
    storage_get_next_filename(storage, "/ext", "log", ".txt", &name, 8);
    EXPECT_EQ(name, "log2");
    storage_get_next_filename(storage, "/ext", "log", ".txt", &name, 3);
    EXPECT_EQ(name, "log");
}

FIRMWARE_TEST(Storage, TheTimestampMovesWithChangesOnly) {
    storage = test::start_storage();
    put("/ext/a", "a");
    const auto timestamp = [] {
        uint32_t seconds = 0;
        EXPECT_EQ(storage_common_timestamp(storage, "/ext", &seconds), FSE_OK);
        return seconds;
    };
    const uint32_t written = timestamp();
    vesk_delay_ms(3000);
    get("/ext/a");
    EXPECT_EQ(timestamp(), written);
    storage_common_remove(storage, "/ext/a");
    EXPECT_GE(timestamp(), written + 3);
}

FIRMWARE_TEST(Storage, FormattingVoidsOpenHandlesAndSparesTheOtherVolume) {
    storage = test::start_storage();
    const Names backup = list("/bkp");
    ScopedFile stale{storage, "/ext/a", FSAM_WRITE, FSOM_CREATE_NEW};
    ASSERT_EQ(storage_sd_unmount(storage, "/ext"), FSE_OK);
    EXPECT_EQ(storage_sd_status(storage, "/ext"), FSE_NOT_READY);
    ASSERT_EQ(storage_sd_format(storage, "/ext"), FSE_OK);

    EXPECT_FALSE(stale.write("x"));
    EXPECT_EQ(list("/ext"), Names{});
    EXPECT_EQ(list("/bkp"), backup);
}

} // namespace
