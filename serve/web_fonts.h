// web_fonts.h — the typefaces the page draws its readouts in (B612, and DSEG7 Classic for the
// seven-segment "Quartz" face), found on this machine at start through fontconfig, as the
// renderer finds them, and handed to the page as web fonts: a browser on another device (a
// tablet beside the desktop) has them without installing anything.
//
//   serve::WebFonts fonts = serve::find_web_fonts();
//   for (const auto& f : fonts.faces) …   // f.path "/api/font/B612-Regular-3f2a….otf"
//   for (const auto& m : fonts.missing) … // "DSEG7 Classic Regular (fonts-dseg)"
//
// A face's address carries a hash of the file's bytes, so it always holds the same file and
// the browser keeps it.
#pragma once

#include <string>
#include <vector>

namespace serve {

struct WebFontFace {
  std::string family;  // as the page names it: "B612", "DSEG7 Classic"
  int weight = 400;    // CSS weight: 400 regular, 700 bold
  std::string path;    // the address it is served at
  std::string mime;    // "font/otf", "font/ttf"
  std::string bytes;   // the file
};

struct WebFonts {
  std::vector<WebFontFace> faces;
  std::vector<std::string> missing;  // faces not found: "<family> <style> (<Debian package>)"
};

// The page's faces found on this machine. Never throws: a face that is not installed is named
// in `missing`, and the page falls back to what the browser has.
WebFonts find_web_fonts();

// The face served at `path`, or nullptr.
const WebFontFace* web_font_at(const WebFonts& fonts, const std::string& path);

}  // namespace serve
