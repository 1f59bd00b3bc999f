// The module's surface for the page's script (the Emscripten build only): plain C calls on
// bytes the script put in the module's memory. Each call leaves its results in slots the
// script reads straight after: 0 the bytes, 1 the messages, 2 the name.
#include <array>
#include <cstddef>
#include <new>
#include <string>

#include "frontends/web/web_session.h"
#include "platform/terminal/glyphs.h"

namespace {

using verdanix::web::WebSession;
using verdanix::web::WorkResult;

WebSession& session() {
  static WebSession the_session;
  return the_session;
}

std::array<std::string, 3> g_results;
std::string g_incoming;  ///< the bytes of the file being opened

void keep(WorkResult result) {
  g_results = {std::move(result.bytes), std::move(result.messages), std::move(result.name)};
}

std::string text_of(const char* bytes, std::size_t size) {
  return size == 0 ? std::string() : std::string(bytes, size);
}

}  // namespace

extern "C" {

/// Room for the bytes of the file the next vx_open keeps, filled by the script; null when
/// there is no memory for them.
char* vx_incoming(std::size_t size) {
  try {
    g_incoming.assign(size, '\0');
  } catch (const std::bad_alloc&) {
    g_incoming = std::string();
    return nullptr;
  }
  return g_incoming.data();
}

/// Opens (or, when `adding`, adds) the file of the bytes put in vx_incoming's room; the
/// name it is kept by in slot 2, and a message, if it could not be kept, in slot 1.
void vx_open(const char* name, std::size_t name_size, int adding) {
  keep({});
  try {
    g_results[2] = WebSession::kept_name(text_of(name, name_size));
    if (adding != 0) {
      session().add(text_of(name, name_size), std::move(g_incoming));
    } else {
      session().open(text_of(name, name_size), std::move(g_incoming));
    }
  } catch (const std::bad_alloc&) {
    g_results[1] = verdanix::web::kOutOfMemoryMessage;
  }
  g_incoming = std::string();
}

void vx_catalog() {
  keep(session().catalog_json());
}

void vx_listing(const char* place, std::size_t size) {
  keep(session().listing(text_of(place, size)));
}

void vx_listings_zip() {
  keep(session().listings_zip());
}

/// The screens' rows joined by LF, 25 a screen, in slot 0.
void vx_screens(const char* place, std::size_t size) {
  keep({});
  try {
    const verdanix::web::ScreenPages pages = session().screen_pages(text_of(place, size));
    std::string& rows = g_results[0];
    for (const verdanix::web::ScreenText& screen : pages.screens) {
      for (const std::string& row : screen) {
        rows += row;
        rows += '\n';
      }
    }
    if (!rows.empty()) {
      rows.pop_back();
    }
    g_results[1] = pages.messages;
  } catch (const std::bad_alloc&) {
    keep({.bytes = {}, .name = {}, .messages = std::string(verdanix::web::kOutOfMemoryMessage)});
  }
}

/// The 256 glyphs of the cells, joined by LF, in slot 0.
void vx_glyphs() {
  keep({});
  for (int byte = 0; byte < 256; ++byte) {
    g_results[0] += (byte == 0 ? "" : "\n");
    g_results[0] += verdanix::cp437_glyph(static_cast<std::uint8_t>(byte));
  }
}

const char* vx_result(int slot) {
  return g_results.at(static_cast<std::size_t>(slot)).data();
}

std::size_t vx_result_size(int slot) {
  return g_results.at(static_cast<std::size_t>(slot)).size();
}

}  // extern "C"
