#include "lib/storage/dir_walk.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/tar_archive.h"
#include "lib/toolbox/tar_record.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "tests/support/host_tools.h"
#include "tests/support/storage_faults/storage_faults.h"

#include <map>

namespace {

using test::run_on_host;
using test::StorageCall;
using Tree = std::map<std::string, std::string>;

constexpr char kFolder[] = "<folder>";
const std::string kLongestName(100, 'n');

/// Makes the folder "t" with the content of `sample_tree()`.
const std::string kMakeSample = "mkdir -p t/a/b t/void; seq 8000 > t/a/b/big; : > t/empty; "
                                "head -c 512 t/a/b/big > t/record; ";
const std::string kHeatshrink = "{ printf 'HSDS\\011\\014\\005'; " HEATSHRINK_TOOL " -w 12 -l 5; }";

Tree sample_tree() {
    std::string big;
    for (int i = 1; i <= 8000; ++i) big += std::to_string(i) + '\n';
    return {{"a", kFolder}, {"a/b", kFolder},  {"a/b/big", big},
            {"empty", ""},  {"void", kFolder}, {"record", big.substr(0, 512)}};
}

class Card {
public:
    /// Into a fresh "/ext/box/out".
    bool unpack(const std::string& bytes, const TarArchiveNameConverter& converter = nullptr) {
        put(bytes);
        return unpack_stored(converter);
    }

    void put(const std::string& bytes) {
        storage_simply_remove_recursive(storage, "/ext/box");
        EXPECT_EQ(storage_write_file(storage, "/ext/in.tar", bytes), FSE_OK);
    }

    bool unpack_stored(const TarArchiveNameConverter& converter = nullptr) {
        const TarArchivePtr archive = open("/ext/in.tar", TarOpenModeReadAuto);
        return archive && tar_archive_unpack_to(archive.get(), "/ext/box/out", converter);
    }

    bool pack(const char* path, const char* prefix) {
        const TarArchivePtr archive = open(path, TarOpenModeWrite);
        return archive && tar_archive_add_dir(archive.get(), "/ext/box/out", prefix) &&
               tar_archive_finalize(archive.get());
    }

    TarArchivePtr open(const char* path, TarOpenMode mode) {
        TarArchivePtr archive{tar_archive_alloc(storage)};
        return tar_archive_open(archive.get(), path, mode) ? std::move(archive) : nullptr;
    }

    std::string read(const std::string& path) {
        return storage_read_file(storage, path.c_str(), 100000).value_or("<unreadable>");
    }

    Tree tree(const std::string& root = "/ext/box/out") {
        Tree found;
        const DirWalkPtr walk{dir_walk_alloc(storage)};
        std::string path;
        FileInfo info;
        dir_walk_open(walk.get(), root.c_str());
        while (dir_walk_read(walk.get(), &path, &info) == DirWalkOK) {
            found[path.substr(root.size() + 1)] = file_info_is_dir(&info) ? kFolder : read(path);
        }
        return found;
    }

    Storage* const storage = test::start_storage();
};

/// An archive of one entry whose header no archiver would write.
std::string forge(const TarHeader& header) {
    const TarRecord record = *tar_record_encode(header);
    return std::string{record.begin(), record.end()} + std::string(3 * kTarRecordSize, '\0');
}

FIRMWARE_TEST(Tar, UnpacksWhatOtherToolsPack) {
    Card card;
    for (const std::string& pack : std::initializer_list<std::string>{
             "tar c -C t .", "tar c -C t --format=posix .", "tar c -C t --format=v7 .",
             "tar cz -C t .", "tar c -C t . | " + kHeatshrink,
             "ln -s /etc t/link; tar cP --transform 's|^t|/|' t"}) {
        EXPECT_TRUE(card.unpack(run_on_host(kMakeSample + pack))) << pack;
        EXPECT_TRUE(card.tree() == sample_tree()) << pack;
    }

    const std::string& name = kLongestName;
    EXPECT_TRUE(card.unpack(run_on_host("mkdir d; echo 1 >" + name + "; echo 2 >d/" + name +
                                        "; tar c --format=ustar n* d")));
    EXPECT_EQ(card.tree(), (Tree{{name, "1\n"}, {"d", kFolder}, {"d/" + name, "2\n"}}));
}

FIRMWARE_TEST(Tar, PacksWhatGnuTarUnpacksAndLeavesItselfOut) {
    Card card;
    ASSERT_TRUE(card.unpack(run_on_host(kMakeSample + "tar c -C t .")));
    ASSERT_TRUE(card.pack("/ext/box/OUT/a/self.tar", "copy"));
    run_on_host(kMakeSample + "tar xf input; diff -r t copy >&2",
                card.read("/ext/box/out/a/self.tar"));

    const TarArchivePtr archive = card.open("/ext/other.tar", TarOpenModeWrite);
    EXPECT_TRUE(tar_archive_dir_add_element(archive.get(), kLongestName.c_str()));
    EXPECT_FALSE(tar_archive_dir_add_element(archive.get(), (kLongestName + "n").c_str()));
    EXPECT_FALSE(tar_archive_add_file(archive.get(), "/ext/box/out/record", "record", 513));
    EXPECT_FALSE(tar_archive_finalize(archive.get()));
}

FIRMWARE_TEST(Tar, FiltersAndRenamesEntries) {
    Card card;
    card.put(run_on_host(kMakeSample + "tar cz -C t a void record"));
    const TarArchivePtr archive = card.open("/ext/in.tar", TarOpenModeReadGzip);
    tar_archive_set_file_callback(archive.get(), [](std::string_view name, bool is_directory) {
        return !is_directory && name != "a/b/big";
    });
    for (const char* prefix : {"first-", "again-"}) {
        EXPECT_TRUE(tar_archive_unpack_to(archive.get(), "/ext/box/out",
                                          [&](std::string* name) { name->insert(0, prefix); }));
    }
    const std::string record = sample_tree()["record"];
    EXPECT_EQ(card.tree(), (Tree{{"first-record", record}, {"again-record", record}}));
}

FIRMWARE_TEST(Tar, RefusesDamagedArchives) {
    Card card;
    const std::string plain = run_on_host(kMakeSample + "tar c -b1 -C t .");
    const std::string gzip = run_on_host("gzip <input", plain);
    const std::string heatshrink = run_on_host(kHeatshrink + " <input", plain);
    const auto with = [](std::string bytes, size_t index, char value) {
        bytes[index] = value;
        return bytes;
    };
    const std::string wrapping = forge({"link", TarEntryType{'2'}, 0u - kTarRecordSize});

    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"cut header", plain.substr(0, 600)},
        {"cut data", plain.substr(0, 20000)},
        {"no end", plain.substr(0, plain.size() - 1024)},
        {"bad checksum", with(plain, 512, 'X')},
        {"wrapping size", wrapping},
        {"wrapping size in gzip", run_on_host("gzip <input", wrapping)},
        {"cut gzip", gzip.substr(0, gzip.size() / 2)},
        {"cut gzip trailer", gzip.substr(0, gzip.size() - 1)},
        {"bad gzip checksum", with(gzip, gzip.size() - 8, ~gzip[gzip.size() - 8])},
        {"cut header in gzip", run_on_host("head -c 612 input | gzip", plain)},
        {"cut heatshrink", heatshrink.substr(0, heatshrink.size() / 2)},
        {"cut heatshrink header", heatshrink.substr(0, 6)},
        {"huge window", with(heatshrink, 5, 30)},
        {"lookahead beyond the window", with(heatshrink, 6, 12)},
    };
    for (const auto& [what, bytes] : damaged) EXPECT_FALSE(card.unpack(bytes)) << what;
}

FIRMWARE_TEST(Tar, NeverWritesOutsideItsFolder) {
    Card card;
    for (const char* name : {"../x", "a/../../x", "..\\x", " ../x", "/../x", ".."}) {
        for (const TarEntryType type : {TarEntryTypeFile, TarEntryTypeFolder}) {
            EXPECT_FALSE(card.unpack(forge({name, type}))) << name;
            EXPECT_EQ(card.tree("/ext/box"), Tree{}) << name;
        }
    }
    EXPECT_FALSE(card.unpack(forge({"x"}), [](std::string* name) { *name = "../x"; }));
    EXPECT_TRUE(card.unpack(forge({"..x/y..z"})));

    card.put(forge({"in.tar"}));
    EXPECT_FALSE(tar_archive_unpack_to(card.open("/ext/in.tar", TarOpenModeRead).get(), "/ext"));
}

FIRMWARE_TEST(Tar, ReportsEveryStorageFailure) {
    Card card;
    const auto expect_failures = [](StorageCall call, const std::function<bool()>& action) {
        bool is_ok = false;
        unsigned good = 0;
        for (; test::with_storage_fault(call, good, [&] { is_ok = action(); }); ++good) {
            EXPECT_FALSE(is_ok) << "call " << good << " of kind " << static_cast<int>(call);
        }
        EXPECT_TRUE(is_ok && good > 0);
    };
    card.put(run_on_host(kMakeSample + "tar c -C t . | " + kHeatshrink));
    for (const StorageCall call : {StorageCall::Read, StorageCall::Write, StorageCall::Close}) {
        expect_failures(call, [&] { return card.unpack_stored(); });
    }
    for (const StorageCall call : {StorageCall::Write, StorageCall::Close, StorageCall::OpenFolder,
                                   StorageCall::ReadFolder}) {
        expect_failures(call, [&] { return card.pack("/ext/other.tar", ""); });
    }
}

} // namespace
