// engine_gauge_table.h — the names of Orvik_Engine's gauges as its gauge table lists them, in
// table order: the engine instruments, with the switches and lamps of the systems among them.
#pragma once

namespace raw {

inline const char* const ENGINE_GAUGE_TABLE[] = {
    "Torque", "T5_Temp", "Gas Generator RPM", "Propeller RPM", "Oil_Press", "Oil_Temp",
    "OAT_Indicator", "Fuel_Press", "Hydr_Press_Indicator", "Prop_Synch", "Taxi_Lights_Switch",
    "Strobe_Lights_Switch", "Nav_Lights_Switch", "Landing_Lights_Switch", "Panel_Lights_Switch",
    "Beacon_Lights_Switch", "Dummy_Switch1", "Dummy_Switch2", "Dummy_Switch3", "Dummy_Switch4",
    "SeatBelts_Switch", "NoSmoking_Switch", "SeatBelts_Annunciator", "NoSmoking_Annunciator",
    "Generator_Left", "Generator_Right", "Battery_Switch", "Annunciator_Gen_Left",
    "Annunciator_Gen_Right", "Annunciator_Battery", "OpenLeft_Annunciator",
    "OpenRight_Annunciator", "OpenLeft_Switch", "OpenRight_Switch", "Starter_Switch",
    "Annunciator_Starter", "Amp_Volt_Meter", "Annunciator_ACBus1", "Annunciator_ACBus2",
    "ACBus1_Switch", "ACBus2_Switch", "Fuel_Flow", "Fuel_Quantity_Left", "Fuel_Quantity_Right",
    "Shut_Off_Valve_Left", "Shut_Off_Valve_Right", "Fire_Valve_Light_Left",
    "Fire_Valve_Light_Right", "Main_Fuel_Pump_Switch_Left", "Main_Fuel_Pump_Switch_Right",
    "FuelPump_Light_Left", "FuelPump_Light_Right", "Cross_Feed_Switch", "CrossFeed_Lamp",
    "Fuel_Consumption", "Brakes_Press_Indicator", "Throttle_Quadrant", "Flaps_Lever",
    "Autofeather",
};

}  // namespace raw
