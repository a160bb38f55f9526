// picture.h — where the served panel's gauge pictures come from.
//
// After every panel update the session asks its PictureSource for each visible gauge's
// picture and sends the page only the pictures whose bytes changed. A source draws what the
// host would draw for the gauge (Gauge::drawn()) at the gauge's pixel size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {
class Gauge;
}

namespace serve {

struct Picture {
  std::string mime;   // "image/png", "image/svg+xml"
  std::string bytes;  // the encoded picture
};

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual Picture draw(const host::Gauge& gauge, int32_t width, int32_t height) = 0;
};

// An outline drawing of what the host draws, as SVG: the face, each needle as a line at its
// angle, each Icon, Slider and Sprite as a labelled box at its place, each String's text. Enough
// to see every lever move and every needle turn without the gauges' artwork.
std::unique_ptr<PictureSource> outline_pictures();

}  // namespace serve
