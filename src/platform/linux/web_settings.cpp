/*
 * Builds the WebKit context and the view settings for one local page, giving up features to save
 * memory. The two functions are independent, and each hands its caller a new object to unref. Only
 * the context call reaches further: it also sets process-wide pressure limits for website data
 * managers.
 */
#include "platform/linux/web_settings.hpp"

namespace orv::platform::linux_host {

WebKitWebContext* new_page_context(const char* base, const char* cache) {
    // The budget is memory, and the page is one local document.
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    // In megabytes. The thresholds below are fractions of it: memory is released gently from about
    // 58 MB (0.3 × 192) and aggressively from 96 MB (0.5 × 192).
    webkit_memory_pressure_settings_set_memory_limit(pressure, 192);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.3);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
    // This covers the network process; the same settings passed to the context below cover its web
    // processes.
    webkit_website_data_manager_set_memory_pressure_settings(pressure);  // before the first manager
    WebKitWebsiteDataManager* data =
        base ? webkit_website_data_manager_new("base-data-directory", base, "base-cache-directory", cache, nullptr)
             : webkit_website_data_manager_new_ephemeral();
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                    "memory-pressure-settings", pressure, nullptr));
    // The context holds its own reference, so this drops only ours.
    g_object_unref(data);
    webkit_memory_pressure_settings_free(pressure);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

WebKitSettings* new_page_settings(bool devtools) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, devtools);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The back/forward cache would keep pages already left in memory.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    // The page plays no media, records nothing and opens no peer connection.
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_encrypted_media(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    // One local page: no web database and no quirks for other sites.
    webkit_settings_set_enable_html5_database(settings, FALSE);
    webkit_settings_set_enable_site_specific_quirks(settings, FALSE);
    return settings;
}

}  // namespace orv::platform::linux_host
