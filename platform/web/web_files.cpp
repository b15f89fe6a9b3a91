// Files: settings.ini is the page's query string ahead of the settings.ini
// fetched from beside the page; everything written (the preferences) lives in
// the page's localStorage under its path. There is no per-user folder: the
// page's storage is the user's already.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/web/query_settings.h"
#include "platform/web/web_platform.h"

struct cw::PlatformFile {
    std::string path;
};

namespace cw::web {

namespace {

constexpr const char* kSettingsFile = "settings.ini";

// Strings and bytes handed over in memory the program frees.
EM_JS(char*, cw_js_query, (), {
    var s = location.search || "";
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    if (p) stringToUTF8(s, p, n);
    return p;
});
EM_JS(std::uint8_t*, cw_js_settings_file, (int* size),
      { return CW.copyOut(CW.settingsFile, size); });
EM_JS(std::uint8_t*, cw_js_storage_get, (const char* path, int* size),
      { return CW.copyOut(CW.storageGet(UTF8ToString(path)), size); });
EM_JS(int, cw_js_storage_set, (const char* path, const std::uint8_t* data, int size),
      { return CW.storageSet(UTF8ToString(path), HEAPU8.subarray(data, data + size)); });

}  // namespace

// Nothing here can block or be anything but bytes: the query string, a
// fetched file, stored text. The size limit holds for them all.
bool WebPlatform::file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                                std::size_t max_size) {
    out.clear();
    int size = -1;
    if (path == kSettingsFile) {
        char* query = cw_js_query();
        std::uint8_t* file = cw_js_settings_file(&size);
        const std::string document = settings_document(
            query != nullptr ? query : "",
            file != nullptr ? std::string_view(reinterpret_cast<const char*>(file),
                                               static_cast<std::size_t>(size))
                            : std::string_view{});
        std::free(query);
        std::free(file);
        if ((document.empty() && size < 0) || document.size() > max_size) return false;
        out.assign(document.begin(), document.end());
        return true;
    }
    std::uint8_t* data = cw_js_storage_get(path.c_str(), &size);
    if (data == nullptr || size < 0 || static_cast<std::size_t>(size) > max_size) {
        std::free(data);
        return false;
    }
    out.assign(data, data + size);
    std::free(data);
    return true;
}

PlatformFile* WebPlatform::file_create(const std::string& path) {
    // Made when missing; storage that is full or off leaves it unmade, unsaid.
    int size = -1;
    std::uint8_t* existing = cw_js_storage_get(path.c_str(), &size);
    if (existing == nullptr) cw_js_storage_set(path.c_str(), nullptr, 0);
    std::free(existing);
    auto* file = new PlatformFile{path};
    files_.insert(file);
    return file;
}

bool WebPlatform::file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                                        std::size_t size) {
    if (file == nullptr || files_.count(file) == 0 || size > 0x7FFFFFFF) return false;
    return cw_js_storage_set(file->path.c_str(), data, static_cast<int>(size)) != 0;
}

void WebPlatform::file_close(PlatformFile* file) {
    if (files_.erase(file) != 0) delete file;
}

bool WebPlatform::user_data_root(std::string&) { return false; }

char WebPlatform::path_separator() { return '/'; }

void WebPlatform::create_directory(const std::string&) {}

}  // namespace cw::web
