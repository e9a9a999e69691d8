/*
 * Runs one HTTPS transfer in a child process and reads its result back through a pipe.
 * fetch_in_helper turns the request into arguments with request_args, starts the child with its
 * standard output on the pipe, and lets read_answer feed the sink and build the result. The
 * child's side has the counterparts: parse_request_args for the arguments, body and end for the
 * frames. Both sides must keep the same order and field widths. The helper's path is process-wide
 * state without a lock.
 */
#include "net/fetch_helper.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace orv::net {

namespace {

constexpr const char* helper_name = "orvane-fetch";

std::string& helper_path() {
    static std::string path;
    return path;
}

template <typename T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

std::string number(long long value) { return std::to_string(value); }

// Takes the whole text or nothing: an empty string, "12x", "-1" or a value too large for long long
// gives nullopt.
std::optional<long long> parse_number(std::string_view text) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Reads exactly `size` bytes; false at the end of the pipe or an error.
bool read_exact(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        // A pipe may hand over fewer bytes than asked, so p and size move on until the rest is in;
        // a size of 0 succeeds without a read.
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

HttpsError helper_failure(const char* why) { return HttpsError{HttpsFailure::Request, 0, why}; }

}  // namespace

void use_fetch_helper(std::string path) { helper_path() = std::move(path); }

const std::string* fetch_helper() {
    const std::string& path = helper_path();
    return path.empty() ? nullptr : &path;
}

std::optional<std::string> fetch_helper_beside_program() {
    std::error_code ec;
    // The link names the running executable, so the search depends neither on the working
    // directory nor on PATH.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const std::string path = (self.parent_path() / helper_name).string();
    if (::access(path.c_str(), X_OK) != 0) return std::nullopt;
    return path;
}

namespace fetch_wire {

// Positions carry the meaning: six fixed values, then a name and a value for each header. The
// time-outs travel as whole seconds.
std::vector<std::string> request_args(const HttpsRequest& request, long stall_cap_seconds) {
    std::vector<std::string> args = {request.url,
                                     number(static_cast<long long>(request.max_body)),
                                     number(request.max_redirects),
                                     number(request.connect_timeout.count()),
                                     number(request.stall_timeout.count()),
                                     number(stall_cap_seconds)};
    for (const auto& [name, value] : request.headers) {
        args.push_back(name);
        args.push_back(value);
    }
    return args;
}

std::optional<std::pair<HttpsRequest, long>> parse_request_args(const std::vector<std::string_view>& args) {
    constexpr std::size_t fixed = 6;
    // Headers come in pairs after the fixed values: 8 arguments are a request with one header, 7
    // are refused.
    if (args.size() < fixed || (args.size() - fixed) % 2 != 0) return std::nullopt;
    HttpsRequest request;
    request.url = std::string(args[0]);
    const auto max_body = parse_number(args[1]);
    const auto redirects = parse_number(args[2]);
    const auto connect = parse_number(args[3]);
    const auto stall = parse_number(args[4]);
    const auto cap = parse_number(args[5]);
    if (!max_body || !redirects || !connect || !stall || !cap) return std::nullopt;
    request.max_body = static_cast<std::size_t>(*max_body);
    request.max_redirects = static_cast<long>(*redirects);
    request.connect_timeout = std::chrono::seconds(*connect);
    request.stall_timeout = std::chrono::seconds(*stall);
    for (std::size_t i = fixed; i < args.size(); i += 2)
        request.headers.emplace_back(std::string(args[i]), std::string(args[i + 1]));
    return std::make_pair(std::move(request), static_cast<long>(*cap));
}

std::string body(std::string_view chunk) {
    std::string out(1, body_frame);
    put(out, static_cast<std::uint32_t>(chunk.size()));
    out.append(chunk);
    return out;
}

Result<long, HttpsError> read_answer(int fd, const BodySink& sink) {
    bool refused = false;
    std::string chunk;
    for (;;) {
        char kind = 0;
        if (!read_exact(fd, &kind, 1)) return Err(helper_failure("the fetch helper ended without an answer"));
        if (kind == fetch_wire::body_frame) {
            std::uint32_t size = 0;
            if (!read_exact(fd, &size, sizeof size))
                return Err(helper_failure("the fetch helper's answer is cut"));
            chunk.resize(size);
            if (!read_exact(fd, chunk.data(), size))
                return Err(helper_failure("the fetch helper's answer is cut"));
            if (!refused && !sink(chunk)) refused = true;
            continue;
        }
        if (kind != fetch_wire::end_frame) return Err(helper_failure("the fetch helper's answer is unreadable"));
        std::uint8_t outcome = 0;
        std::int64_t status = 0;
        std::uint32_t size = 0;
        if (!read_exact(fd, &outcome, 1) || !read_exact(fd, &status, sizeof status) ||
            !read_exact(fd, &size, sizeof size))
            return Err(helper_failure("the fetch helper's answer is cut"));
        std::string detail(size, '\0');
        if (!read_exact(fd, detail.data(), size)) return Err(helper_failure("the fetch helper's answer is cut"));
        // Comes before the outcome is looked at: the child, whose writes to the pipe went through,
        // may report success though the sink refused here.
        if (refused)
            return Err(HttpsError{HttpsFailure::Sink, static_cast<long>(status), "the sink refused a chunk"});
        if (outcome == 0) return static_cast<long>(status);
        // The largest kind, Sink, is 4 and travels as 5, so 6 and above cannot be cast back to a
        // kind.
        if (outcome > static_cast<std::uint8_t>(HttpsFailure::Sink) + 1)
            return Err(helper_failure("the fetch helper's answer is unreadable"));
        return Err(
            HttpsError{static_cast<HttpsFailure>(outcome - 1), static_cast<long>(status), std::move(detail)});
    }
}

std::string end(const Result<long, HttpsError>& outcome) {
    std::string out(1, end_frame);
    const std::string_view detail = outcome ? std::string_view() : std::string_view(outcome.error().detail);
    // 0 is taken by success, so kinds are shifted by one: Request (0) goes out as 1. A success has
    // an empty detail and makes a frame of 14 bytes.
    put(out, static_cast<std::uint8_t>(outcome ? 0 : static_cast<int>(outcome.error().kind) + 1));
    put(out, static_cast<std::int64_t>(outcome ? *outcome : outcome.error().status));
    put(out, static_cast<std::uint32_t>(detail.size()));
    out.append(detail);
    return out;
}

}  // namespace fetch_wire

Result<long, HttpsError> fetch_in_helper(const std::string& helper, const HttpsRequest& request,
                                         long stall_cap_seconds, const BodySink& sink) {
    int out[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; the dup2 below gives
    // the child's standard output a copy without the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return Err(helper_failure("no pipe for the fetch helper"));
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return Err(helper_failure("the fetch helper cannot be started"));
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args = fetch_wire::request_args(request, stall_cap_seconds);
    // The path becomes argv[0]. It goes in before the pointers are taken, since argv points into
    // the strings of args and the insert moves them.
    args.insert(args.begin(), helper);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
    // The write end has to close before reading: while the parent held it, a child that died would
    // never show as the end of the pipe and read_answer would wait forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (started != 0) {
        ::close(out[0]);
        return Err(helper_failure("the fetch helper cannot be started"));
    }
    auto result = fetch_wire::read_answer(out[0], sink);
    ::close(out[0]);
    // Its answer is complete or broken: either way nothing more is wanted of it.
    if (!result) ::kill(pid, SIGKILL);
    // The wait reaps the child so that no zombie stays; after an error, the kill above spares it
    // from waiting for a transfer still running. The exit status is not used: the frames alone
    // decide the result.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

}  // namespace orv::net
