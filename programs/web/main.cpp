// chromaweave.js and chromaweave.wasm: the program in a browser page.
#include "platform/web/web_platform.h"
#include "programs/web/web_loop.h"

int main() {
    // The program outlives main: the browser runs its frames from now on.
    static cw::web::WebPlatform platform;
    cw::web::run_in_page(platform, platform, false);
    return 0;
}
