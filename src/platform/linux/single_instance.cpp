/*
 * Settles by a file lock whether this process is the running instance, and carries a later
 * launch's working directory and arguments to that instance over a Unix socket. acquire either
 * keeps the lock and returns a listening guard, or sends the message through hand_over and waits
 * for "ok". The guard answers nobody until serve attaches its socket to the GLib main context.
 * From then on accept_pending opens a Connection for each same-user peer, read_some collects its
 * bytes and drop ends it, all working on pending_. The guard's descriptors are non-blocking, while
 * the sender blocks with timeouts.
 */
#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "common/write_all.hpp"

namespace orv::platform::linux_host {

namespace {

// Fails when the path and its NUL do not fit sun_path. With Linux's 108 bytes, 107 characters pass
// and 108 are refused rather than cut short.
bool socket_address(const std::filesystem::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    if (s.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

// The uid comes from the kernel, not from anything the peer sends. A failed query counts as
// another user.
bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Reads until the peer closes its writing side. Exactly 65536 bytes followed by the end are
// returned; one byte more gives nullopt, as does a receive timeout.
std::optional<std::string> read_all(int fd) {
    std::string out;
    char buf[4096];
    while (out.size() <= InstanceGuard::max_message) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

void set_timeouts(int fd) {
    // Two seconds for each blocking call, not for the whole exchange.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Sends to the running instance and waits for its acknowledgement.
bool hand_over(const std::filesystem::path& sock, const Handover& mine, std::string& error) {
    sockaddr_un addr{};
    if (!socket_address(sock, addr)) {
        error = "instance socket path too long";
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    set_timeouts(fd);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok) error = std::string("cannot reach the running instance: ") + std::strerror(errno);
    if (ok && !same_user(fd)) {
        ok = false;
        error = "the instance socket belongs to another user";
    }
    // The shutdown is what marks the end of the message: read_some decodes only after end of file,
    // so without it both sides would wait until a timeout.
    if (ok) ok = write_all(fd, encode_handover(mine)) && ::shutdown(fd, SHUT_WR) == 0;
    if (ok) {
        auto ack = read_all(fd);
        // An empty answer means the instance closed the connection without accepting the message.
        ok = ack && *ack == "ok";
        if (!ok) error = "the running instance did not answer";
    }
    ::close(fd);
    return ok;
}

}  // namespace

// An empty argument survives as a lone NUL: cwd "/a" with arguments "x" and "" becomes 6 bytes,
// "/a", NUL, "x", NUL, NUL.
std::string encode_handover(const Handover& h) {
    std::string out = h.cwd;
    out += '\0';
    for (const auto& a : h.args) {
        out += a;
        out += '\0';
    }
    return out;
}

std::optional<Handover> decode_handover(const std::string& bytes) {
    // The required final NUL means each find below succeeds, so end is never npos. For "/home",
    // NUL, "-a", NUL, start goes 0, 6, 9 and the loop ends at the size, 9.
    if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
    Handover h;
    std::size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        std::string part = bytes.substr(start, end - start);
        if (first) {
            h.cwd = std::move(part);
            first = false;
        } else {
            h.args.push_back(std::move(part));
        }
        start = end + 1;
    }
    return h;
}

// Callers must go by the role: guard is set only for Primary, and error may still hold an earlier
// attempt's text after HandedOver.
InstanceGuard::Role InstanceGuard::acquire(const std::filesystem::path& runtime_dir, const Handover& mine,
                                           std::unique_ptr<InstanceGuard>& guard, std::string& error) {
    const auto lock_path = runtime_dir / "instance.lock";
    const auto sock_path = runtime_dir / "instance.sock";
    // The file's presence means nothing, only the flock on it does, and the kernel releases that
    // when its holder dies. O_CLOEXEC matters because a child program inheriting the descriptor
    // would keep the lock alive.
    int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) {
        error = std::string("cannot open the instance lock: ") + std::strerror(errno);
        return Role::Failed;
    }
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock_fd);
        // The first instance may still be starting to listen: try for a while.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // Fifty attempts with 100 ms pauses make about 5 seconds, plus whatever the attempts
            // themselves take.
            if (hand_over(sock_path, mine, error)) return Role::HandedOver;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return Role::Failed;
    }
    ::unlink(sock_path.c_str());  // left by an instance that died
    sockaddr_un addr{};
    int fd =
        socket_address(sock_path, addr) ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    // bind fails on a path that already exists, hence the unlink above; holding the lock is what
    // shows that no live instance owns that socket.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        error = std::string("cannot listen for other launches: ") + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::close(lock_fd);
        return Role::Failed;
    }
    guard.reset(new InstanceGuard(lock_fd, fd));
    return Role::Primary;
}

// The lock is released last, so another launch can become primary only after this one has stopped
// listening.
InstanceGuard::~InstanceGuard() {
    while (!pending_.empty()) drop(pending_.front());
    if (listening_ != 0) g_source_remove(listening_);
    ::close(listen_fd_);
    ::close(lock_fd_);
}

// Call it once per guard: a second call would overwrite listening_, and the destructor could no
// longer remove the first source.
void InstanceGuard::serve(std::function<void(Handover)> on_launch) {
    on_launch_ = std::move(on_launch);
    listening_ = g_unix_fd_add(
        listen_fd_, G_IO_IN,
        +[](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<InstanceGuard*>(self)->accept_pending();
            return G_SOURCE_CONTINUE;
        },
        this);
}

void InstanceGuard::accept_pending() {
    for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0) return;  // none left
        if (!same_user(fd)) {
            ::close(fd);
            continue;
        }
        // Slow peers cannot hold every place: the oldest gives way.
        if (pending_.size() >= max_pending) drop(pending_.front());
        // The GLib callbacks keep the address of this element, so the container must not move its
        // elements; std::list guarantees that.
        Connection& c = pending_.emplace_back();
        c.guard = this;
        c.fd = fd;
        c.reading = g_unix_fd_add(
            fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
            +[](gint, GIOCondition, gpointer conn) -> gboolean {
                auto& self = *static_cast<Connection*>(conn);
                // After false the Connection is destroyed, so self must not be used again.
                return self.guard->read_some(self) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            },
            &c);
        c.expiry = g_timeout_add(
            static_cast<guint>(deadline.count()),
            +[](gpointer conn) -> gboolean {
                auto& self = *static_cast<Connection*>(conn);
                // Cleared so that drop leaves this source to the return value below.
                self.expiry = 0;
                self.guard->drop(self);
                return G_SOURCE_REMOVE;
            },
            &c);
    }
}

bool InstanceGuard::read_some(Connection& c) {
    char buf[4096];
    bool ended = false;
    for (;;) {
        ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        ended = n == 0;
        // With 65000 bytes held, 600 more would make 65600, over the limit: the loop ends with
        // ended still false, so nothing is decoded or acknowledged.
        if (n <= 0 || c.bytes.size() + static_cast<std::size_t>(n) > max_message) break;
        c.bytes.append(buf, static_cast<std::size_t>(n));
    }
    std::optional<Handover> h = ended ? decode_handover(c.bytes) : std::nullopt;
    // The socket's buffer is empty, so the short answer never waits.
    if (h) ::send(c.fd, "ok", 2, MSG_DONTWAIT | MSG_NOSIGNAL);
    c.reading = 0;  // the caller's answer removes it
    // Closing before on_launch_ runs gives the sender the end of file its read_all waits for,
    // however long the handler takes. c is gone from here on; h is independent of it.
    drop(c);
    if (h && on_launch_) on_launch_(std::move(*h));
    return false;
}

void InstanceGuard::drop(Connection& c) {
    if (c.reading != 0) g_source_remove(c.reading);
    if (c.expiry != 0) g_source_remove(c.expiry);
    ::close(c.fd);
    // Matches by address and destroys the element, so the caller's reference dangles afterwards.
    pending_.remove_if([&c](const Connection& other) { return &other == &c; });
}

}  // namespace orv::platform::linux_host
