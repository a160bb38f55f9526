// flight.h — the pilot's requests to the served panel: the stick, rudder, brakes and power
// levers from the page's keyboard and game controller, and the aircraft's failures by name.
//
//   POST /api/pilot    {"pitch": -1..1, "roll": -1..1, "rudder": -1..1, "brakes": 0..1,
//                       "power": 0..1 (both power levers), "power_step": -1..1 (each lever
//                       moved by it from where it stands)}
//                      pitch positive pulls the nose up, roll positive banks right; a field left
//                      out keeps its value. Answers the pilot's controls as they now stand.
//   POST /api/aircraft-failure  {"name": "engine_1", "failed": true}
//
// A field that is not a number in its range is answered 422 naming it; an unknown failure 404.
#pragma once

#include <nlohmann/json.hpp>

#include "host/sim_model.h"

namespace serve {

// Both take the request's JSON object and act on `sim` (and its host's variables); the caller
// holds the session's lock. They throw RequestError (serve/session.h) for a bad field.
nlohmann::json pilot_request(host::SimModel& sim, host::SimVars& vars, const nlohmann::json& request);
nlohmann::json aircraft_failure_request(host::SimModel& sim, const nlohmann::json& request);
// The failures the model knows, for the page's list.
nlohmann::json aircraft_failures();

}  // namespace serve
