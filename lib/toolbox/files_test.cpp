#include "lib/bytes/bytes.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/file_digest.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/json_config.h"
#include "lib/toolbox/sha256_calc.h"
#include "lib/toolbox/stream.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "tests/support/host_tools.h"
#include "tests/support/storage_faults/storage_faults.h"

namespace {

using test::StorageCall;
using test::with_storage_fault;

constexpr char kPath[] = "/ext/file";

FIRMWARE_TEST(Digests, AgreeWithTheUsualToolsOrReportTheirError) {
    Storage* const storage = test::start_storage();
    const std::string data = test::run_on_host("seq 14000");
    const auto by = [&](const char* tool) { return test::run_on_host(tool, data); };
    storage_write_file(storage, kPath, data);

    const vesk::Owned<File, storage_file_free> file{storage_file_alloc(storage)};
    std::string digest;
    FS_Error error = FSE_OK;
    EXPECT_FALSE(md5_string_calc_file(file.get(), "/ext/missing", &digest, &error));
    EXPECT_EQ(error, FSE_NOT_EXIST);
    EXPECT_TRUE(md5_string_calc_file(file.get(), kPath, &digest, nullptr));
    EXPECT_EQ(digest + "  input\n", by("md5sum input"));
    EXPECT_TRUE(sha256_string_calc_file(file.get(), kPath, &digest, nullptr));
    EXPECT_EQ(digest + "  input\n", by("sha256sum input"));
    EXPECT_EQ(sha256_string_calc_buffer(data.data(), data.size()), digest);
    with_storage_fault(StorageCall::Read, 1, [&] {
        EXPECT_FALSE(sha256_string_calc_file(file.get(), kPath, &digest, &error));
    });

    const std::string trailer = by("gzip <input | tail -c 8");
    int percent = 0;
    EXPECT_EQ(
        crc32_calc_file(ScopedFile{storage, kPath}.get(), [&](uint8_t now) { percent = now; }),
        ByteReader{byte_view(trailer)}.u32());
    EXPECT_EQ(percent, 99);

    // Beyond 42.9 MB, where a hundred times the count no longer fits 32 bits.
    {
        ScopedFile big{storage, "/ext/big", FSAM_WRITE, FSOM_CREATE_ALWAYS};
        ASSERT_TRUE(storage_file_seek(big.get(), 45'000'000, true) && big.close());
    }
    std::vector<int> seen;
    crc32_calc_file(ScopedFile{storage, "/ext/big"}.get(),
                    [&](uint8_t now) { seen.push_back(now); });
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 99);
}

FIRMWARE_TEST(FileStream, SeeksWithinTheFileAndEditsItsMiddle) {
    Storage* const storage = test::start_storage();
    storage_write_file(storage, kPath, "0123456789");
    const StreamPtr stream{file_stream_alloc(storage)};
    ASSERT_TRUE(file_stream_open(stream.get(), kPath, FSAM_READ_WRITE, FSOM_OPEN_EXISTING));
    const auto seek = [&](int32_t offset, StreamOffset from) {
        const bool is_reached = stream_seek(stream.get(), offset, from);
        return std::pair{is_reached, static_cast<int>(stream_tell(stream.get()))};
    };
    EXPECT_EQ(seek(10, StreamOffsetFromStart), std::pair(true, 10));
    EXPECT_EQ(seek(INT32_MAX, StreamOffsetFromCurrent), std::pair(false, 10));
    EXPECT_EQ(seek(-11, StreamOffsetFromCurrent), std::pair(false, 0));
    EXPECT_EQ(seek(-8, StreamOffsetFromEnd), std::pair(true, 2));

    const auto insert = [](Stream* to) { return stream_write(to, byte_view("ab").data(), 2) == 2; };
    EXPECT_TRUE(stream_delete_and_insert(stream.get(), 5, insert));
    EXPECT_EQ(seek(1, StreamOffsetFromCurrent), std::pair(true, 5));
    EXPECT_TRUE(stream_delete_and_insert(stream.get(), 99, nullptr));
    EXPECT_FALSE(stream_delete_and_insert(stream.get(), 0, [](Stream*) { return false; }));
    EXPECT_FALSE(storage_common_exists(storage, "/ext/.scratch.pad"));

    // The head and the insertion go to the scratch file; the third write is the way back.
    with_storage_fault(StorageCall::Write, 2,
                       [&] { EXPECT_FALSE(stream_delete_and_insert(stream.get(), 0, insert)); });
    EXPECT_EQ(storage_read_file(storage, "/ext/.scratch.pad", 99), "01ab7ab");
}

FIRMWARE_TEST(JsonConfig, RepairsWhatItCannotUseAndReportsAFailedWrite) {
    Storage* const storage = test::start_storage();
    const auto content = [&] {
        return Json::parse(*storage_read_file(storage, kPath, 999)).print();
    };
    const std::tuple<const char*, JsonConfigStatus, int, const char*> examples[] = {
        {R"({"N":2.9,"z":0})", JsonConfigStatusOk, 2, R"({"N":2.9,"z":0})"},
        {R"({"n":"2","z":0})", JsonConfigStatusOk, 5, R"({"z":0,"n":5})"},
        {"", JsonConfigStatusMissing, 5, R"({"n":5})"},
        {R"({"n":1,)", JsonConfigStatusMissing, 5, R"({"n":5})"},
        {"[]", JsonConfigStatusMissing, 5, R"({"n":5})"},
    };
    for (const auto& [before, status, number, after] : examples) {
        storage_write_file(storage, kPath, before);
        JsonConfigPtr config{json_config_alloc()};
        const int fallback = 5;
        int value = 0;
        EXPECT_EQ(json_config_open(config.get(), kPath), status) << before;
        json_config_read_int(config.get(), "n", &value, &fallback);
        config.reset();
        EXPECT_EQ(value, number) << before;
        EXPECT_EQ(content(), after) << before;
    }

    EXPECT_EQ(json_config_write_single_number(kPath, "volume", 0.25f), JsonConfigStatusOk);
    float volume = 0;
    EXPECT_EQ(json_config_read_single_number(kPath, "volume", &volume, nullptr),
              JsonConfigStatusOk);
    EXPECT_EQ(volume, 0.25f);
    for (const auto call :
         {StorageCall::Open, StorageCall::Read, StorageCall::Close, StorageCall::Write}) {
        with_storage_fault(call, 0, [] {
            EXPECT_EQ(json_config_write_single_str(kPath, "s", "x"), JsonConfigStatusError);
        });
    }
}

} // namespace
