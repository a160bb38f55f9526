// systems.h — the gauge headers of the systems switches and annunciators, for the Linkage record.
//
// Each family is one table of headers, indexed by the gauge's id below; module.cpp lists them in
// the gauge table's order, one gauge per line.
#pragma once

#include "frame/gauge.h"

// The twenty-six switches (engine/switches.cpp), in the order of their member table.
enum SwitchId : int {
  ACBUS1_SWITCH,
  ACBUS2_SWITCH,
  SEATBELTS_SWITCH,
  NOSMOKING_SWITCH,
  OPENLEFT_SWITCH,
  OPENRIGHT_SWITCH,
  DUMMY_SWITCH1,
  DUMMY_SWITCH2,
  DUMMY_SWITCH3,
  DUMMY_SWITCH4,
  MAIN_FUEL_PUMP_SWITCH_LEFT,
  MAIN_FUEL_PUMP_SWITCH_RIGHT,
  SHUT_OFF_VALVE_LEFT,
  SHUT_OFF_VALVE_RIGHT,
  BATTERY_SWITCH,
  GENERATOR_LEFT,
  GENERATOR_RIGHT,
  BEACON_LIGHTS_SWITCH,
  LANDING_LIGHTS_SWITCH,
  NAV_LIGHTS_SWITCH,
  PANEL_LIGHTS_SWITCH,
  STROBE_LIGHTS_SWITCH,
  TAXI_LIGHTS_SWITCH,
  PROP_SYNCH,
  STARTER_SWITCH,
  CROSS_FEED_SWITCH,
  SWITCH_COUNT
};

struct SwitchGaugeTable {
  GaugeHeader gauge[SWITCH_COUNT];
};

extern SwitchGaugeTable switch_gauges;

// The fifteen lamps and flow indicators (engine/annunciators.cpp), in the order of their
// member table.
enum AnnunciatorId : int {
  SEATBELTS_ANNUNCIATOR,
  NOSMOKING_ANNUNCIATOR,
  OPENLEFT_ANNUNCIATOR,
  OPENRIGHT_ANNUNCIATOR,
  ANNUNCIATOR_ACBUS1,
  ANNUNCIATOR_ACBUS2,
  FUELPUMP_LIGHT_LEFT,
  FUELPUMP_LIGHT_RIGHT,
  CROSSFEED_LAMP,
  FIRE_VALVE_LIGHT_LEFT,
  FIRE_VALVE_LIGHT_RIGHT,
  ANNUNCIATOR_BATTERY,
  ANNUNCIATOR_GEN_LEFT,
  ANNUNCIATOR_GEN_RIGHT,
  ANNUNCIATOR_STARTER,
  ANNUNCIATOR_COUNT
};

struct AnnunciatorGaugeTable {
  GaugeHeader gauge[ANNUNCIATOR_COUNT];
};

extern AnnunciatorGaugeTable annunciator_gauges;
