// The page's query string as settings: ?Windowed=0&InternalAspect=4 reads as
// the lines "Windowed=0" and "InternalAspect=4" of settings.ini, ahead of
// whatever the settings.ini beside the page holds, so that the page's own
// address wins (the INI reader takes a key's first line). The values are
// then read by the INI reader like any file's.
#pragma once

#include <string>
#include <string_view>

namespace cw::web {

// The INI lines of a query string (with or without its leading '?'): each
// name=value pair percent-decoded ('+' a space) on its own line. A pair that
// could change the document's shape is left out: a name that is empty, that
// holds '=', or that would start a section or a comment; a value keeps what
// comes before its first line break or NUL, which would end the line.
std::string settings_from_query(std::string_view query);

// The settings document: the query's lines, then the file's text (without
// its byte-order mark; from UTF-16 where the mark says so).
std::string settings_document(std::string_view query, std::string_view file);

// UTF-16 text behind its byte-order mark (FF FE or FE FF) as UTF-8.
std::string utf16_to_utf8(std::string_view file);

}  // namespace cw::web
