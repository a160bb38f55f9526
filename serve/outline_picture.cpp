// outline_picture.cpp — the outline drawing of a gauge: what the host draws, without artwork.
//
// Positions are the host's (Drawn): needles turn about their pivot, clockwise from +x with a
// calibration table; Icons show their chosen picture's id at their top-left; Sliders are a box
// at their displaced top-left; Moving strips show how far along their range they stand;
// Sprites a ring at their centre, turned; Strings their text in their box. Numbers are written
// with one decimal so that a picture changes only when what it shows changes.
#include <cmath>
#include <cstdio>
#include <string>

#include "host/panel_host.h"
#include "serve/picture.h"

namespace serve {
namespace {

// Builds one SVG text per gauge by walking its drawn elements once and appending shapes for each
// visible one. SVG paints in document order, so an element later in the list covers an earlier
// one. Coordinates go through number(), free text through escaped() and packed colours through
// colour() before they join the markup. Nothing is kept between calls, so the same elements at the
// same size give the same bytes.
constexpr double PI = 3.14159265358979323846;

// NaN and infinities become 0.0, because SVG attributes accept neither. 12.34 gives "12.3".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::isfinite(v) ? v : 0.0);
  return text;
}

// Drops control characters and every byte outside printable ASCII, so a multi-byte UTF-8 character
// vanishes whole and the markup stays well formed. "A&B" becomes "A&amp;B".
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f) out += c;
    }
  }
  return out;
}

// Red sits in the lowest byte, so 0x0000ff gives "#ff0000". The eight-byte buffer holds exactly
// the seven characters and the terminator.
std::string colour(uint32_t bgr) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", bgr & 0xff, (bgr >> 8) & 0xff,
                (bgr >> 16) & 0xff);
  return text;
}

class OutlinePictures final : public PictureSource {
 public:
  Picture draw(const host::Gauge& gauge, int32_t width, int32_t height) override {
    const double w = width, h = height;
    // Scaled to the shorter side, so a 100 × 80 gauge gets 32-pixel needles.
    const double needle_length = 0.4 * std::fmin(w, h);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(height) +
                      "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\" font-family=\"sans-serif\">";
    for (const host::Drawn& d : gauge.drawn()) {
      if (!d.visible) continue;
      switch (d.kind) {
        case ELEMENT_STATIC:
          // Only the static at depth 0 makes the face; other statics add nothing. The half-pixel
          // inset keeps the one-pixel outline inside the picture instead of clipping it at the
          // edge.
          if (d.depth == 0) {
            svg += "<rect x=\"0.5\" y=\"0.5\" width=\"" + number(w - 1) + "\" height=\"" +
                   number(h - 1) + "\" rx=\"4\" fill=\"#202428\" stroke=\"#6a7078\"/>";
            // A face narrower than 60 pixels shows its bitmap number in place of the gauge name.
            if (w >= 60) {
              svg += "<text x=\"" + number(w / 2) + "\" y=\"" + number(h - 8) +
                     "\" font-size=\"11\" fill=\"#8a9098\" text-anchor=\"middle\">" +
                     escaped(gauge.name()) + "</text>";
            } else {
              svg += "<text x=\"" + number(w / 2) + "\" y=\"" + number(h / 2 + 4) +
                     "\" font-size=\"9\" fill=\"#d0d4d8\" text-anchor=\"middle\">" +
                     std::to_string(d.bitmap) + "</text>";
            }
          }
          break;
        case ELEMENT_NEEDLE: {
          // SVG's y axis points down, so a growing angle turns clockwise without a sign change: 0
          // points right and 90 points straight down.
          const double a = d.angle_deg * PI / 180.0;
          svg += "<line x1=\"" + number(d.x) + "\" y1=\"" + number(d.y) + "\" x2=\"" +
                 number(d.x + needle_length * std::cos(a)) + "\" y2=\"" +
                 number(d.y + needle_length * std::sin(a)) +
                 "\" stroke=\"#f0f0f0\" stroke-width=\"3\" stroke-linecap=\"round\"/>";
          svg += "<circle cx=\"" + number(d.x) + "\" cy=\"" + number(d.y) +
                 "\" r=\"4\" fill=\"#f0f0f0\"/>";
          break;
        }
        // The box has a fixed size whatever the real picture measures; the number is centred 13
        // pixels in, half of the width of 26.
        case ELEMENT_ICON:
          svg += "<rect x=\"" + number(d.x) + "\" y=\"" + number(d.y) +
                 "\" width=\"26\" height=\"14\" fill=\"#3a4a3a\" stroke=\"#9c9\"/>";
          svg += "<text x=\"" + number(d.x + 13) + "\" y=\"" + number(d.y + 11) +
                 "\" font-size=\"10\" fill=\"#cfc\" text-anchor=\"middle\">" +
                 std::to_string(d.bitmap) + "</text>";
          break;
        case ELEMENT_SLIDER:
          svg += "<rect x=\"" + number(d.x) + "\" y=\"" + number(d.y) +
                 "\" width=\"30\" height=\"12\" fill=\"#c8a040\" stroke=\"#fff\"/>";
          break;
        case ELEMENT_MOVING:
          // Text is placed by its baseline, hence the 10 pixels added to y to hang it below the
          // element's position. A strip_y of 0.25 is written as "25.0".
          svg += "<text x=\"" + number(d.x) + "\" y=\"" + number(d.y + 10) +
                 "\" font-size=\"10\" fill=\"#ddd\">" + number(100 * d.strip_y) + "</text>";
          break;
        case ELEMENT_SPRITE: {
          // The sign is the opposite of the needle's, so a positive angle turns the line
          // counter-clockwise on screen. The line is a full diameter, which makes a half turn look
          // the same as none.
          const double a = -d.angle_deg * PI / 180.0;
          const double cx = d.x, cy = d.y, r = 0.25 * std::fmin(w, h);
          svg += "<circle cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" r=\"" + number(r) +
                 "\" fill=\"none\" stroke=\"#68c\" stroke-width=\"2\"/>";
          svg += "<line x1=\"" + number(cx - r * std::cos(a)) + "\" y1=\"" +
                 number(cy - r * std::sin(a)) + "\" x2=\"" + number(cx + r * std::cos(a)) +
                 "\" y2=\"" + number(cy + r * std::sin(a)) + "\" stroke=\"#68c\"/>";
          break;
        }
        case ELEMENT_STRING:
          svg += "<rect x=\"" + number(d.x) + "\" y=\"" + number(d.y) + "\" width=\"" +
                 std::to_string(d.box_w) + "\" height=\"" + std::to_string(d.box_h) +
                 "\" fill=\"" + colour(d.background_colour) + "\"/>";
          // Font size and baseline follow the box height: a 60 × 20 box gets 16-pixel text centred
          // at 30, with its baseline 15 below the top. The background is appended first so that it
          // lies under the text.
          svg += "<text x=\"" + number(d.x + d.box_w / 2.0) + "\" y=\"" +
                 number(d.y + d.box_h * 0.75) + "\" font-size=\"" + number(d.box_h * 0.8) +
                 "\" fill=\"" + colour(d.text_colour) + "\" text-anchor=\"middle\">" +
                 escaped(d.text) + "</text>";
          break;
        default:
          break;
      }
    }
    svg += "</svg>";
    return {"image/svg+xml", std::move(svg)};
  }
};

}  // namespace

std::unique_ptr<PictureSource> outline_pictures() { return std::make_unique<OutlinePictures>(); }

}  // namespace serve
