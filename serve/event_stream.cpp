// event_stream.cpp — server-sent event framing and the connection's gzip stream.
#include "serve/event_stream.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>

namespace serve {

std::string event_frames(const std::vector<std::string>& messages) {
  if (messages.empty()) return ": still here\n\n";
  std::size_t size = 0;
  for (const std::string& m : messages) size += m.size() + 8;
  std::string out;
  out.reserve(size);
  for (const std::string& m : messages) {
    out += "data: ";
    out += m;
    out += "\n\n";
  }
  return out;
}

bool accepts_gzip(std::string_view header) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
  };
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const std::size_t semicolon = item.find(';');
    const std::string_view coding = trim(item.substr(0, semicolon));
    if (!same(coding, "gzip") && !same(coding, "x-gzip") && coding != "*") continue;
    if (semicolon == std::string_view::npos) return true;
    // "gzip;q=0" (or 0.0, 0.000) refuses it; any other weight takes it.
    std::string_view weight = trim(item.substr(semicolon + 1));
    if (weight.size() < 2 || std::tolower(static_cast<unsigned char>(weight[0])) != 'q' ||
        weight[1] != '=') {
      return true;
    }
    weight = trim(weight.substr(2));
    bool zero = !weight.empty() && weight[0] == '0';
    for (std::size_t i = 1; zero && i < weight.size(); ++i) {
      zero = (i == 1 && weight[i] == '.') || (i > 1 && weight[i] == '0');
    }
    if (!zero) return true;
  }
  return false;
}

namespace {

// Compresses all of `text` into a string and flushes it as asked.
std::string deflate_all(z_stream_s* z, std::string_view text, int flush, bool& failed) {
  if (failed) return {};
  std::string out;
  // A flush adds at most a few bytes beyond deflate's bound for the text.
  out.resize(deflateBound(z, text.size()) + 16);
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z->avail_in = static_cast<uInt>(text.size());
  std::size_t written = 0;
  for (;;) {
    z->next_out = reinterpret_cast<Bytef*>(out.data() + written);
    z->avail_out = static_cast<uInt>(out.size() - written);
    const int result = deflate(z, flush);
    written = out.size() - z->avail_out;
    if (result != Z_OK && result != Z_BUF_ERROR) {
      deflateEnd(z);
      failed = true;
      return {};
    }
    // Done once all the input is taken and the flush did not fill the room given.
    if (z->avail_in == 0 && z->avail_out != 0) break;
    out.resize(out.size() * 2);
  }
  out.resize(written);
  return out;
}

}  // namespace

DeflateStream::DeflateStream(int level) : z_(std::make_unique<z_stream_s>()) {
  // Window bits -15: raw deflate, the full 32 KiB of history (a few seconds of updates); memory
  // level 8, zlib's default.
  if (deflateInit2(z_.get(), level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    failed_ = true;
  }
}

DeflateStream::~DeflateStream() {
  if (!failed_) deflateEnd(z_.get());
}

std::string DeflateStream::write(std::string_view text, bool forget) {
  return deflate_all(z_.get(), text, forget ? Z_FULL_FLUSH : Z_SYNC_FLUSH, failed_);
}

}  // namespace serve
