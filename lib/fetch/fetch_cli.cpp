#include "lib/fetch/fetch_cli.h"

#include "lib/fetch/fetch.h"
#include "lib/storage_utils/temp_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr char TAG[] = "FetchCli";

constexpr char kUsage[] =
    "Usage:\r\n"
    "\tfetch [options] <url>\r\n"
    "Options:\r\n"
    "\t-o Output file path\r\n"
    "\t-d HTTP POST/PUT data\r\n"
    "\t-H Custom header(s)\r\n"
    "\t-X Request method\r\n"
    "\t-k (TLS) Ignore server certificate\r\n"
    "\t-a (TLS) Client auth type: \"none\" (default), \"device\" or \"cert\"\r\n"
    "\t-C (TLS) Custom client certificate file path\r\n"
    "\t-K (TLS) Custom client private key file path\r\n"
    "\t-v Enable full output\r\n";

struct FetchCliParams {
    // Ctrl+C does not reach the command, so a server that drips must not hold the shell.
    FetchRequest request{.least_rate = kFetchLeastRate};
    std::optional<std::string> output_path;
    bool is_full_output = false;
};

TlsClientCertType parse_cert_type(std::string_view name) {
    if (name == "none") return TlsClientCertTypeNone;
    if (name == "device") return TlsClientCertTypeDevice;
    return name == "cert" ? TlsClientCertTypeCustom : TlsClientCertTypeInvalid;
}

std::string with_scheme(const std::string& url) {
    if (url.starts_with("http://") || url.starts_with("https://")) return url;
    VESK_LOG_D(TAG, "No protocol prefix given, assuming http");
    return "http://" + url;
}

void take_option(FetchCliParams& params, char option, const char* value) {
    FetchRequest& request = params.request;
    TlsClientCertInfo& certificate = request.tls_config.client_cert_info;
    switch (option) {
    case 'o': params.output_path = value; break;
    case 'd': request.body = value; break;
    case 'H':
        if (request.headers.size() < kFetchMaxHeaders) request.headers.emplace_back(value);
        break;
    case 'X': request.method = value; break;
    case 'k': request.tls_config.is_server_cert_ignored = true; break;
    case 'a': certificate.type = parse_cert_type(value); break;
    case 'C': certificate.paths.certificate = value; break;
    case 'K': certificate.paths.private_key = value; break;
    case 'v': params.is_full_output = true; break;
    default: request.url = with_scheme(value);
    }
}

/// What is wrong with the request, or null.
const char* find_complaint(const FetchRequest& request) {
    if (request.url.empty()) return "No URL specified";
    switch (tls_config_validate(request.tls_config)) {
    case TlsConfigValidationStatusOk: break;
    case TlsConfigValidationStatusInvalidType: return "Invalid client auth type";
    case TlsConfigValidationStatusClientCertNotSpecified: return "No certificate file specified";
    case TlsConfigValidationStatusPrivateKeyNotSpecified: return "No private key file specified";
    default: return "Unknown TLS error";
    }
    const auto& [type, paths] = request.tls_config.client_cert_info;
    if (type != TlsClientCertTypeCustom) return nullptr;

    const vesk::Record<Storage> storage{"storage"};
    const auto exists = [&](const std::string& path) {
        FileInfo info;
        return storage_common_stat(storage.get(), path.c_str(), &info) == FSE_OK;
    };
    if (!exists(paths.certificate)) return "Certificate file does not exist";
    return exists(paths.private_key) ? nullptr : "Private key file does not exist";
}

void print_error(const char* text) {
    printf("Error: %s\r\n", text);
}

/// Keeps whatever a server sends from acting on the terminal.
void print_data(std::string_view data) {
    for (const unsigned char byte : data) {
        if (byte == '\n') {
            printf("\n\r");
        } else if ((byte >= ' ' && byte <= '~') || (byte >= '\t' && byte <= '\r')) {
            putchar(byte);
        } else {
            printf("\\x%02x", byte);
        }
    }
    vesk_thread_stdout_flush();
}

std::string progress_line(const FetchProgress& progress) {
    constexpr size_t kBarWidth = 20;
    const double speed = progress.speed_bytes_per_sec / 1024.0;
    if (!progress.has_total_download_size) {
        return vesk::format("\rDownloaded: %8.2fKiB/s, %zuKiB/?KiB", speed,
                            progress.received_download_size / 1024);
    }
    if (progress.total_download_size == 0) return {};

    const size_t unit_size = progress.total_download_size <= 2048 ? 1 : 1024;
    const char* const unit = unit_size == 1 ? "B" : "KiB";
    const size_t received = progress.received_download_size / unit_size;
    const size_t total = progress.total_download_size / unit_size;
    const size_t done = std::min(received, total);
    std::string bar(done * kBarWidth / total, '=');
    bar.resize(kBarWidth, ' ');
    return vesk::format("\rDownloaded: %3zu%% [%s] %8.2f KiB/s, %zu %s/%zu %s", done * 100 / total,
                        bar.c_str(), speed, received, unit, total, unit);
}

void download(Fetch* fetch, const FetchRequest& request, const std::string& path) {
    const vesk::Record<Storage> storage{"storage"};
    const TempFilePtr file{temp_file_alloc(storage.get())};
    if (!temp_file_create(file.get(), path.c_str())) {
        return print_error("Failed to open output file for writing");
    }

    int line_length = 0;
    fetch_set_progress_callback(fetch, [&](const FetchProgress& progress) {
        const std::string line = progress_line(progress);
        printf("%-*s", std::exchange(line_length, static_cast<int>(line.size())), line.c_str());
        vesk_thread_stdout_flush();
    });
    const auto print_error_below = [&](const char* text) {
        if (std::exchange(line_length, 0) > 0) printf("\r\n");
        print_error(text);
    };
    fetch_set_error_callback(fetch, print_error_below);
    fetch_set_rx_data_callback(fetch, [&](std::string_view data) {
        if (!temp_file_write(file.get(), data.data(), data.size())) fetch_stop(fetch);
    });

    const FetchStatus status = fetch_run(fetch, &request);
    if (status == FetchStatusOk && temp_file_close(file.get())) return;
    if (status != FetchStatusError) print_error_below("Failed to write to output file");
    temp_file_remove(file.get());
}

} // namespace

void fetch_cli_command(PipeSide*, std::string* args, void*) {
    FetchCliParams params;
    const bool is_parsed =
        parse_args(args, "o:d:H:X:a:C:K:kv",
                   [&](char option, const char* value) { take_option(params, option, value); });
    if (const char* complaint = is_parsed ? find_complaint(params.request) : "Invalid arguments") {
        print_error(complaint);
        printf("%s", kUsage);
        return;
    }

    const FetchPtr fetch{fetch_alloc()};
    if (params.is_full_output) fetch_set_header_callback(fetch.get(), print_data);
    if (params.output_path) return download(fetch.get(), params.request, *params.output_path);

    fetch_set_error_callback(fetch.get(), print_error);
    fetch_set_rx_data_callback(fetch.get(), print_data);
    fetch_run(fetch.get(), &params.request);
}
