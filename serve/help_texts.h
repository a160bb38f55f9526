// help_texts.h — the host's tooltip text for a mouse row's help id.
#pragma once

#include <cstdint>
#include <string>

namespace serve {

// The tooltip the host shows for `help_id`; empty for 0 (no tooltip), "Help 0xNNNN" for an id
// the host holds no text for.
std::string help_text(uint32_t help_id);

}  // namespace serve
