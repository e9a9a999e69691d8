// The frames between the program and its fetch helper: what one end writes
// the other reads back unchanged, and a broken stream is a failure, never a
// half answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "net/fetch_helper.hpp"

namespace orv::net {
namespace {

using namespace fetch_wire;

// What the reading end makes of one stream: the final outcome and the chunks its sink accepted, in
// order. The 0 is a placeholder that read_back overwrites.
struct Read {
    Result<long, HttpsError> outcome = 0L;
    std::vector<std::string> chunks;
};

// Feeds `stream` through a pipe, as the helper's standard output does.
Read read_back(const std::string& stream, std::size_t refuse_at = SIZE_MAX) {
    // `refuse_at` is how many chunks the sink accepts before it refuses; the default is never
    // reached.
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // Writing needs its own thread, since a pipe holds a limited amount and a long stream would
    // block before the reading began. Closing the write end gives the reader its end of file,
    // without which a cut stream would leave it waiting.
    std::thread writer([&] {
        std::string_view rest(stream);
        while (!rest.empty()) {
            const ssize_t n = ::write(fds[1], rest.data(), rest.size());
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fds[1]);
    });
    Read read;
    read.outcome = read_answer(fds[0], [&](std::string_view chunk) {
        // A refused chunk is not stored, so the count stays put and a later chunk would be refused
        // too.
        if (read.chunks.size() == refuse_at) return false;
        read.chunks.emplace_back(chunk);
        return true;
    });
    // Joined before the read end closes, as a write to a pipe without a reader raises SIGPIPE. The
    // join returns only if read_answer left no more unread than the pipe can hold.
    writer.join();
    ::close(fds[0]);
    return read;
}

// The views point into `args`, which must outlive them.
std::vector<std::string_view> views(const std::vector<std::string>& args) { return {args.begin(), args.end()}; }

TEST(FetchWire, RequestsCrossTheArgumentsUnchanged) {
    struct Case {
        HttpsRequest request;
        long cap;
    };
    // Only the URL is set, so the request's defaults have to survive the crossing too.
    HttpsRequest plain;
    plain.url = "https://example.org/latest.json";
    HttpsRequest full;
    full.url = "https://127.0.0.1:8443/range/ABCDE?x=1&y=2";
    // The empty header value must remain an argument of its own, or the name and value pairs would
    // shift.
    full.headers = {{"Accept", "application/json"}, {"Add-Padding", "true"}, {"X-Empty", ""}};
    full.max_body = std::size_t{300} * 1024 * 1024;
    full.max_redirects = 0;
    full.connect_timeout = std::chrono::seconds(7);
    // Zero is a value to carry across here, as it is for the redirects, and must not come back as
    // a default.
    full.stall_timeout = std::chrono::seconds(0);
    for (const auto& c : {Case{plain, 0}, Case{full, 3}}) {
        SCOPED_TRACE(c.request.url);
        const auto args = request_args(c.request, c.cap);
        const auto parsed = parse_request_args(views(args));
        ASSERT_TRUE(parsed);
        const auto& [request, cap] = *parsed;
        EXPECT_EQ(request.url, c.request.url);
        EXPECT_EQ(request.headers, c.request.headers);
        EXPECT_EQ(request.max_body, c.request.max_body);
        EXPECT_EQ(request.max_redirects, c.request.max_redirects);
        EXPECT_EQ(request.connect_timeout, c.request.connect_timeout);
        EXPECT_EQ(request.stall_timeout, c.request.stall_timeout);
        EXPECT_EQ(cap, c.cap);
    }
}

TEST(FetchWire, MalformedArgumentsAreRefused) {
    // A row is the URL, five numbers, then header names and values in pairs. Apart from the empty
    // row, each spoils one thing in an otherwise valid list. The too large number has 20 digits
    // and exceeds even an unsigned 64-bit maximum of about 1.8e19.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"https://a/", "1", "5", "30", "30"},                          // a number short
        {"https://a/", "1", "5", "30", "30", "0", "Accept"},           // a header without its value
        {"https://a/", "x", "5", "30", "30", "0"},                     // not a number
        {"https://a/", "1", "-5", "30", "30", "0"},                    // negative
        {"https://a/", "1", "5", "30s", "30", "0"},                    // trailing text
        {"https://a/", "1", "5", "30", "30", ""},                      // empty
        {"https://a/", "99999999999999999999", "5", "30", "30", "0"},  // too large
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_FALSE(parse_request_args(views(args)));
    }
}

TEST(FetchWire, OutcomesAndBodiesReadBackUnchanged) {
    // The explicit length keeps the NUL byte, which would otherwise end the string, and 70000
    // bytes do not fit a default 64 KiB Linux pipe at once.
    const std::vector<std::string> body_chunks = {"first", std::string(70000, 'x'), std::string("\0\xff", 2)};
    const std::vector<Result<long, HttpsError>> outcomes = {
        200L,
        204L,
        Err(HttpsError{HttpsFailure::Request, 0, "Could not resolve host"}),
        Err(HttpsError{HttpsFailure::Stalled, 200, "no byte for the stall time"}),
        Err(HttpsError{HttpsFailure::Body, 200, ""}),
        Err(HttpsError{HttpsFailure::TooLarge, 200, "too large"}),
        Err(HttpsError{HttpsFailure::Sink, 503, "refused"}),
    };
    for (const auto& outcome : outcomes) {
        std::string stream;
        for (const auto& c : body_chunks) stream += body(c);
        stream += end(outcome);
        const Read read = read_back(stream);
        // Chunks keep their boundaries and are delivered even when the outcome that follows is a
        // failure.
        EXPECT_EQ(read.chunks, body_chunks);
        ASSERT_EQ(bool(read.outcome), bool(outcome));
        if (outcome) {
            EXPECT_EQ(*read.outcome, *outcome);
        } else {
            SCOPED_TRACE(outcome.error().detail);
            EXPECT_EQ(read.outcome.error().kind, outcome.error().kind);
            EXPECT_EQ(read.outcome.error().status, outcome.error().status);
            EXPECT_EQ(read.outcome.error().detail, outcome.error().detail);
        }
    }
}

TEST(FetchWire, ARefusedChunkEndsTheBodyAndKeepsTheStatus) {
    const std::string stream = body("one") + body("two") + body("three") + end(206L);
    // The sink takes "one" and refuses "two"; "three" must not reach the result. The status 206
    // stands only in the end frame, so reading has to go on past the refusal to find it.
    const Read read = read_back(stream, 1);
    EXPECT_EQ(read.chunks, std::vector<std::string>{"one"});
    ASSERT_FALSE(read.outcome);
    EXPECT_EQ(read.outcome.error().kind, HttpsFailure::Sink);
    EXPECT_EQ(read.outcome.error().status, 206);
}

TEST(FetchWire, ABrokenStreamIsARequestFailure) {
    const std::string whole = body("chunk") + end(200L);
    std::vector<std::string> cases;
    // Cuts at each length from 0 to one byte short of the whole, including the place where the
    // body is complete but no end frame follows.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) cases.push_back(whole.substr(0, cut));
    cases.push_back("?" + whole);  // an unknown frame
    std::string past_kinds = end(Err(HttpsError{HttpsFailure::Sink, 0, ""}));
    // Index 1 holds the failure kind. The case relies on Sink having the highest code: a kind
    // placed after it would make the raised byte valid again.
    past_kinds[1] = static_cast<char>(past_kinds[1] + 1);  // an outcome no failure kind has
    cases.push_back(past_kinds);
    for (const auto& stream : cases) {
        SCOPED_TRACE(stream.size());
        const Read read = read_back(stream);
        ASSERT_FALSE(read.outcome);
        // Chunks may already have reached the sink by then, so the outcome alone tells the caller
        // that the body is not to be used.
        EXPECT_EQ(read.outcome.error().kind, HttpsFailure::Request);
        EXPECT_EQ(read.outcome.error().status, 0);
    }
}

}  // namespace
}  // namespace orv::net
