// flight.cpp — the pilot's controls and the aircraft's failures, as the page sends them.
#include "serve/flight.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "serve/session.h"

namespace serve {
namespace {

using json = nlohmann::json;

// pilot_request writes, steps and reads back the levers under these numbers. The presets in
// serve/layout.cpp use the same two as POWER_LEVER_1 and POWER_LEVER_2, so a change has to reach
// both files.
constexpr uint32_t VAR_POWER_LEVER_1 = 558, VAR_POWER_LEVER_2 = 568;

// The field's number, kept within [low, high]; absent: `fallback`.
double ranged(const json& request, const char* name, double low, double high, double fallback) {
  if (!request.contains(name)) return fallback;
  const json& v = request[name];
  // The type is tested first because get<double>() throws the JSON library's own error on a string
  // or a null. A null counts as present, so it is refused and does not give `fallback`.
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < low ||
      v.get<double>() > high) {
    throw RequestError(422, std::string("\"") + name + "\" must be a number from " +
                                json(low).dump() + " to " + json(high).dump() + ", not " + v.dump());
  }
  return v.get<double>();
}

// contains() answers false on an array or a number, so without this check such a body would pass
// for a request that leaves every field out.
void need_object(const json& request) {
  if (!request.is_object()) throw RequestError(400, "the body must be a JSON object");
}

}  // namespace

json pilot_request(host::SimModel& sim, host::SimVars& vars, const json& request) {
  need_object(request);
  host::SimModel::Pilot p = sim.pilot();
  p.pitch = ranged(request, "pitch", -1, 1, p.pitch);
  p.roll = ranged(request, "roll", -1, 1, p.roll);
  p.rudder = ranged(request, "rudder", -1, 1, p.rudder);
  p.brakes = ranged(request, "brakes", 0, 1, p.brakes);
  if (request.contains("power")) {
    const double power = ranged(request, "power", 0, 1, 0);
    vars.set(VAR_POWER_LEVER_1, power);
    vars.set(VAR_POWER_LEVER_2, power);
  }
  if (request.contains("power_step")) {  // each lever moved from where it stands
    const double step = ranged(request, "power_step", -1, 1, 0);
    // Each lever is clamped on its own: levers at 0.9 and 0.5 with a step of 0.25 end at 1.0 and
    // 0.75. A "power" in the same request is written before this, so the step is added to it.
    for (const uint32_t lever : {VAR_POWER_LEVER_1, VAR_POWER_LEVER_2})
      vars.set(lever, std::clamp(vars.get(lever) + step, 0.0, 1.0));
  }
  sim.set_pilot(p);
  return {{"pitch", p.pitch},
          {"roll", p.roll},
          {"rudder", p.rudder},
          {"brakes", p.brakes},
          {"power", {vars.get(VAR_POWER_LEVER_1), vars.get(VAR_POWER_LEVER_2)}}};
}

json aircraft_failure_request(host::SimModel& sim, const json& request) {
  need_object(request);
  if (!request.contains("name") || !request["name"].is_string())
    throw RequestError(422, "\"name\" must name a failure: " + aircraft_failures().dump());
  if (!request.contains("failed") || !request["failed"].is_boolean())
    throw RequestError(422, "\"failed\" must be true or false");
  const std::string name = request["name"].get<std::string>();
  const bool failed = request["failed"].get<bool>();
  if (!sim.set_failure(name, failed))
    throw RequestError(404, "no failure \"" + name + "\"; the aircraft's are " + aircraft_failures().dump());
  return {{"name", name}, {"failed", failed}};
}

// Starting from array() makes an empty list come out as [] and not as null.
json aircraft_failures() {
  json names = json::array();
  for (const char* name : host::SimModel::failure_names()) names.push_back(name);
  return names;
}

}  // namespace serve
