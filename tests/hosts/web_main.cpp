// chromaweave-test.js: the web program with the test switches
// (tests/hosts/test_hooks.h), read from the test page's query string by the
// same names as the environment variables elsewhere; a capture lands in the
// page's memory file system, where the browser tests read it.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <string>

#include "hosts/test_hooks_platform.h"
#include "platform/web/web_platform.h"
#include "programs/web/web_loop.h"

namespace {

EM_JS(char*, cw_js_query_value, (const char* name), {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (value == null) return 0;
    var n = lengthBytesUTF8(value) + 1;
    var p = _malloc(n);
    if (p) stringToUTF8(value, p, n);
    return p;
});

}  // namespace

int main() {
    static cw::web::WebPlatform web;
    static std::map<std::string, std::string> values;
    static cw::test::TestHooksPlatform platform{
        web, cw::test::read_test_hooks([](const char* name) -> const char* {
            char* value = cw_js_query_value(name);
            if (value == nullptr) return nullptr;
            std::string& kept = values[name] = value;
            std::free(value);
            return kept.c_str();
        }),
        [] { return std::string(web.engine_name()); }};
    cw::web::run_in_page(web, platform, platform.hooks().virtual_clock);
    return 0;
}
