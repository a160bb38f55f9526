// server_test.cpp — orvik-serve over HTTP: what only the page it handed out may do, every
// refusal with its status and message, and no file outside the page's folder.
#include <gtest/gtest.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "serve/event_stream.h"
#include "serve/server.h"
#include "serve_test.h"

namespace {

using nlohmann::json;
using namespace serve_test;

// headers() compares pointers with this constant, not text, so pass OWN itself: another "own"
// literal need not have the same address and would be sent as a plain value.
constexpr const char* OWN = "own";  // stands for this server's own Host, Origin or token

// One session and one server, on a thread of its own, serve a whole suite. Tests therefore see
// what earlier ones left behind: log entries, variables set and switches pressed.
class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The static pointer takes over ownership from the unique_ptr; TearDownTestSuite deletes it.
    session_ = test_session().release();
    // The server works on the session by reference, so the session has to outlive it. Port 0 lets
    // the system pick a free port, so runs side by side do not collide.
    server_ = new serve::PanelServer(*session_, {.bind_address = "127.0.0.1",
                                                 .port = 0,
                                                 .web_dir = SERVE_WEB_DIR,
                                                 .token = {}});
    // Binding on this thread, before the listener starts, means port() already gives the real
    // number when the first test asks for it.
    server_->bind();
    thread_ = new std::thread([] { server_->listen(); });
  }
  static void TearDownTestSuite() {
    // The order matters: stop() makes listen() return, join() waits for that, and only then can
    // the server go, followed by the session it refers to.
    server_->stop();
    thread_->join();
    delete thread_;
    delete server_;
    delete session_;
  }

  // Put together on each call, because the port is known only after bind().
  static std::string own_host() { return "127.0.0.1:" + std::to_string(server_->port()); }

  // Each call makes a new client, so requests share no connection or settings. The ten-second read
  // timeout turns a server that never answers into a failed request instead of a hung run.
  static httplib::Client client() {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_url_encode(false);  // paths go out exactly as written
    c.set_read_timeout(10, 0);
    return c;
  }

  // Headers for a request: nullptr leaves one out, OWN gives this server's own.
  static httplib::Headers headers(const char* host, const char* origin, const char* token) {
    // For example, headers(OWN, nullptr, OWN) is a read by the page: the right Host and token, and
    // no Origin.
    httplib::Headers h;
    if (host != nullptr) h.emplace("Host", host == OWN ? own_host() : std::string(host));
    if (origin != nullptr) {
      h.emplace("Origin", origin == OWN ? "http://" + own_host() : std::string(origin));
    }
    if (token != nullptr) h.emplace("X-Orvik-Token", token == OWN ? server_->token() : token);
    return h;
  }

  // Sends a JSON body with the right Host, Origin and token, which is all a click needs to be let
  // through.
  static httplib::Result page_post(const std::string& path, const json& body) {
    return client().Post(path.c_str(), headers(OWN, OWN, OWN), body.dump(), "application/json");
  }

  // Static because SetUpTestSuite is static and runs before any test object exists.
  static serve::PanelSession* session_;
  static serve::PanelServer* server_;
  static std::thread* thread_;
};

serve::PanelSession* ServerTest::session_ = nullptr;
serve::PanelServer* ServerTest::server_ = nullptr;
std::thread* ServerTest::thread_ = nullptr;

// ================================================================================================
// Refusals
// ================================================================================================

struct Probe {
  // Also becomes part of the test's name, so names must still differ once their punctuation is
  // replaced by underscores.
  const char* name;
  const char* method;
  const char* path;
  // host, origin and token go to headers() unchanged: nullptr leaves the header out and OWN fills
  // in the server's own value.
  const char* host;
  const char* origin;
  const char* token;
  // Null in the GET rows, where neither type nor body is sent.
  const char* type;
  // A string rather than a pointer, so that a row owns text built at start-up, such as
  // PRESS.dump() or the oversized body.
  std::string body;
  int status;
  const char* says;  // part of the error message
};

// Has to stand above PROBES: objects in one file are initialised in order of definition, and the
// table calls PRESS.dump() while it is being built.
const json PRESS = {{"gauge", SWITCH}, {"action", "press"}, {"x", 40}, {"y", 40}};

// A row generally departs from a good request in one respect, so that its status and message point
// to a single check. A new row should keep its other headers right, or an earlier check may answer
// instead. The oversized body is exactly one byte over MAX_BODY_BYTES, which pins the limit
// itself.
const Probe PROBES[] = {
    // DNS rebinding: another name, or another port, in Host.
    {"foreign host", "GET", "/api/panel", "evil.example:8418", nullptr, OWN, nullptr, "", 421,
     "is not this server"},
    {"own address, other port", "GET", "/api/panel", "127.0.0.1:1", nullptr, OWN, nullptr, "",
     421, "is not this server"},
    {"foreign host on a click", "POST", "/api/mouse", "attacker.example", OWN, OWN,
     "application/json", PRESS.dump(), 421, "is not this server"},
    // Another page's requests.
    {"foreign origin reading", "GET", "/api/panel", OWN, "http://evil.example", OWN, nullptr, "",
     403, "only this server's own page"},
    {"foreign origin clicking", "POST", "/api/mouse", OWN, "http://evil.example", OWN,
     "application/json", PRESS.dump(), 403, "only this server's own page"},
    {"origin of another port", "POST", "/api/mouse", OWN, "http://127.0.0.1:1", OWN,
     "application/json", PRESS.dump(), 403, "only this server's own page"},
    {"click without origin", "POST", "/api/mouse", OWN, nullptr, OWN, "application/json",
     PRESS.dump(), 403, "must carry the page's Origin"},
    // The token.
    {"click without token", "POST", "/api/mouse", OWN, OWN, nullptr, "application/json",
     PRESS.dump(), 403, "must carry the panel's token"},
    {"click with a wrong token", "POST", "/api/mouse", OWN, OWN, "0123456789abcdef0123456789abcdef",
     "application/json", PRESS.dump(), 403, "not the panel's: it was made afresh with --new-token"},
    {"read without token", "GET", "/api/panel", OWN, nullptr, nullptr, nullptr, "", 403,
     "missing or wrong token"},
    {"stream without token", "GET", "/api/stream", OWN, nullptr, nullptr, nullptr, "", 403,
     "missing or wrong token"},
    {"sound without token", "GET", "/api/sound/serve_fixture/1.wav", OWN, nullptr, nullptr,
     nullptr, "", 403, "missing or wrong token"},
    {"page without token", "GET", "/", OWN, nullptr, nullptr, nullptr, "", 403,
     "stays the same when orvik-serve restarts"},
    {"page with a wrong token", "GET", "/?token=00", OWN, nullptr, nullptr, nullptr, "", 403,
     "stays the same when orvik-serve restarts"},
    // Bodies.
    {"form body", "POST", "/api/mouse", OWN, OWN, OWN, "application/x-www-form-urlencoded",
     "gauge=1", 415, "application/json"},
    {"oversized body", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     std::string(serve::PanelServer::MAX_BODY_BYTES + 1, ' '), 413, "larger than"},
    {"malformed JSON", "POST", "/api/mouse", OWN, OWN, OWN, "application/json", "{\"gauge\": 1,",
     400, "not JSON"},
    {"not an object", "POST", "/api/mouse", OWN, OWN, OWN, "application/json", "[1, 2]", 400,
     "JSON object"},
    {"missing field", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     json{{"gauge", SWITCH}}.dump(), 400, "missing field \"action\""},
    {"unknown action", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     json{{"gauge", SWITCH}, {"action", "wiggle"}}.dump(), 400, "press, drag, hold or release"},
    {"coordinate as text", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     json{{"gauge", SWITCH}, {"action", "press"}, {"x", "4"}, {"y", 4}}.dump(), 400,
     "whole number"},
    // Unknown things and values out of range.
    {"unknown gauge", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     json{{"gauge", 99}, {"action", "press"}, {"x", 1}, {"y", 1}}.dump(), 404, "no gauge 99"},
    {"point right of the gauge", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     json{{"gauge", SWITCH}, {"action", "press"}, {"x", 100000}, {"y", 4}}.dump(), 422,
     "field \"x\""},
    {"point above the gauge", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     json{{"gauge", SWITCH}, {"action", "press"}, {"x", 4}, {"y", -1}}.dump(), 422, "field \"y\""},
    {"drag with nothing held", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     json{{"gauge", SWITCH}, {"action", "drag"}, {"x", 4}, {"y", 4}}.dump(), 409,
     "is held for a drag"},
    {"unknown window", "POST", "/api/window", OWN, OWN, OWN, "application/json",
     json{{"window", 77}, {"shown", true}}.dump(), 404, "no window 77"},
    {"unknown failure key", "POST", "/api/failure", OWN, OWN, OWN, "application/json",
     json{{"key", 4242}, {"active", true}}.dump(), 404, "failure key 4242"},
    {"speed out of range", "POST", "/api/sim", OWN, OWN, OWN, "application/json",
     json{{"speed", 5}}.dump(), 422, "outside 0.25 .. 4"},
    {"unknown sim field", "POST", "/api/sim", OWN, OWN, OWN, "application/json",
     json{{"warp", 5}}.dump(), 400, "unknown field"},
    {"unknown preset", "POST", "/api/preset", OWN, OWN, OWN, "application/json",
     json{{"name", "loop"}}.dump(), 404, "no preset"},
    {"variable token 0", "POST", "/api/var", OWN, OWN, OWN, "application/json",
     json{{"token", 0}, {"value", 1}}.dump(), 422, "field \"token\""},
    {"variable token over 32 bits", "GET", "/api/var/4294967296", OWN, nullptr, OWN, nullptr, "",
     422, "over 4294967295"},
    {"unknown sound library", "GET", "/api/sound/Nonesuch/1.wav", OWN, nullptr, OWN, nullptr, "",
     404, "no library"},
    {"unknown sound id", "GET", "/api/sound/serve_fixture/999.wav", OWN, nullptr, OWN, nullptr,
     "", 404, "no sound 999"},
    // Bytes that are not UTF-8, and numbers no double holds: refused, never an encoding fault.
    {"host of bytes that are not UTF-8", "GET", "/api/panel", "\xff\xfe:1", nullptr, OWN,
     nullptr, "", 421, "is not this server"},
    {"origin of bytes that are not UTF-8", "GET", "/api/panel", OWN, "http://\xc3\x28", OWN,
     nullptr, "", 403, "only this server's own page"},
    {"number overflow", "POST", "/api/var", OWN, OWN, OWN, "application/json",
     "{\"token\": 74, \"value\": 1e999}", 400, "not JSON"},
    {"malformed non-ASCII body", "POST", "/api/mouse", OWN, OWN, OWN, "application/json",
     "{\"gauge\": \"\xff\xfe\x80", 400, "not JSON"},
    {"unknown request", "POST", "/api/launch", OWN, OWN, OWN, "application/json", "{}", 404,
     "nothing is served"},
    {"other method", "PUT", "/api/mouse", OWN, OWN, OWN, "application/json", PRESS.dump(), 405,
     "not served"},
};

// gtest finds this by argument-dependent lookup, so it must stay in Probe's namespace. Without it
// a failing parameter would be printed as raw bytes.
void PrintTo(const Probe& p, std::ostream* out) { *out << p.name; }

// gtest treats this as a suite apart from ServerTest and runs the inherited set-up and tear-down
// for it again, so the probes get a fresh session and server.
class Refusal : public ServerTest, public ::testing::WithParamInterface<Probe> {};

TEST_P(Refusal, IsAnsweredWithItsStatusAndAMessage) {
  const Probe& p = GetParam();
  httplib::Client c = client();
  const httplib::Headers h = headers(p.host, p.origin, p.token);
  const std::string method = p.method;
  // Whatever is neither GET nor POST goes out as PUT, so a row with a further method needs its own
  // branch here.
  httplib::Result r = method == "GET"    ? c.Get(p.path, h)
                      : method == "POST" ? c.Post(p.path, h, p.body, p.type)
                                         : c.Put(p.path, h, p.body, p.type);
  // A Result without a response must not be dereferenced, hence ASSERT here and EXPECT for the
  // checks after it.
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, p.status) << r->body;
  // Every path begins with "/", so index 1 is at worst the terminator. "/" and "/?token=00" count
  // as the page, while "/api/panel" has 'a' there and must answer in JSON.
  const bool page = p.path[1] == '\0' || p.path[1] == '?';  // "/" answers in HTML
  EXPECT_EQ(r->get_header_value("Content-Type"),
            page ? "text/html; charset=utf-8" : "application/json");
  // A JSON answer without an "error" field gives an empty text, which then fails the search below
  // instead of throwing.
  const std::string message =
      r->get_header_value("Content-Type") == "application/json"
          ? json::parse(r->body).value("error", std::string())
          : r->body;
  EXPECT_NE(message.find(p.says), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Requests, Refusal, ::testing::ValuesIn(PROBES),
                         [](const ::testing::TestParamInfo<Probe>& info) {
                           // gtest accepts only letters, digits and underscores in a parameter's
                           // name: "own address, other port" becomes "own_address__other_port".
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(ServerTest, ARefusedClickReachesNoGauge) {
  // The log is read directly from the session, before and after. Both posts return only once they
  // are answered, so the second reading comes after the server has dealt with them. Their statuses
  // are checked by the Refusal probes.
  const std::size_t before = session_->log()["log"].size();
  client().Post("/api/mouse", headers(OWN, "http://evil.example", OWN), PRESS.dump(),
                "application/json");
  client().Post("/api/mouse", headers(OWN, OWN, nullptr), PRESS.dump(), "application/json");
  EXPECT_EQ(session_->log()["log"].size(), before);
}

// ================================================================================================
// Files
// ================================================================================================

TEST_F(ServerTest, NoPathReachesAFileOutsideThePageFolder) {
  // The same climb in several spellings: plain dots, encoded dots, encoded slashes, a doubled
  // slash, a detour through a real file and an encoded NUL. client() has URL encoding switched
  // off, so the server receives them exactly like this.
  const char* paths[] = {
      "/../CMakeLists.txt",
      "/../../../../etc/passwd",
      "/%2e%2e/%2e%2e/CMakeLists.txt",
      "/..%2f..%2fCMakeLists.txt",
      "/%2e%2e%2fserver.cpp",
      "/panel.js/../../session.cpp",
      "//etc/passwd",
      "/web/../../README.md",
      "/.%2e/README.md",
      "/index.html",  // only through "/" with the token
      "/panel.js%00.html",
      "/server.cpp",
      "/..",
  };
  for (const char* path : paths) {
    // The right token goes along, so a refusal here is about the path and not about a missing
    // token.
    const auto r = client().Get(path, headers(OWN, nullptr, OWN));
    ASSERT_TRUE(r) << path;
    // Only 4xx will do: a 5xx would mean that the path upset the server rather than being turned
    // down.
    EXPECT_GE(r->status, 400) << path;
    EXPECT_LT(r->status, 500) << path;
    // Each text is typical of one kind of target: a CMake file, the password file and a C++
    // source. The README paths have no such mark and rest on the status alone.
    EXPECT_EQ(r->body.find("cmake_minimum_required"), std::string::npos) << path;
    EXPECT_EQ(r->body.find("root:"), std::string::npos) << path;
    EXPECT_EQ(r->body.find("#include"), std::string::npos) << path;
  }
}

TEST_F(ServerTest, ThePageComesWithTheTokenAndItsFilesWithTheirTypes) {
  // The token travels in the query because a browser opening an address cannot add a header of its
  // own.
  const auto page =
      client().Get(("/?token=" + server_->token()).c_str(), headers(OWN, nullptr, nullptr));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The page carries the token in an attribute, where its script can pick it up for later
  // requests.
  EXPECT_NE(page->body.find("content=\"" + server_->token() + "\""), std::string::npos);
  EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"),
            std::string::npos);

  // No token is sent: the script is served without one, unlike the page and the API.
  const auto script = client().Get("/panel.js", headers(OWN, nullptr, nullptr));
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  // rfind(text, 0) matches only at the start, so a charset may follow the type.
  EXPECT_EQ(script->get_header_value("Content-Type").rfind("text/javascript", 0), 0u);
}

TEST_F(ServerTest, LocalhostIsThisServerToo) {
  // Only the Host header changes; the client still connects to 127.0.0.1.
  const std::string host = "localhost:" + std::to_string(server_->port());
  const auto r = client().Get("/api/panel", headers(host.c_str(), nullptr, OWN));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

// ================================================================================================
// The page's own requests
// ================================================================================================

TEST_F(ServerTest, ThePageClicksReadsAndFetchesSounds) {
  const auto click = page_post("/api/mouse", PRESS);
  ASSERT_TRUE(click);
  EXPECT_EQ(click->status, 200) << click->body;
  EXPECT_TRUE(json::parse(click->body)["handler"].get<bool>());

  const auto sound = client().Get("/api/sound/serve_fixture/1.wav", headers(OWN, nullptr, OWN));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->status, 200);
  EXPECT_EQ(sound->get_header_value("Content-Type"), "audio/wav");
  // A WAV file starts with the four bytes RIFF.
  EXPECT_EQ(sound->body.substr(0, 4), "RIFF");

  // A read takes the token from the query as well as from the header.
  const auto var = client().Get(("/api/var/74?token=" + server_->token()).c_str(),
                                headers(OWN, nullptr, nullptr));
  ASSERT_TRUE(var);
  // This depends on test order: ACompressedStreamCarriesEveryUpdateAsItHappens, further down,
  // raises variable 74 on the same session, so 420 has to be read before it runs.
  EXPECT_EQ(json::parse(var->body)["value"], 420.0);
}

TEST_F(ServerTest, TheEventStreamSendsTheWholeSceneFirst) {
  httplib::Client c = client();
  std::string received;
  // Returning false cancels the transfer once a blank line has ended the first event. Get() then
  // reports an error, which is expected and ignored, as the stream would otherwise stay open.
  c.Get(("/api/stream?token=" + server_->token()).c_str(), headers(OWN, nullptr, nullptr),
        [&](const char* data, std::size_t length) {
          received.append(data, length);
          return received.find("\n\n") == std::string::npos;  // one event is enough
        });
  // Must hold before the parse: the 6 below is the length of "data: ", and the JSON runs from
  // there up to the blank line.
  ASSERT_EQ(received.rfind("data: ", 0), 0u) << received.substr(0, 200);
  const json first = json::parse(received.substr(6, received.find("\n\n") - 6));
  EXPECT_EQ(first["full"], 1);
  // All four gauges of the test panel, including the lever whose window is hidden at start.
  EXPECT_EQ(first["g"].size(), 4u);
}

// One page's event stream read in a thread of its own, its bytes decoded as a browser would
// decode them as they arrive.
class Listener {
 public:
  Listener(int port, const std::string& path, httplib::Headers headers) {
    // Window bits of 15 are zlib's largest window, and adding 16 makes it expect a gzip header and
    // trailer. This has to be done before the thread starts to use z_.
    inflateInit2(&z_, 15 + 16);
    // Port, path and headers are captured by value because the thread outlives the constructor's
    // parameters.
    thread_ = std::thread([this, port, path, headers] {
      httplib::Client c("127.0.0.1", port);
      c.set_decompress(false);  // the bytes as they came, decoded here
      c.set_read_timeout(10, 0);
      c.Get(path.c_str(), headers,
            [this](const httplib::Response& r) {
              // The response headers arrive before any content, so encoding_ is settled when the
              // first bytes need it.
              std::lock_guard lock(mutex_);
              encoding_ = r.get_header_value("Content-Encoding");
              return true;
            },
            [this](const char* data, std::size_t length) {
              std::lock_guard lock(mutex_);
              if (encoding_ == "gzip") {
                inflate_locked(data, length);
              } else {
                text_.append(data, length);
              }
              // done_ is looked at only when bytes arrive, so the request ends with the next event
              // or keep-alive, or else at the read timeout.
              return !done_;
            });
    });
  }
  ~Listener() {
    {
      // The lock is released before the join. Held across it, the content callback could never
      // take the mutex and the thread would not finish.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    thread_.join();
    // Only after the join, since the thread may be inflating until then.
    inflateEnd(&z_);
  }

  // The events decoded so far, keep-alive comments left out.
  std::string events() {
    std::lock_guard lock(mutex_);
    std::string out;
    // Goes from blank line to blank line. With ": keep\n\ndata: {}\n\ndata: {" the comment ends at
    // 6 and is skipped, the event from 8 to 18 is copied with its blank line, and the unfinished
    // rest is left for a later call.
    for (std::size_t at = 0; at < text_.size();) {
      const std::size_t end = text_.find("\n\n", at);
      if (end == std::string::npos) break;
      if (text_[at] != ':') out.append(text_, at, end + 2 - at);
      at = end + 2;
    }
    return out;
  }
  std::string encoding() {
    // Empty until the headers have come, and also when the server names no encoding.
    std::lock_guard lock(mutex_);
    return encoding_;
  }
  bool broken() {
    std::lock_guard lock(mutex_);
    return broken_;
  }

 private:
  void inflate_locked(const char* data, std::size_t length) {
    // The caller holds mutex_. z_ keeps its state between calls, because a chunk may end anywhere
    // in the compressed data. The const_cast only suits zlib's older pointer type, as inflate does
    // not write to its input.
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z_.avail_in = static_cast<uInt>(length);
    char out[16384];
    // A full output buffer means more may be waiting: 40000 decoded bytes take three rounds of
    // 16384, 16384 and 7232.
    do {
      z_.next_out = reinterpret_cast<Bytef*>(out);
      z_.avail_out = sizeof out;
      const int result = inflate(&z_, Z_SYNC_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible, as when the last round filled the
      // buffer exactly and no input is left. Anything else counts as broken, even Z_STREAM_END,
      // since a live stream must not finish.
      if (result != Z_OK && result != Z_BUF_ERROR) broken_ = true;
      text_.append(out, sizeof out - z_.avail_out);
    } while (z_.avail_out == 0 && !broken_);
  }

  // Zeroed, which makes zlib use its default allocators.
  z_stream z_{};
  // Guards the two strings and both flags, which the test's thread and the reading thread share.
  std::mutex mutex_;
  std::string encoding_, text_;
  bool done_ = false, broken_ = false;
  std::thread thread_;
};

// Waits up to ten seconds for `ready`.
template <typename Ready>
bool eventually(Ready ready) {
  // The steady clock keeps the limit right if the system time is changed. `ready` is asked at
  // least once, and again about every 5 ms.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(ServerTest, ACompressedStreamCarriesEveryUpdateAsItHappens) {
  const std::string path = "/api/stream?token=" + server_->token();
  // Two pages listen to the same session and differ only in the encoding they accept, so that
  // their decoded events can be compared.
  httplib::Headers take_gzip = headers(OWN, nullptr, nullptr);
  take_gzip.emplace("Accept-Encoding", "gzip, deflate, br");
  httplib::Headers plain = headers(OWN, nullptr, nullptr);
  plain.emplace("Accept-Encoding", "identity");
  Listener compressed(server_->port(), path, take_gzip), uncompressed(server_->port(), path, plain);

  // Counts the events that begin with the update number, the whole scene among them: one at first,
  // then one more per update.
  auto count = [](const std::string& events) {
    std::size_t n = 0;
    for (auto at = events.find("data: {\"u\":"); at != std::string::npos;
         at = events.find("data: {\"u\":", at + 1)) {
      ++n;
    }
    return n;
  };
  // The whole scene, then each update as soon as it is made: the altimeter's needles turning
  // as the altitude climbs. Nothing but updates is sent meanwhile, so both pages are sent the
  // same events, whichever way they are encoded.
  ASSERT_TRUE(eventually([&] { return count(compressed.events()) == 1; }));
  // Both pages must hold the first scene before anything changes, or a late one would start from a
  // different scene and the texts would not match.
  ASSERT_TRUE(eventually([&] { return count(uncompressed.events()) == 1; }));
  for (int i = 1; i <= 5; ++i) {
    // The altitude goes from 550 to 1070 in steps of 130. Waiting for each event before the next
    // change shows that it can be decoded at once: a compressor holding bytes back would time out
    // here.
    session_->set_variables({{74, 420.0 + 130.0 * i}});
    session_->advance();
    ASSERT_TRUE(eventually([&] { return count(compressed.events()) == 1u + i; }))
        << "update " << i << " not decodable from what was sent";
    ASSERT_TRUE(eventually([&] { return count(uncompressed.events()) == 1u + i; }));
  }
  EXPECT_EQ(compressed.encoding(), "gzip");
  EXPECT_EQ(uncompressed.encoding(), "");
  EXPECT_FALSE(compressed.broken());
  const std::string events = compressed.events();
  // Equal text proves that compression neither loses, adds nor reorders an event.
  EXPECT_EQ(events, uncompressed.events());
  EXPECT_NE(events.find("\"full\":1"), std::string::npos);
  EXPECT_NE(events.rfind("\"g\":[[0,"), events.find("\"full\":1")) << "the altimeter moved";
}

TEST(EventStream, GzipIsTakenUnlessRefused) {
  // Names match whole and in any case, so "gzipper" is no gzip. A weight of zero refuses however
  // many decimals it has, while 0.001 still accepts.
  const struct {
    const char* header;
    bool takes;
  } cases[] = {
      {"gzip, deflate, br, zstd", true},  // Chromium's
      {"deflate, gzip, br, zstd", true},  // curl --compressed
      {"GZip", true},
      {"x-gzip", true},
      {"br;q=1.0, gzip;q=0.8", true},
      {"*", true},
      {"", false},
      {"identity", false},
      {"deflate, br", false},
      {"gzip;q=0", false},
      {"gzip; q=0.000", false},
      {"gzip;q=0.001", true},
      {"gzipper", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serve::accepts_gzip(c.header), c.takes) << "Accept-Encoding: " << c.header;
  }
}

TEST_F(ServerTest, BitmapsAreKeptByTheBrowserAndPicturesDrawnOnRequest) {
  const json panel = json::parse(client().Get("/api/panel", headers(OWN, nullptr, OWN))->body);
  // The library's version goes into a bitmap's address as v=, which is what lets the browser keep
  // the picture: a new version means a new address.
  const std::string version = panel["libraries"]["Orvik_Instr"];
  const int32_t background = panel["gauges"][ALTIMETER]["elements"][0][0] == 0 ? 0 : -1;
  ASSERT_EQ(background, 0) << "the altimeter starts with a static picture";

  // A new cursor has seen nothing, so its first message is the whole scene and is ready without
  // waiting.
  const json scene = [&] {
    serve::PageCursor cursor;
    return json::parse(session_->next_messages(cursor, std::chrono::milliseconds(0)).front());
  }();
  // Index 2 of a gauge's entry holds its element values. Element 0 was just shown to be a static
  // picture, so its value is the bitmap's number.
  const int bitmap = scene["g"][ALTIMETER][2][0];  // the altimeter's background picture
  const std::string path = "/api/bitmap/Orvik_Instr/" + std::to_string(bitmap) +
                           ".png?v=" + version + "&token=" + server_->token();
  const auto picture = client().Get(path.c_str(), headers(OWN, nullptr, nullptr));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  // A PNG file starts with one non-ASCII byte and then the letters PNG.
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");
  EXPECT_NE(picture->get_header_value("Cache-Control").find("immutable"), std::string::npos);

  // Version 0 is not the current one, so the answer must not carry the "immutable" mark.
  const std::string stale = "/api/bitmap/Orvik_Instr/" + std::to_string(bitmap) +
                            ".png?v=0&token=" + server_->token();
  EXPECT_EQ(client().Get(stale.c_str(), headers(OWN, nullptr, nullptr))
                ->get_header_value("Cache-Control").find("immutable"),
            std::string::npos) << "another version's address is not kept";

  const auto missing = client().Get(
      ("/api/bitmap/Orvik_Instr/65000.png?token=" + server_->token()).c_str(),
      headers(OWN, nullptr, nullptr));
  EXPECT_EQ(missing->status, 404);
  // This picture is addressed by gauge number, here the altimeter, not by library and bitmap.
  const auto drawn = client().Get(("/api/picture/0.png?token=" + server_->token()).c_str(),
                                  headers(OWN, nullptr, nullptr));
  EXPECT_EQ(drawn->status, 200);
  EXPECT_EQ(drawn->body.substr(1, 3), "PNG");
}

// The page's typefaces: listed with the panel, each at an address holding one file for good.
// A machine without fonts-b612 / fonts-dseg serves none and says which (the page then draws in
// the browser's faces).
TEST_F(ServerTest, ThePageGetsItsTypefacesAtAddressesKeptForGood) {
  const auto r = client().Get("/api/panel", headers(OWN, nullptr, OWN));
  ASSERT_TRUE(r);
  const json fonts = json::parse(r->body)["fonts"];
  ASSERT_TRUE(fonts.is_array());
  // Each of the three typefaces is either served or reported missing. This is checked before the
  // skip, so it also holds on a machine with no fonts.
  ASSERT_EQ(fonts.size() + server_->fonts().missing.size(), 3u);
  if (fonts.empty()) GTEST_SKIP() << "neither B612 nor DSEG7 Classic is installed here";
  for (const json& font : fonts) {
    const std::string url = font["url"];
    const auto file = client().Get((url + "?token=" + server_->token()).c_str(),
                                   headers(OWN, nullptr, nullptr));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200) << url;
    EXPECT_EQ(file->get_header_value("Content-Type").rfind("font/", 0), 0u) << url;
    EXPECT_NE(file->get_header_value("Cache-Control").find("immutable"), std::string::npos);
    // Large enough to rule out an empty file or a short error text.
    EXPECT_GT(file->body.size(), 1000u) << url;
  }
  const std::string first = fonts[0]["url"];
  // Drops the last two characters before the extension and puts "0000" there: an address ending in
  // "ab12.ttf" becomes "ab0000.ttf". This relies on an extension of four characters, dot included.
  const std::string other = first.substr(0, first.size() - 6) + "0000" + first.substr(first.size() - 4);
  const auto stale = client().Get((other + "?token=" + server_->token()).c_str(),
                                  headers(OWN, nullptr, nullptr));
  EXPECT_EQ(stale->status, 404) << "another file's address holds nothing";
  EXPECT_EQ(client().Get(first.c_str(), headers(OWN, nullptr, nullptr))->status, 403)
      << "the run's token is needed, as for the bitmaps";
  EXPECT_NE(r->get_header_value("Content-Security-Policy").find("font-src 'self'"),
            std::string::npos);
}

// ================================================================================================
// Connections
// ================================================================================================

TEST_F(ServerTest, ASecondServerOnTheSamePortFailsAndTheFirstKeepsEveryRequest) {
  // On Linux, two sockets that both set SO_REUSEPORT can share a port, and the kernel then splits
  // new connections between them. The second bind() has to fail instead.
  serve::PanelServer second(*session_, {.bind_address = "127.0.0.1",
                                        .port = server_->port(),
                                        .web_dir = SERVE_WEB_DIR,
                                        .token = {}});
  try {
    second.bind();
    ADD_FAILURE() << "the second server bound port " << server_->port() << " too";
  } catch (const std::runtime_error& e) {
    // The message must name the busy port and offer the way out, --port 0.
    EXPECT_NE(std::string(e.what()).find("port " + std::to_string(server_->port())),
              std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("--port 0"), std::string::npos) << e.what();
  }
  // Twenty separate connections: if the port were shared, some would probably land on the second
  // server, which never listens, and go unanswered.
  for (int i = 0; i < 20; ++i) {
    const auto r = client().Get("/api/log", headers(OWN, nullptr, OWN));
    ASSERT_TRUE(r) << "request " << i;
    EXPECT_EQ(r->status, 200) << "request " << i << ": " << r->body;
  }
}

TEST_F(ServerTest, IdleConnectionsAndOpenStreamsLeaveRequestsAnswered) {
  // 100 connections that send nothing, and 50 pages listening to the stream.
  std::vector<int> idle;
  // Raw sockets, because an HTTP client would send a request. A server that gave each open
  // connection a worker would have them all tied up here.
  for (int i = 0; i < 100; ++i) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(server_->port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    idle.push_back(sock);
  }
  std::vector<std::thread> pages;
  // Atomic because fifty threads count here while the test's thread reads.
  std::atomic<int> listening{0};
  std::atomic<bool> done{false};
  for (int i = 0; i < 50; ++i) {
    pages.emplace_back([&] {
      httplib::Client c = client();
      bool counted = false;
      c.Get(("/api/stream?token=" + server_->token()).c_str(), headers(OWN, nullptr, nullptr),
            [&](const char*, std::size_t) {
              // Counts pages, not chunks: `counted` belongs to one thread and lets it add itself
              // only once.
              if (!counted) ++listening;
              counted = true;
              return !done.load();
            });
    });
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Bounded, so that a page which never gets its first bytes fails the check below rather than
  // hanging the test.
  while (listening < 50 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(listening.load(), 50);

  // With every one of them open, a click is answered at once: a client that waits at most
  // half a second (the stall this guards against took seconds) gets its answer, ten times.
  for (int i = 0; i < 10; ++i) {
    httplib::Client c = client();
    // The arguments are seconds and microseconds, so each limit is half a second.
    c.set_connection_timeout(0, 500000);
    c.set_read_timeout(0, 500000);
    const auto r = c.Post("/api/mouse", headers(OWN, OWN, OWN), PRESS.dump(), "application/json");
    ASSERT_TRUE(r) << "click " << i << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200) << r->body;
  }
  // Has to be set before advance(): the event it sends makes each stream's callback run, and the
  // callback ends the stream only if it finds done already true. The joins then return.
  done = true;
  for (int sock : idle) close(sock);
  session_->advance();  // wakes the streams, which see they are done
  for (std::thread& t : pages) t.join();
}

}  // namespace
