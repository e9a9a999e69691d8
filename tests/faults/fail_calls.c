/* Preloaded into the driver by the failing-call tests: counts the I/O calls
 * made on paths under ORVANE_FAIL_UNDER (and on the descriptors opened there)
 * once armed by SIGUSR1, and makes call number ORVANE_FAIL_AT fail with
 * ORVANE_FAIL_ERRNO. Each counted call is logged to ORVANE_FAIL_REPORT as
 * "<n> <call>:<r|w> <path or fd>" (r: opened for reading only), so a test
 * can count them and see what failed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Descriptors from 4096 up are neither tracked nor counted. */
#define MAX_FDS 4096

static char under[4096];
static size_t under_len;
static int report_fd = -1;
static long fail_at;
static int fail_errno = EIO;
static atomic_int armed;
static atomic_long calls;
/* Per descriptor: 0 out of scope, 'r' opened for reading only, 'w' otherwise. */
static atomic_char tracked[MAX_FDS];

/* Written with the raw system call so the log never counts itself. */
static void log_text(const char* text) {
    if (report_fd >= 0) (void)syscall(SYS_write, report_fd, text, strlen(text));
}

static void on_arm(int sig) {
    (void)sig;
    /* Reset before arming, so the first counted call is number 1; a further SIGUSR1 starts again
       from 1. The log line comes last, so a test that has read it knows counting is on. */
    atomic_store(&calls, 0);
    atomic_store(&armed, 1);
    log_text("armed\n");
}

__attribute__((constructor)) static void setup(void) {
    const char* u = getenv("ORVANE_FAIL_UNDER");
    /* Leaves room for the added slash and the terminator. When the variable is unset or too long,
       under_len stays 0 and nothing is in scope. */
    if (u != NULL && strlen(u) < sizeof under - 2) {
        strcpy(under, u);
        under_len = strlen(under);
        if (under_len > 0 && under[under_len - 1] != '/') under[under_len++] = '/';
    }
    const char* at = getenv("ORVANE_FAIL_AT");
    if (at != NULL) fail_at = strtol(at, NULL, 10);
    const char* e = getenv("ORVANE_FAIL_ERRNO");
    if (e != NULL) fail_errno = (int)strtol(e, NULL, 10);
    const char* report = getenv("ORVANE_FAIL_REPORT");
    if (report != NULL) {
        report_fd = (int)syscall(SYS_openat, AT_FDCWD, report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_arm;
    sigemptyset(&sa.sa_mask);
    /* A blocking read interrupted by the arming signal resumes rather than failing with EINTR. */
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, NULL);
}

static int in_scope(const char* path) {
    /* The trailing slash makes this a whole-folder match: with under "/tmp/v/", "/tmp/v/a" is in
       scope, while "/tmp/v2/a" and "/tmp/v" itself are not. Only the text is compared; relative
       paths and links are not resolved. */
    return under_len > 0 && path != NULL && strncmp(path, under, under_len) == 0;
}

static int fd_in_scope(int fd) { return fd >= 0 && fd < MAX_FDS && atomic_load(&tracked[fd]); }

/* Counts one call in scope; true when this one is to fail. */
static int counted(const char* call, const char* what) {
    if (!atomic_load(&armed)) return 0;
    const long n = atomic_fetch_add(&calls, 1) + 1;
    /* At most one call fails per arming: with ORVANE_FAIL_AT=3, calls 1 and 2 pass, 3 fails and 4
       passes. Unset leaves fail_at at 0, which no count reaches, so the run only logs. */
    const int fail = n == fail_at;
    char line[4096 + 128];
    snprintf(line, sizeof line, "%ld %s %s%s\n", n, call, what, fail ? " FAILED" : "");
    log_text(line);
    /* Set after logging, as the log write may change errno itself. */
    if (fail) errno = fail_errno;
    return fail;
}

/* Descriptors are logged with the mode they were opened in, so a test can
 * tell a failed read from a failed write. */
static int counted_fd(const char* call, int fd) {
    char name[32], what[32];
    snprintf(name, sizeof name, "%s:%c", call, atomic_load(&tracked[fd]) == 'w' ? 'w' : 'r');
    snprintf(what, sizeof what, "fd %d", fd);
    return counted(name, what);
}

/* Looks up the next definition after this library, once per wrapper, since a plain call by name
   would come back to the wrapper. It declares a static, so it stands in the function body and not
   as the single statement of an if. */
#define REAL(name)                          \
    static __typeof__(&name) real_##name;   \
    if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

/* The access mode is a field, not a flag bit, and O_RDONLY is 0, so it has to be masked: O_RDONLY
   | O_CLOEXEC gives 0, O_WRONLY | O_CREAT gives 1. */
static int writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

static void track(int fd, const char* path, int flags) {
    /* Runs before arming too, so descriptors opened earlier are counted later. An out-of-scope
       open stores 0 and clears any mark left on a reused number; a failed open, fd -1, is passed
       over. */
    if (fd >= 0 && fd < MAX_FDS) atomic_store(&tracked[fd], !in_scope(path) ? 0 : writes(flags) ? 'w' : 'r');
}

static mode_t mode_of(int flags, va_list ap) {
    /* Callers pass a mode only with O_CREAT or O_TMPFILE; reading an argument that was not passed
       is undefined. */
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

/* Out-of-scope calls stop at the first test and take no number. A call chosen to fail returns
   before the real open, so no file is created or truncated. */
#define DEFINE_OPEN(name)                                              \
    int name(const char* path, int flags, ...) {                       \
        va_list ap;                                                    \
        va_start(ap, flags);                                           \
        const mode_t mode = mode_of(flags, ap);                        \
        va_end(ap);                                                    \
        REAL(name);                                           \
        if (in_scope(path) && counted(writes(flags) ? #name ":w" : #name ":r", path)) return -1;         \
        const int fd = real_##name(path, flags, mode);                 \
        track(fd, path, flags);                                               \
        return fd;                                                     \
    }
DEFINE_OPEN(open)
DEFINE_OPEN(open64)

#define DEFINE_OPENAT(name)                                            \
    int name(int dir, const char* path, int flags, ...) {              \
        va_list ap;                                                    \
        va_start(ap, flags);                                           \
        const mode_t mode = mode_of(flags, ap);                        \
        va_end(ap);                                                    \
        REAL(name);                                         \
        if (in_scope(path) && counted(writes(flags) ? #name ":w" : #name ":r", path)) return -1;         \
        const int fd = real_##name(dir, path, flags, mode);            \
        track(fd, path, flags);                                               \
        return fd;                                                     \
    }
DEFINE_OPENAT(openat)
DEFINE_OPENAT(openat64)

ssize_t write(int fd, const void* buf, size_t n) {
    REAL(write);
    /* A failing write returns before any byte reaches the file. */
    if (fd_in_scope(fd) && counted_fd("write", fd)) return -1;
    return real_write(fd, buf, n);
}

int fsync(int fd) {
    REAL(fsync);
    if (fd_in_scope(fd) && counted_fd("fsync", fd)) return -1;
    return real_fsync(fd);
}

int fdatasync(int fd) {
    REAL(fdatasync);
    if (fd_in_scope(fd) && counted_fd("fdatasync", fd)) return -1;
    return real_fdatasync(fd);
}

/* The descriptor is gone even when close reports an error, as on Linux. */
int close(int fd) {
    REAL(close);
    const int fail = fd_in_scope(fd) && counted_fd("close", fd);
    /* Cleared before the real close: afterwards another thread may be given the same number, and a
       late clear would wipe its mark. */
    if (fd >= 0 && fd < MAX_FDS) atomic_store(&tracked[fd], 0);
    const int rc = real_close(fd);
    if (fail) {
        /* Set again, because real_close may have changed errno since counted set it. */
        errno = fail_errno;
        return -1;
    }
    return rc;
}

int rename(const char* from, const char* to) {
    REAL(rename);
    /* One rename is one count even with both paths in scope, and it is logged under the target. */
    if ((in_scope(from) || in_scope(to)) && counted("rename", to)) return -1;
    return real_rename(from, to);
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
    REAL(renameat);
    if ((in_scope(from) || in_scope(to)) && counted("renameat", to)) return -1;
    return real_renameat(fd1, from, fd2, to);
}

int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
    REAL(renameat2);
    if ((in_scope(from) || in_scope(to)) && counted("renameat2", to)) return -1;
    return real_renameat2(fd1, from, fd2, to, flags);
}

int unlink(const char* path) {
    REAL(unlink);
    /* When this fails the file stays, as the real unlink is not reached. */
    if (in_scope(path) && counted("unlink", path)) return -1;
    return real_unlink(path);
}

int mkdir(const char* path, mode_t mode) {
    REAL(mkdir);
    if (in_scope(path) && counted("mkdir", path)) return -1;
    return real_mkdir(path, mode);
}
