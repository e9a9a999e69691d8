#include "net/https.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "common/read_file.hpp"
#include "common/write_all.hpp"
#include "net/curl_library.hpp"
#include "net/fetch_helper.hpp"

namespace orv::net {

namespace {

std::atomic<long> stall_cap_seconds{0};  // 0: no cap

struct EasyDeleter {
    const CurlLibrary* lib;
    void operator()(CURL* c) const { lib->easy_cleanup(c); }
};
struct ListDeleter {
    const CurlLibrary* lib;
    void operator()(curl_slist* l) const { lib->slist_free_all(l); }
};

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

bool contains_nocase(std::string_view text, std::string_view word) {
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (starts_with_nocase(text.substr(i), word)) return true;
    }
    return false;
}

// The statuses libcurl follows when they carry a Location.
bool follows(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

bool has_body(long code) { return code != 204 && code != 304; }

// What one transfer learns along the way; the callbacks fill it in.
struct Transfer {
    const CurlLibrary* lib = nullptr;
    CURL* curl = nullptr;
    const BodySink* sink = nullptr;
    std::size_t max_body = 0;
    std::size_t received = 0;
    bool block_has_location = false;
    bool block_http1 = false;
    bool block_framed = false;  // Content-Length or chunked coding announced
    bool headers_done = false;  // the final answer's status and headers are in
    bool body_framed = true;    // false: an HTTP/1 body that ends at the close
    long status = 0;
    bool too_large = false;
    bool sink_refused = false;
    // Stall watch: libcurl's low-speed check averages over a window and
    // fires seconds late, so the last byte's time is kept here instead.
    std::chrono::steady_clock::duration stall{};
    std::chrono::steady_clock::time_point last_byte{};
    curl_off_t last_count = -1;
    bool stalled = false;
};

void saw_bytes(Transfer& t) { t.last_byte = std::chrono::steady_clock::now(); }

// Header lines of every answer arrive here, redirects and 1xx included; a
// block ends with an empty line, and it is final unless it redirects.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    saw_bytes(t);
    if (t.headers_done) return line.size();  // trailers
    if (starts_with_nocase(line, "http/")) {
        t.block_has_location = false;
        t.block_http1 = starts_with_nocase(line, "http/1.");
        t.block_framed = false;
    } else if (starts_with_nocase(line, "location:")) {
        t.block_has_location = true;
    } else if (starts_with_nocase(line, "content-length:") ||
               (starts_with_nocase(line, "transfer-encoding:") && contains_nocase(line, "chunked"))) {
        t.block_framed = true;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        t.lib->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200 && !(follows(code) && t.block_has_location)) {
            t.headers_done = true;
            t.status = code;
            t.body_framed = t.block_framed || !t.block_http1 || !has_body(code);
        }
    }
    return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    saw_bytes(t);
    if (n > t.max_body - t.received) {
        t.too_large = true;
        return 0;
    }
    t.received += n;
    if (!(*t.sink)(std::string_view(data, n))) {
        t.sink_refused = true;
        return 0;
    }
    return n;
}

// Called about once a second; any byte of any answer restarts the clock.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (received != t.last_count) {
        t.last_count = received;
        t.last_byte = now;
    }
    if (now - t.last_byte < t.stall) return 0;
    t.stalled = true;
    return 1;
}

// The extra roots to trust, as PEM text, when a file is named; nullopt
// means the system's roots alone. Read per request, like the rest.
Result<std::optional<std::string>, std::string> extra_roots() {
    const char* extra = std::getenv(extra_ca_variable);
    if (extra == nullptr || *extra == '\0') return std::optional<std::string>{};
    auto added = read_file(extra);
    if (!added) return Err(std::string("cannot read ") + extra);
    return std::optional<std::string>(std::move(*added));
}

HttpsError failure(HttpsFailure kind, const Transfer& t, std::string detail) {
    return HttpsError{kind, t.headers_done ? t.status : 0, std::move(detail)};
}

Result<long, HttpsError> perform_here(const HttpsRequest& request, const BodySink& sink) {
    Transfer t;
    t.sink = &sink;
    t.max_body = request.max_body;
    const CurlLibrary* lib = curl_library();
    if (lib == nullptr) return Err(failure(HttpsFailure::Request, t, "libcurl cannot be loaded"));
    t.lib = lib;

    auto roots = extra_roots();
    if (!roots) return Err(failure(HttpsFailure::Request, t, roots.error()));

    std::unique_ptr<CURL, EasyDeleter> curl(lib->easy_init(), EasyDeleter{lib});
    if (!curl) return Err(failure(HttpsFailure::Request, t, "curl_easy_init failed"));
    t.curl = curl.get();
    CURL* c = curl.get();

    std::unique_ptr<curl_slist, ListDeleter> headers(nullptr, ListDeleter{lib});
    for (const auto& [name, value] : request.headers) {
        std::string line = name;
        line += ": ";
        line += value;
        curl_slist* next = lib->slist_append(headers.get(), line.c_str());
        if (next == nullptr) return Err(failure(HttpsFailure::Request, t, "out of memory"));
        static_cast<void>(headers.release());  // next holds the old list
        headers.reset(next);
    }

    t.stall = request.stall_timeout;
    if (const long cap = stall_cap_seconds.load(); cap > 0) {
        t.stall = std::min<std::chrono::steady_clock::duration>(t.stall, std::chrono::seconds(cap));
    }
    t.last_byte = std::chrono::steady_clock::now();

    lib->easy_setopt(c, CURLOPT_URL, request.url.c_str());
    lib->easy_setopt(c, CURLOPT_HTTPGET, 1L);
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    lib->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(c, CURLOPT_MAXREDIRS, request.max_redirects);
    lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count() * 1000));
    lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    lib->easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for resolver time-outs
    lib->easy_setopt(c, CURLOPT_USERAGENT, "Orvane");
    lib->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // No CURLOPT_MAXFILESIZE: it fails at the Content-Length line, before the
    // headers are in and the status known; on_body keeps the cap instead.
    if (headers) lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // The system's roots from the hashed folder: OpenSSL reads only the
    // issuers a chain names there, where the bundle file is parsed whole
    // (every root, about 0.8 MB of heap and 20 ms a transfer).
    lib->easy_setopt(c, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    lib->easy_setopt(c, CURLOPT_CAPATH, system_ca_folder);
    curl_blob blob{};
    if (auto& pem = *roots) {
        blob.data = pem->data();
        blob.len = pem->size();
        blob.flags = CURL_BLOB_NOCOPY;
        lib->easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    lib->easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    lib->easy_setopt(c, CURLOPT_HEADERDATA, &t);
    lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    lib->easy_setopt(c, CURLOPT_WRITEDATA, &t);

    const CURLcode rc = lib->easy_perform(c);
    if (rc == CURLE_OK) {
        // libcurl takes a close in the middle of the headers for a complete
        // answer; it is not one.
        if (!t.headers_done) return Err(failure(HttpsFailure::Request, t, "closed before the headers ended"));
        // Over TLS a body that ends at the close cannot be told from a cut
        // one: libcurl ignores a missing close_notify.
        if (!t.body_framed) return Err(failure(HttpsFailure::Body, t, "body ended by a close, without a length"));
        return t.status;
    }
    std::string detail = lib->easy_strerror(rc);
    if (t.too_large) return Err(failure(HttpsFailure::TooLarge, t, detail));
    if (t.sink_refused) return Err(failure(HttpsFailure::Sink, t, detail));
    if (t.stalled) return Err(failure(HttpsFailure::Stalled, t, "no byte for the stall time"));
    return Err(failure(t.headers_done ? HttpsFailure::Body : HttpsFailure::Request, t, detail));
}

Result<long, HttpsError> perform(const HttpsRequest& request, const BodySink& sink) {
    if (const std::string* helper = fetch_helper(); helper != nullptr && request.apart)
        return fetch_in_helper(*helper, request, stall_cap_seconds.load(), sink);
    return perform_here(request, sink);
}

}  // namespace

Result<HttpsResponse, HttpsError> https_get(const HttpsRequest& request) {
    HttpsResponse response;
    const BodySink keep = [&response](std::string_view chunk) {
        response.body.append(chunk);
        return true;
    };
    auto status = perform(request, keep);
    if (!status) return Err(status.error());
    response.status = *status;
    return response;
}

Result<long, HttpsError> https_get(const HttpsRequest& request, const BodySink& sink) {
    return perform(request, sink);
}

Result<long, HttpsError> https_download(const HttpsRequest& request, int fd) {
    const BodySink to_fd = [fd](std::string_view chunk) { return write_all(fd, chunk); };
    return perform(request, to_fd);
}

void cap_stall_timeout(std::chrono::seconds cap) { stall_cap_seconds.store(static_cast<long>(cap.count())); }

}  // namespace orv::net
