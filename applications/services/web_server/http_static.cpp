/// The web pages, which may be stored compressed only.

#include "applications/services/web_server/web_server_i.h"
#include "lib/network/mongoose_port.h"
#include "lib/storage/scoped_file.h"

namespace {

constexpr char kFolder[] = "/assets/www/";
constexpr char kNotFoundPage[] = "/assets/www/404.html";
constexpr size_t kMaxNotFoundPageSize = 64 * 1024;

void http_serve_html_404(HttpConnection& http, Storage* storage) {
    ScopedFile file{storage, kNotFoundPage};
    const uint64_t size = file.size();
    if (size == 0 || size > kMaxNotFoundPageSize) {
        return http.reply(404, kHttpCorsHeaders, "Not found\n");
    }
    std::string page(static_cast<size_t>(size), '\0');
    page.resize(file.read(page.data(), page.size()));
    http.reply(404, "Content-Type: text/html\r\n" HTTP_CORS_HEADERS, page);
}

std::string file_for(std::string_view uri) {
    if (uri.starts_with('/')) uri.remove_prefix(1);
    std::string file = kFolder + std::string{uri};
    return file.ends_with('/') ? file + "index.html" : file;
}

} // namespace

void http_handle_dir(HttpConnection& http, const HttpRequest& request) {
    const auto encodings = request.header("Accept-Encoding");
    if (!encodings) request.add_header("Accept-Encoding", "gzip");

    // A URI that is too long or leads upwards is Mongoose's to refuse.
    if (const auto uri = request.decoded_uri(); uri && uri->find("..") == std::string::npos) {
        const vesk::Record<Storage> storage{RECORD_STORAGE};
        const std::string file = file_for(*uri);
        if (!storage_common_exists(storage.get(), file.c_str())) {
            if (!storage_common_exists(storage.get(), (file + ".gz").c_str())) {
                return http_serve_html_404(http, storage.get());
            }
            if (encodings && encodings->find("gzip") == std::string_view::npos) {
                return http.reply(406, kHttpCorsHeaders, "Not Acceptable\n");
            }
        }
    }

    mg_http_serve_opts options{};
    options.root_dir = kFolder;
    options.extra_headers = kHttpCorsHeaders;
    options.fs = http_fs_get();
    mg_http_serve_dir(&http.raw(), &request.message, &options);
}
