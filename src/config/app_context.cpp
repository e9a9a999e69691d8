#include "config/app_context.hpp"

namespace orv::config {

AppContext build_app_context() {
    AppContext ctx;
    ctx.identity = {"Tavlin", "0.58.2", "com.tavlin.app"};
    return ctx;
}

}  // namespace orv::config
