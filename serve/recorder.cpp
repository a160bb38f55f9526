// recorder.cpp — the live page's flight as JSON lines: inputs, per-update digests, observations.
#include "serve/recorder.h"

#include <cstdio>
#include <cstring>

namespace serve {

using nlohmann::json;

// Folds each update's variables, happenings and pictures into FNV-1a digests and writes them as
// one short line, with fuller observations at intervals. The seed lets calls be chained: hashing
// two pieces in turn equals hashing them joined, and zero bytes return the seed. happened() and
// picture() add to running digests that updated() writes and clears, so they must come before the
// updated() call they belong to.
uint64_t digest(const void* data, std::size_t bytes, uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = seed;
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

namespace {

std::string hex(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// Truncates an existing file, and throws at once if it cannot be opened.
Recorder::Recorder(const std::filesystem::path& file) : file_(file, std::ios::binary | std::ios::trunc), out_(&file_) {
  if (!file_) throw RecordError("--record: cannot write '" + file.string() + "'");
}

// The stream is borrowed and must outlive the recorder.
Recorder::Recorder(std::ostream& out) : out_(&out) {}

void Recorder::line(const json& j) {
  *out_ << j.dump() << '\n';
  // Flushed per line, so a process that stops abruptly leaves the finished lines behind.
  out_->flush();
}

void Recorder::start(uint64_t update, const std::filesystem::path& panel_file,
                     const std::string& panel_text, const json& gauges,
                     const std::vector<uint32_t>& tokens) {
  tokens_.insert(tokens.begin(), tokens.end());
  line({{"recording", "orvik-serve"}, {"version", 1}, {"update", update},
        {"panel_file", panel_file.string()}, {"panel", panel_text}, {"gauges", gauges},
        {"tokens", tokens}});
}

void Recorder::input(uint64_t update, const char* kind, const json& request) {
  // A token named by a request joins the watched set, so later digests and observations cover it.
  // Negative, fractional or text tokens are skipped, yet the request is still written.
  if (request.is_object() && request.contains("token") && request["token"].is_number_unsigned()) {
    tokens_.insert(request["token"].get<uint32_t>());
  }
  line({{"update", update}, {"input", kind}, {"request", request}});
}

void Recorder::happened(const json& entry) {
  const std::string kind = entry.value("kind", "");
  const uint64_t update = entry.value("update", uint64_t{0});
  std::string text;
  if (kind == "event") {
    const uint32_t id = entry.value("id", 0u), parameter = entry.value("parameter", 0u);
    events_.push_back({id, parameter, update});
    text = "e" + std::to_string(id) + ":" + std::to_string(parameter);
  } else if (kind == "sound") {
    const std::string library = entry.value("library", "");
    const uint32_t id = entry.value("resource", 0u);
    sounds_.push_back({library, id, update});
    text = "s" + library + ":" + std::to_string(id);
  } else if (kind == "window") {
    text = "w" + entry.value("action", "") + ":" + std::to_string(entry.value("window", 0u));
  } else {
    // Other kinds leave the digest untouched.
    return;
  }
  // Seeding with the previous digest makes order count; event 5 with parameter 0 is hashed as
  // "e5:0".
  happened_digest_ = digest(text.data(), text.size(), happened_digest_ ^ update);
}

void Recorder::picture(uint32_t gauge, const std::string& drawn) {
  // The gauge number is hashed first, so equal drawings on different gauges still differ.
  picture_digest_ = digest(drawn.data(), drawn.size(), digest(&gauge, sizeof gauge, picture_digest_));
}

void Recorder::updated(uint64_t update, const host::SimVars& vars) {
  uint64_t v = 1469598103934665603ull;
  for (uint32_t token : tokens_) {
    const SimValue value = vars.value(token);
    v = digest(&token, sizeof token, v);
    v = digest(&value, sizeof value, v);
  }
  line({{"u", update}, {"v", hex(v)}, {"e", hex(happened_digest_)}, {"p", hex(picture_digest_)}});
  // Back to zero, so an update with no happenings writes sixteen zeros for "e".
  happened_digest_ = 0;
  picture_digest_ = 0;
  // Update 0 also passes this test.
  if (update % OBSERVE_EVERY_UPDATES == 0) {
    json values = json::object();
    for (uint32_t token : tokens_) {
      values[std::to_string(token)] =
          vars.is_integer(token) ? static_cast<double>(vars.get_int(token)) : vars.get(token);
    }
    line({{"update", update}, {"observed", {{"vars", values}, {"events", events_}, {"sounds", sounds_}}}});
    events_ = json::array();
    sounds_ = json::array();
  }
}

void Recorder::finish(uint64_t update) {
  // A repeated call writes no second end line.
  if (finished_) return;
  finished_ = true;
  line({{"update", update}, {"end", true}});
}

}  // namespace serve
