// The parameter strings of the engine gauges and of the radio altimeter, installed through the
// stand-in host. An engine gauge installed with any string reads and sends exactly what the same
// gauge installed with the bare number of the engine the string selects does (the first of the
// keywords "1" to "4" outside a comment, else engine 1), and then updates; the radio altimeter
// arms its callouts, and makes its sound device, exactly when "s" outside a comment is directly
// followed by a number whose value is 1.
//
// The first byte chooses the gauge; the rest is the parameter string.
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/trace.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/panel_session.h"

namespace {

// The engine gauges that follow their parameter string.
constexpr std::array<const char*, 11> ENGINE_GAUGES = {
    "Torque",   "T5_Temp",  "Gas Generator RPM",      "Propeller RPM",
    "Oil_Temp", "Fuel_Flow", "Hydr_Press_Indicator", "Brakes_Press_Indicator",
    "Amp_Volt_Meter", "Starter_Switch", "Annunciator_Starter"};

// What an installed gauge reads and sends: every element's source tokens in tree order, then
// every mouse row's event id.
std::vector<uint32_t> targets_of(const host::Gauge& gauge) {
  std::vector<uint32_t> out;
  for (const GaugeElement* e : gauge.elements()) {
    switch (e->kind) {
      case ELEMENT_NEEDLE: out.push_back(reinterpret_cast<const NeedleElement*>(e)->var.token); break;
      case ELEMENT_ICON: out.push_back(reinterpret_cast<const IconElement*>(e)->var.token); break;
      case ELEMENT_STRING:
        for (const SimVar& v : reinterpret_cast<const StringElement*>(e)->var) out.push_back(v.token);
        break;
      case ELEMENT_SLIDER: {
        auto* s = reinterpret_cast<const SliderElement*>(e);
        out.insert(out.end(), {s->var_x.token, s->var_y.token});
        break;
      }
      case ELEMENT_MOVING: {
        auto* m = reinterpret_cast<const MovingElement*>(e);
        out.insert(out.end(), {m->var_x.token, m->var_y.token});
        break;
      }
      case ELEMENT_SPRITE: {
        auto* s = reinterpret_cast<const SpriteElement*>(e);
        out.insert(out.end(), {s->var_x.token, s->var_y.token, s->var_angle.token});
        break;
      }
      default: break;
    }
  }
  for (std::size_t i = 0; i < gauge.mouse_row_count(); ++i) out.push_back(gauge.mouse_rows()[i].event_id);
  return out;
}

int expected_engine(const std::string& text) {
  for (int engine = 1; engine <= 4; ++engine)
    if (fuzz::keyword_at(text, std::to_string(engine)) != std::string::npos) return engine;
  return 1;
}

// The gauge as installed with "1" to "4", taken once.
const std::vector<uint32_t>& reference(const char* gauge, int engine) {
  static std::map<std::pair<std::string, int>, std::vector<uint32_t>> made;
  auto [at, fresh] = made.try_emplace({gauge, engine});
  if (fresh) {
    fuzz::PanelSession& s = fuzz::panel_session();
    host::Gauge& g = s.panel.install(*s.engine, gauge, std::to_string(engine));
    at->second = targets_of(g);
    s.panel.remove(g);
  }
  return at->second;
}

bool arms_callouts(const std::string& text) {
  const std::size_t s = fuzz::keyword_at(text, "s");
  if (s == std::string::npos) return false;
  std::size_t end = s + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const std::string digits = text.substr(s + 1, end - s - 1);
  const std::size_t first = digits.find_first_not_of('0');
  return first != std::string::npos && digits.substr(first) == "1";
}

std::size_t devices_created() {
  std::size_t n = 0;
  for (const TraceEntry& e : trace_entries()) n += e.op == TRACE_DEVICE_CREATE;
  return n;
}

}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const unsigned choice = fuzz::take_byte(data, size);
  const std::string text = fuzz::parameter_text(fuzz::as_text(data, size));
  fuzz::PanelSession& s = fuzz::panel_session();

  if (choice % 12 == 11) {
    trace_clear();
    host::Gauge& ra = s.panel.install(*s.instr, "Radio_Altimeter", text);
    const bool armed = devices_created() != 0;
    FUZZ_CHECK(armed == arms_callouts(text), "\"%s\": callouts %s", text.c_str(),
               armed ? "armed" : "not armed");
    s.panel.vars().set(614, 3000.0 - 37.0 * static_cast<double>(text.size()));
    s.panel.update(2);
    s.panel.remove(ra);
    return 0;
  }

  const char* name = ENGINE_GAUGES[choice % 12];
  const int engine = expected_engine(text);
  host::Gauge& g = s.panel.install(*s.engine, name, text);
  FUZZ_CHECK(targets_of(g) == reference(name, engine), "%s with \"%s\" is not engine %d's", name,
             text.c_str(), engine);
  s.panel.update(2);
  FUZZ_CHECK(g.drawn().size() <= g.elements().size(), "%s drew %zu of %zu elements", name,
             g.drawn().size(), g.elements().size());
  s.panel.remove(g);
  return 0;
}
