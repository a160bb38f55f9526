// panel_session.h — the one stand-in host that the fuzz targets of parameter strings install
// their gauges in: made on the first input, with the panel's libraries loaded, and kept for the
// whole run (one host exists at a time, and loading once keeps each input quick).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/panel_host.h"

namespace fuzz {

struct PanelSession {
  host::PanelHost panel;
  host::Module* instr = nullptr;
  host::Module* engine = nullptr;
  host::Module* buttons = nullptr;
};

inline PanelSession& panel_session() {
  static PanelSession* const session = [] {
    auto* made = new PanelSession;
    const std::string plugins = ORVIK_PLUGIN_DIR;
    made->instr = &made->panel.load(plugins + "/Orvik_Instr.so");
    made->engine = &made->panel.load(plugins + "/Orvik_Engine.so");
    made->buttons = &made->panel.load(plugins + "/Window_Buttons.so");
    return made;
  }();
  return *session;
}

// A parameter string as the host hands it to a gauge: a C string, so it ends at its first NUL.
inline std::string parameter_text(std::string_view input) {
  return std::string(input.substr(0, input.find('\0')));
}

// The rule every parameter key follows: the first occurrence of `keyword`, unless one of the
// comment characters "/", "#" or "'" stands before it; npos when there is none.
inline std::size_t keyword_at(std::string_view text, std::string_view keyword) {
  for (std::size_t at = 0;; ++at) {
    if (text.substr(at, keyword.size()) == keyword) return at;
    if (at >= text.size() || text[at] == '/' || text[at] == '#' || text[at] == '\'')
      return std::string_view::npos;
  }
}

}  // namespace fuzz
