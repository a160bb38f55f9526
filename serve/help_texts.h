// help_texts.h — the host's words for the panel: the tooltip of each mouse row, what a window
// button does, and what each failure key fails.
//
// A gauge's mouse rows name a tooltip only by a help id; the texts are the host's. Where the
// gauges give one id to two different controls (the generators share the battery's, the SBY
// button the go-around light's), or a row carries no id at all (most of the systems switches),
// the row's own text, looked up by gauge name and row, wins over the id's.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace serve {

// The text of `help_id`: empty for 0 (no tooltip), "Help 0xNNNN" for an id the host holds no
// text for, so that a panel builder still sees which id a row carries.
std::string help_text(uint32_t help_id);

// A row's own text, by its gauge's configuration name and its index in the mouse list.
struct RowText {
  const char* gauge;
  int row;
  const char* text;
};
std::span<const RowText> row_texts();
// The row's own text, or "" when it has none.
std::string row_text(std::string_view gauge, int row);

// What a click on a window button with `parameters` does, in words: "Show / hide Radio stack",
// "Open GPS, close Compass"; `window_title` names a window by number ("" for one the panel
// lacks, which is then named by its number). Without a parameter string a button toggles
// window 0; "" when the keys name no window (the button's help id then gives its tooltip).
std::string window_button_text(std::string_view parameters,
                               const std::function<std::string(int32_t)>& window_title);

// What a click on a window button with `parameters` does to which windows, in the order it does
// it: 'o' opens, 'c' closes, 't' shows or hides window `window`.
struct WindowButtonAction {
  char key;
  int32_t window;
  bool operator==(const WindowButtonAction&) const = default;
};
std::vector<WindowButtonAction> window_button_actions(std::string_view parameters);

// What failure key `key` fails, named from the instruments bound to it: "Airspeed indicator";
// "Failure key N" for a key no gauge of the aircraft is bound to.
std::string failure_name(uint32_t key);

}  // namespace serve
