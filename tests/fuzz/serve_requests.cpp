// The live panel's requests under any body, given straight to the session's handlers as the
// server hands them a parsed JSON body (the HTTP checks before them are the server's tests').
// A request is carried out and answered with a JSON object, or refused with RequestError: a
// 4xx status and a message that says what was wrong. Nothing else escapes, and the panel goes
// on updating and describing itself after every request.
//
// The first byte chooses the request; the rest is its body.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "render/panel_config.h"
#include "serve/presets.h"
#include "serve/session.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

serve::PanelSession& session() {
  static serve::PanelSession* const made = new serve::PanelSession(
      render::read_panel_config(ORVIK_SOURCE_DIR "/tests/serve/systems.panel"), ORVIK_PLUGIN_DIR,
      serve::default_presets());
  return *made;
}

nlohmann::json answer(serve::PanelSession& s, unsigned choice, const nlohmann::json& body) {
  switch (choice % 7) {
    case 0: return s.mouse(body);
    case 1: return s.set_window(body);
    case 2: return s.set_failure(body);
    case 3: return s.set_var(body);
    case 4: return s.set_sim(body);
    case 5: return s.apply_preset(body);
    default: {
      // GET /api/var/<token>: the token as the path gives it.
      const uint32_t token = body.is_number_unsigned() ? body.get<uint32_t>() : 0;
      return s.get_var(token);
    }
  }
}

}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const unsigned choice = fuzz::take_byte(data, size);
  const nlohmann::json body =
      nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) return 0;  // the server answers 400 before any handler
  serve::PanelSession& s = session();
  try {
    const nlohmann::json reply = answer(s, choice, body);
    FUZZ_CHECK(reply.is_object(), "request %u answered %s", choice % 7, reply.dump().c_str());
  } catch (const serve::RequestError& e) {
    FUZZ_CHECK(e.status >= 400 && e.status < 500, "request %u refused with %d: %s", choice % 7,
               e.status, e.what());
    FUZZ_CHECK(std::string(e.what()).size() > 3, "request %u refused without a reason",
               choice % 7);
  }
  s.advance(1);
  FUZZ_CHECK(s.describe().is_object(), "the panel no longer describes itself");
  // A paused or slowed panel stays as the request left it; put it back for the next input.
  s.set_sim({{"paused", false}, {"speed", 1.0}, {"night", false}});
  return 0;
}
