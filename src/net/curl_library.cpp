/*
 * Loads libcurl at run time and fills a table of function pointers that the transfers call
 * through. curl_library() runs open_library() once and hands every caller the same result, the
 * table or null.
 */
#include "net/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace orv::net {

namespace {

// The ABI's name since libcurl 7.16; the headers we build with say the same.
constexpr const char* soname = "libcurl.so.4";

template <typename Fn>
bool bind(void* handle, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(::dlsym(handle, name));
    return out != nullptr;
}

const CurlLibrary* open_library() {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static CurlLibrary lib{};
    CURLcode (*global_init)(long) = nullptr;
    // The chain stops at the first missing symbol, and the test below then skips global_init,
    // which may still be null.
    const bool bound =
        bind(handle, "curl_global_init", global_init) && bind(handle, "curl_easy_init", lib.easy_init) &&
        bind(handle, "curl_easy_setopt", lib.easy_setopt) && bind(handle, "curl_easy_perform", lib.easy_perform) &&
        bind(handle, "curl_easy_getinfo", lib.easy_getinfo) &&
        bind(handle, "curl_easy_cleanup", lib.easy_cleanup) &&
        bind(handle, "curl_easy_strerror", lib.easy_strerror) &&
        bind(handle, "curl_slist_append", lib.slist_append) &&
        bind(handle, "curl_slist_free_all", lib.slist_free_all);
    if (!bound || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &lib;
}

}  // namespace

const CurlLibrary* curl_library() {
    static std::once_flag once;
    static const CurlLibrary* lib = nullptr;
    // A null result is kept as well: later calls do not try to open the library again.
    std::call_once(once, [] { lib = open_library(); });
    return lib;
}

}  // namespace orv::net
