// server.h — orvik-serve's HTTP side: the panel page, its event stream and the requests that
// operate the panel, answered only to the page this server handed out.
//
//   serve::PanelServer server(session, {.web_dir = "serve/web"});
//   int port = server.bind();              // 127.0.0.1, any free port when options.port is 0
//   std::printf("%s\n", server.address().c_str());   // http://127.0.0.1:8418/?token=…
//   server.listen();                        // until stop()
//
// What a request must carry:
//   every request   a Host header naming this server's own address and port (so a page whose
//                   host name was made to point at 127.0.0.1 gets nothing), and no Origin other
//                   than this server's own;
//   POST            Origin (this server's own), Content-Type application/json, the user's token
//                   in X-Orvik-Token, a body of at most MAX_BODY_BYTES;
//   GET /api/…      the token, in X-Orvik-Token or as ?token=;
//   GET /           the token as ?token= (the address printed at start); the page is handed
//                   the token inside it.
// Refusals answer 4xx with {"error": "…"} naming what was wrong. Files are served only from the
// set of page files read from the page folder at start, looked up by exact name: no part of a
// request's path ever reaches the file system.
//
// Requests:
//   GET  /api/panel                the panel: windows, gauges, mouse areas, presets, failures
//   GET  /api/stream               server-sent events: changed gauge pictures, windows, sim
//                                  state, new log entries; gzip-compressed when the request's
//                                  Accept-Encoding takes it, once for all the pages in step
//                                  (serve/event_stream.h, PanelSession::next_compressed)
//   GET  /api/log                  the event log of the last seconds
//   GET  /api/var/<token>          a variable
//   GET  /api/sound/<library>/<id>.wav   a WAVE resource of a loaded library
//   GET  /api/font/<face>-<hash>.<ext>   a typeface of the page (listed in /api/panel's "fonts")
//   POST /api/mouse                {"gauge", "action": press|drag|hold|release, "x", "y"}
//   POST /api/window               {"window", "shown"}
//   POST /api/failure              {"key", "active"}
//   POST /api/var                  {"token", "value", "integer"?}
//   POST /api/sim                  {"paused"?, "speed"?, "step"?, "night"?}
//   POST /api/preset               {"name"}
//   POST /api/pilot                {"pitch"?, "roll"?, "rudder"?, "brakes"?, "power"?} (serve/flight.h)
//   POST /api/aircraft-failure     {"name", "failed"}
//   POST /api/state                {"action": save|load}: the --state file
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serve/web_fonts.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace serve {

class PanelSession;

struct ServerOptions {
  std::string bind_address = "127.0.0.1";  // loopback unless the caller names another
  int port = 0;                            // 0: any free port
  std::filesystem::path web_dir;           // the page's folder
  std::string token;                       // empty: a fresh random one
};

class PanelServer {
 public:
  static constexpr std::size_t MAX_BODY_BYTES = 4096;
  static constexpr int MAX_STREAMS = 64;      // pages listening at once
  // Each open connection has a worker of its own while it lasts (an event stream for as long
  // as its page listens), so workers are started as connections need them, up to this many;
  // a connection that sends nothing gives its worker back after IDLE_SECONDS.
  static constexpr int MAX_WORKERS = 512;
  static constexpr int IDLE_SECONDS = 2;

  // Reads the page folder; throws std::runtime_error naming a folder that cannot be read or
  // holds no index.html.
  PanelServer(PanelSession& session, ServerOptions options);
  ~PanelServer();
  PanelServer(const PanelServer&) = delete;
  PanelServer& operator=(const PanelServer&) = delete;

  // Binds the address and port, never sharing it with another server; returns the port, or
  // throws std::runtime_error naming them.
  int bind();
  // Serves until stop(); returns false when listening failed.
  bool listen();
  // Ends every event stream and stops listening. Safe from any thread, and more than once.
  void stop();

  // Answers one request as a connection would have it answered, checks first (tests and fuzz
  // targets call it with a request of their own making, no socket needed). An event stream's
  // answer is its content provider, left in `res`.
  void handle(const httplib::Request& req, httplib::Response& res);

  const std::string& token() const { return token_; }
  int port() const { return port_; }
  // The page's typefaces found at start, and those not installed.
  const WebFonts& fonts() const { return fonts_; }
  // The page's address with the token: "http://127.0.0.1:8418/?token=…".
  std::string address() const;

 private:
  struct PageFile {
    std::string mime;
    std::string bytes;
  };

  void routes();
  bool admitted(const httplib::Request& req, httplib::Response& res) const;
  void dispatch(const httplib::Request& req, httplib::Response& res);
  void stream(const httplib::Request& req, httplib::Response& res);
  bool host_allowed(const httplib::Request& request) const;
  bool origin_allowed(const std::string& origin) const;
  bool token_matches(const std::string& given) const;
  std::string request_token(const httplib::Request& request) const;

  PanelSession& session_;
  ServerOptions options_;
  std::string token_;
  int port_ = 0;
  int listen_socket_ = -1;  // the socket bind() listens on
  std::unique_ptr<httplib::Server> http_;
  std::map<std::string, PageFile> files_;  // by request path: "/panel.js"
  WebFonts fonts_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listened_{false};
  std::atomic<int> streams_{0};
};

// 32 hexadecimal digits from the system's random source.
std::string random_token();

}  // namespace serve
