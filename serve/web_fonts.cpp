// web_fonts.cpp — finding the page's typefaces through fontconfig, and their addresses.
#include "serve/web_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace serve {

namespace {

struct Wanted {
  const char* family;
  const char* style;  // fontconfig's style name
  int weight;
  const char* package;
};

// What the drawing rules name: B612 for every String and the placeholder's bold label, DSEG7
// Classic for "Quartz".
constexpr Wanted WANTED[] = {
    {"B612", "Regular", 400, "fonts-b612"},
    {"B612", "Bold", 700, "fonts-b612"},
    {"DSEG7 Classic", "Regular", 400, "fonts-dseg"},
};

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The file of the installed face of exactly this family and style, or empty: fontconfig
// answers its nearest face for any request, so its family and style are checked.
std::string file_of(FcConfig* config, const Wanted& wanted) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted.family));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(wanted.style));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return {};
  std::string file;
  FcChar8* family = nullptr;
  FcChar8* style = nullptr;
  FcChar8* path = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
      FcPatternGetString(match, FC_STYLE, 0, &style) == FcResultMatch &&
      FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
      same_name(reinterpret_cast<const char*>(family), wanted.family) &&
      same_name(reinterpret_cast<const char*>(style), wanted.style)) {
    file = reinterpret_cast<const char*>(path);
  }
  FcPatternDestroy(match);
  return file;
}

// 64-bit FNV-1a of the file, as 16 hexadecimal digits: enough to tell two files apart.
std::string content_hash(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(h));
  return digits;
}

}  // namespace

WebFonts find_web_fonts() {
  WebFonts fonts;
  FcConfig* config = FcInitLoadConfigAndFonts();
  for (const Wanted& wanted : WANTED) {
    const std::string name = std::string(wanted.family) + " " + wanted.style;
    const std::string file = config != nullptr ? file_of(config, wanted) : std::string();
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (!file.empty() && in) bytes << in.rdbuf();
    const std::string extension = std::filesystem::path(file).extension().string();
    const char* mime = extension == ".otf" ? "font/otf"
                       : extension == ".ttf" ? "font/ttf"
                       : extension == ".woff2" ? "font/woff2"
                                               : nullptr;
    if (file.empty() || !in || bytes.str().empty() || mime == nullptr) {
      fonts.missing.push_back(name + " (" + wanted.package + ")");
      continue;
    }
    WebFontFace face;
    face.family = wanted.family;
    face.weight = wanted.weight;
    face.bytes = bytes.str();
    face.mime = mime;
    std::string stem;
    for (char c : name) stem += c == ' ' ? '-' : c;
    face.path = "/api/font/" + stem + "-" + content_hash(face.bytes) + extension;
    fonts.faces.push_back(std::move(face));
  }
  if (config != nullptr) FcConfigDestroy(config);
  return fonts;
}

const WebFontFace* web_font_at(const WebFonts& fonts, const std::string& path) {
  for (const WebFontFace& face : fonts.faces) {
    if (face.path == path) return &face;
  }
  return nullptr;
}

}  // namespace serve
