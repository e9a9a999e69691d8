// The engine settings of the page's web view and its context, in one place:
// the window uses them, and so does the bare start-up floor in bench/host.
#pragma once

#include <webkit2/webkit2.h>

namespace orv::platform::linux_host {

// A context for one local page with the smallest cache and early memory
// pressure. Website data lives below `base` (caches below `cache`), or
// nowhere when `base` is null.
WebKitWebContext* new_page_context(const char* base, const char* cache);

// Settings of the page's view: no hardware acceleration, no media, no
// databases, no pop-ups.
WebKitSettings* new_page_settings(bool devtools);

}  // namespace orv::platform::linux_host
