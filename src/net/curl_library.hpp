// libcurl, opened at the first transfer rather than at start: it and the TLS
// and directory libraries under it cost the program's start time and memory,
// and most runs make their first request seconds later, or never.
#pragma once

#include <curl/curl.h>

namespace orv::net {

struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// The library, opened and globally initialised once; null when it cannot be
// opened. It stays loaded for the rest of the process.
const CurlLibrary* curl_library();

}  // namespace orv::net
