#include "lib/fetch/fetch_loader.h"

#include "applications/services/network/network_startup.h"
#include "lib/fetch/fetch_cli.h"
#include "lib/network/mongoose_loop.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"

namespace {

using namespace test;

constexpr char kPath[] = "/ext/downloads/file";
constexpr size_t kBodySize = 40'000;

/// What some servers send before the response, asked or not.
constexpr char kInterim[] = "HTTP/1.1 100 Continue\r\n\r\n"
                            "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n";
constexpr char kFinal[] = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n";

void answer(mg_connection* connection, int event, void* data) {
    // The final response to "/apart", a turn after the interim ones.
    if (event == MG_EV_POLL && std::exchange(connection->fn_data, nullptr)) {
        mg_printf(connection, "%sbody", kFinal);
    }
    if (event != MG_EV_HTTP_MSG) return;
    const mg_str uri = static_cast<mg_http_message*>(data)->uri;
    if (mg_strcmp(uri, mg_str("/stall")) == 0) {
        mg_printf(connection, "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\npart");
    } else if (mg_strcmp(uri, mg_str("/together")) == 0) {
        mg_printf(connection, "%s%sbody", kInterim, kFinal);
    } else if (mg_strcmp(uri, mg_str("/apart")) == 0) {
        mg_printf(connection, "%s", kInterim);
        connection->fn_data = connection;
    } else {
        const int status = mg_strcmp(uri, mg_str("/file")) == 0 ? 200 : 404;
        mg_http_reply(connection, status, "", "%s", std::string(kBodySize, 'x').c_str());
    }
}

/// On the device's own loopback interface.
void start_server() {
    network_on_system_start();
    vesk::start_detached("Server", 8192, [] {
        MongooseManager manager;
        mg_http_listen(manager.get(), "http://127.0.0.1:80", answer, nullptr);
        while (true) manager.poll(1000);
    });
    vesk_delay_ms(10);
}

struct Downloader {
    Downloader() {
        start_server();
        fetch_loader_set_state_callback(loader.get(), [this](const char* text) { state = text; });
        fetch_loader_set_done_callback(loader.get(), [this](FetchStatus s) { outcomes.put(s); });
    }

    Downloader& start(const std::string& path) {
        fetch_loader_start(loader.get(), ("http://127.0.0.1" + path).c_str(), kPath);
        return *this;
    }

    bool has_file() { return storage_file_exists(storage, kPath); }

    Storage* storage = start_storage();
    FetchLoaderPtr loader{fetch_loader_alloc()};
    vesk::Queue<FetchStatus> outcomes{1};
    std::string state;
};

FIRMWARE_TEST(Fetch, NoPartOfARequestCanEndALine) {
    start_server();
    const std::string url = "http://127.0.0.1/file";
    const FetchPtr fetch{fetch_alloc()};
    const FetchRequest hostile[] = {
        {.url = url + " HTTP/1.0\r\n\r\n"},      {.url = url + std::string{"\0x", 2}},
        {.url = url, .method = "GET /file"},     {.url = url, .headers = {"A: b\r\n"}},
        {.url = url, .headers = {"A: b\nC: d"}}, {.url = url, .headers = {"", "A: b"}},
    };
    std::vector<std::string> errors;
    fetch_set_error_callback(fetch.get(), [&](const char* text) { errors.emplace_back(text); });
    for (const FetchRequest& request : hostile) {
        EXPECT_EQ(fetch_run(fetch.get(), &request), FetchStatusError);
    }
    EXPECT_EQ(errors, std::vector<std::string>(6, "Invalid characters in the request"));
}

FIRMWARE_TEST(Fetch, AStopAbortsOneRun) {
    start_server();
    const FetchRequest request{.url = "http://127.0.0.1/file"};
    const FetchPtr fetch{fetch_alloc()};
    fetch_stop(fetch.get());
    EXPECT_EQ(fetch_run(fetch.get(), &request), FetchStatusAborted);
    fetch_set_rx_data_callback(fetch.get(), [&](std::string_view) { fetch_stop(fetch.get()); });
    EXPECT_EQ(fetch_run(fetch.get(), &request), FetchStatusAborted);
    fetch_set_rx_data_callback(fetch.get(), nullptr);
    EXPECT_EQ(fetch_run(fetch.get(), &request), FetchStatusOk);
}

FIRMWARE_TEST(Fetch, TakesTheResponseAfterInterimOnes) {
    start_server();
    const FetchPtr fetch{fetch_alloc()};
    std::string head, body;
    fetch_set_header_callback(fetch.get(), [&](std::string_view text) { head += text; });
    fetch_set_rx_data_callback(fetch.get(), [&](std::string_view data) { body += data; });
    for (const char* path : {"/together", "/apart"}) {
        head.clear();
        body.clear();
        const FetchRequest request{.url = std::string{"http://127.0.0.1"} + path};
        EXPECT_EQ(fetch_run(fetch.get(), &request), FetchStatusOk) << path;
        EXPECT_EQ(head, kFinal) << path;
        EXPECT_EQ(body, "body") << path;
    }
}

FIRMWARE_TEST(FetchLoader, LeavesAClosedFileOrNone) {
    Downloader downloader;
    EXPECT_EQ(downloader.start("/missing").outcomes.get(), FetchStatusError);
    EXPECT_EQ(downloader.state, "HTTP status 404");
    EXPECT_FALSE(downloader.has_file());

    downloader.start("/stall");
    vesk_delay_ms(500);
    fetch_loader_stop(downloader.loader.get());
    EXPECT_EQ(downloader.outcomes.get(1100), FetchStatusAborted);
    EXPECT_FALSE(downloader.has_file());

    fetch_loader_stop(downloader.loader.get());
    EXPECT_EQ(downloader.start("/file").outcomes.get(), FetchStatusOk);
    EXPECT_EQ(storage_read_file(downloader.storage, kPath, kBodySize), std::string(kBodySize, 'x'));
}

FIRMWARE_TEST(FetchLoader, AFullCardIsAnErrorHereAndInTheCommand) {
    Downloader downloader;
    fill_card(downloader.storage, 2);
    EXPECT_EQ(downloader.start("/file").outcomes.get(), FetchStatusError);
    EXPECT_TRUE(contains(log(), "Failed to write to output file"));
    EXPECT_FALSE(downloader.has_file());

    clear_log();
    std::string args = vesk::format("-o %s 127.0.0.1/file", kPath);
    fetch_cli_command(nullptr, &args, nullptr);
    EXPECT_TRUE(contains(log(), "Error: Failed to write to output file"));
    EXPECT_FALSE(downloader.has_file());
}

} // namespace
