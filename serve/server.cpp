// server.cpp — the HTTP routes of orvik-serve and the checks every request passes first.
#include "serve/server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <fstream>
#include <random>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "serve/event_stream.h"
#include "serve/session.h"

namespace serve {

using nlohmann::json;

namespace {

const char* mime_of(const std::string& extension) {
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".png") return "image/png";
  if (extension == ".ico") return "image/x-icon";
  return nullptr;
}

bool plain_name(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
  });
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool is_loopback(const std::string& address) {
  return address == "127.0.0.1" || address == "localhost" || address.rfind("127.", 0) == 0;
}

// The number in `text` between `prefix` and `suffix`, of 1 to `most` decimal digits.
std::optional<uint64_t> digits_after(const std::string& text, const std::string& prefix,
                                     const std::string& suffix, std::size_t most) {
  if (text.size() <= prefix.size() + suffix.size() || text.rfind(prefix, 0) != 0 ||
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  const std::string number =
      text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  if (number.size() > most ||
      !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return std::stoull(number);
}

// "<library>/<id><suffix>": a library name of letters and underscores, an id to 65535.
std::pair<std::string, uint32_t> library_and_id(const std::string& rest, const char* suffix) {
  const auto slash = rest.find('/');
  const std::string library = rest.substr(0, slash);
  const bool named = slash != std::string::npos && !library.empty() && library.size() <= 32 &&
                     std::all_of(library.begin(), library.end(), [](unsigned char c) {
                       return std::isalpha(c) || c == '_';
                     });
  const auto id = named ? digits_after(rest, library + "/", suffix, 5) : std::nullopt;
  if (!id) throw RequestError(404, "nothing is served at this path");
  if (*id > 0xffff) throw RequestError(404, "resource ids run to 65535");
  return {library, static_cast<uint32_t>(*id)};
}

// JSON text that cannot fail: a byte that is not UTF-8 (a header or body echoed in a message)
// becomes U+FFFD.
std::string encode(const json& body) {
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(encode(body), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& message) {
  answer(res, status, {{"error", message}});
}

json body_json(const httplib::Request& req) {
  try {
    return json::parse(req.body);
  } catch (const json::exception& e) {
    // Malformed text, and numbers no double holds (1e999), alike.
    throw RequestError(400, std::string("the body is not JSON: ") + e.what());
  }
}

// Workers started as connections arrive, up to a limit, and kept for the next ones: an idle
// connection or an event stream holds one worker, never the one a click needs.
class WorkerPool : public httplib::TaskQueue {
 public:
  explicit WorkerPool(std::size_t limit) : limit_(limit) {}
  ~WorkerPool() override { shutdown(); }

  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    if (idle_ < jobs_.size() && workers_.size() < limit_) {
      workers_.emplace_back([this] { work(); });
    }
    ready_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && workers_.empty()) return;
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
    workers_.clear();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping, every job done
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

std::string random_token() {
  std::random_device source;
  std::string token;
  char digits[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(source()));
    token += digits;
  }
  return token;
}

PanelServer::PanelServer(PanelSession& session, ServerOptions options)
    : session_(session), options_(std::move(options)), http_(std::make_unique<httplib::Server>()) {
  token_ = options_.token.empty() ? random_token() : options_.token;
  if (options_.bind_address == "0.0.0.0" || options_.bind_address == "::" ||
      options_.bind_address.empty()) {
    throw std::runtime_error("--bind " + options_.bind_address +
                             ": name the one address to serve on, not every address");
  }

  // The page's files, read once: requests are answered from this set only.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(options_.web_dir, error)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const char* mime = mime_of(entry.path().extension().string());
    if (!plain_name(name) || mime == nullptr) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files_["/" + name] = {mime, bytes.str()};
  }
  if (error) {
    throw std::runtime_error("page folder '" + options_.web_dir.string() +
                             "' cannot be read: " + error.message());
  }
  if (!files_.count("/index.html")) {
    throw std::runtime_error("page folder '" + options_.web_dir.string() + "' has no index.html");
  }
  fonts_ = find_web_fonts();
  routes();
}

PanelServer::~PanelServer() { stop(); }

int PanelServer::bind() {
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.bind_address);
    if (port_ < 0) port_ = 0;
  } else if (http_->bind_to_port(options_.bind_address, options_.port)) {
    port_ = options_.port;
  }
  // httplib listens with a queue of 5 connections not yet accepted; a burst of pages (a
  // home cockpit's screens reconnecting at once) overflows it, and each connection dropped
  // there waits a second or more for the kernel to retry it. Listening again on the bound
  // socket only lengthens its queue.
  if (port_ > 0 && listen_socket_ >= 0) ::listen(listen_socket_, SOMAXCONN);
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on " + options_.bind_address + " port " +
                             std::to_string(options_.port) +
                             ": it is in use (another orvik-serve?) or the address is not this "
                             "machine's; --port 0 takes any free port");
  }
  return port_;
}

bool PanelServer::listen() {
  listened_ = true;
  return http_->listen_after_bind();
}

void PanelServer::stop() {
  if (stopping_.exchange(true)) return;
  // The pages' streams wait in the session; a server that never listened has none, and leaves
  // the session to the server that does.
  if (listened_) session_.stop_waiting();
  http_->stop();
}

std::string PanelServer::address() const {
  return "http://" + options_.bind_address + ":" + std::to_string(port_) + "/?token=" + token_;
}

bool PanelServer::host_allowed(const httplib::Request& req) const {
  if (!req.has_header("Host")) return false;
  const std::string host = lower(req.get_header_value("Host"));
  const std::string port = ":" + std::to_string(port_);
  std::vector<std::string> names = {lower(options_.bind_address)};
  if (is_loopback(options_.bind_address)) {
    names.push_back("127.0.0.1");
    names.push_back("localhost");
  }
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return host == name + port; });
}

bool PanelServer::origin_allowed(const std::string& origin) const {
  const std::string given = lower(origin);
  const std::string port = ":" + std::to_string(port_);
  std::vector<std::string> names = {lower(options_.bind_address)};
  if (is_loopback(options_.bind_address)) {
    names.push_back("127.0.0.1");
    names.push_back("localhost");
  }
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return given == "http://" + name + port; });
}

bool PanelServer::token_matches(const std::string& given) const {
  // Every byte is compared whatever the first difference, so the time taken tells nothing.
  if (given.size() != token_.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ token_[i]);
  }
  return difference == 0;
}

std::string PanelServer::request_token(const httplib::Request& req) const {
  if (req.has_header("X-Orvik-Token")) return req.get_header_value("X-Orvik-Token");
  if (req.has_param("token")) return req.get_param_value("token");
  return {};
}

void PanelServer::routes() {
  httplib::Server& http = *http_;
  http.new_task_queue = [] { return new WorkerPool(MAX_WORKERS); };
  // SO_REUSEADDR alone: a restarted server may bind at once, but a second one while the first
  // still listens fails instead of splitting its connections with it (SO_REUSEPORT, httplib's
  // default, lets the kernel share a port's connections between every socket bound to it).
  http.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    listen_socket_ = sock;
  });
  // Each answer goes out as it is written: a response's head and body, an event stream's
  // chunks, are separate small writes, and with Nagle's algorithm every write after the first
  // waits for the browser's acknowledgement, which it delays up to 40 ms.
  http.set_tcp_nodelay(true);
  http.set_payload_max_length(MAX_BODY_BYTES);
  http.set_read_timeout(IDLE_SECONDS, 0);
  http.set_write_timeout(5, 0);
  http.set_keep_alive_timeout(IDLE_SECONDS);
  http.set_default_headers({
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
       "connect-src 'self'; font-src 'self'; media-src 'self' blob: data:; frame-ancestors 'none'; "
       "base-uri 'none'; form-action 'none'"},
  });

  // Every request goes through handle(), which does its own routing, so that a request made
  // without a socket is answered exactly as one that came over one.
  const auto every = [this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res);
  };
  http.Get(".*", every);
  http.Post(".*", every);
  http.Put(".*", every);
  http.Delete(".*", every);
  http.Patch(".*", every);
  http.Options(".*", every);

  // Answers that httplib makes itself (body too large, a request it cannot read) get a
  // message too.
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) -> httplib::Server::HandlerResponse {
        using R = httplib::Server::HandlerResponse;
        if (!res.body.empty()) return R::Unhandled;
        switch (res.status) {
          case 404: refuse(res, 404, "nothing is served at this path"); break;
          case 413:
            refuse(res, 413,
                   "the body is larger than " + std::to_string(MAX_BODY_BYTES) + " bytes");
            break;
          default: refuse(res, res.status, "the request was refused"); break;
        }
        return R::Handled;
      }));

  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string what = "internal error";
        try {
          if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        refuse(res, 500, what);
      });
}

void PanelServer::handle(const httplib::Request& req, httplib::Response& res) {
  try {
    if (admitted(req, res)) dispatch(req, res);
  } catch (const RequestError& e) {
    refuse(res, e.status, e.what());
  } catch (const std::exception& e) {
    refuse(res, 500, e.what());
  }
}

// Every request: its Host must be this server, and an Origin, when there is one, this
// server's page. State-changing requests must also carry the Origin, JSON and the token.
bool PanelServer::admitted(const httplib::Request& req, httplib::Response& res) const {
  if (!host_allowed(req)) {
    refuse(res, 421, "Host \"" + req.get_header_value("Host") +
                         "\" is not this server; open the address orvik-serve printed");
    return false;
  }
  const bool has_origin = req.has_header("Origin");
  if (has_origin && !origin_allowed(req.get_header_value("Origin"))) {
    refuse(res, 403, "requests from \"" + req.get_header_value("Origin") +
                         "\" are refused: only this server's own page may operate the panel");
    return false;
  }
  if (req.method == "GET" || req.method == "HEAD") return true;
  if (req.method != "POST") {
    refuse(res, 405, "method " + req.method + " is not served");
    return false;
  }
  if (!has_origin) {
    refuse(res, 403, "a state-changing request must carry the page's Origin");
    return false;
  }
  if (!req.has_header("X-Orvik-Token")) {
    refuse(res, 403, "a state-changing request must carry the panel's token in X-Orvik-Token");
    return false;
  }
  if (!token_matches(req.get_header_value("X-Orvik-Token"))) {
    refuse(res, 403,
           "the token is not the panel's: it was made afresh with --new-token, or never handed "
           "out; open the address orvik-serve printed");
    return false;
  }
  const std::string type = lower(req.get_header_value("Content-Type"));
  if (type.rfind("application/json", 0) != 0) {
    refuse(res, 415, "the body must be application/json");
    return false;
  }
  if (req.body.size() > MAX_BODY_BYTES) {
    refuse(res, 413, "the body is larger than " + std::to_string(MAX_BODY_BYTES) + " bytes");
    return false;
  }
  return true;
}

void PanelServer::dispatch(const httplib::Request& req, httplib::Response& res) {
  const std::string& path = req.path;

  if (req.method == "POST") {
    using Call = json (PanelSession::*)(const json&);
    static const std::map<std::string, Call> POSTS = {
        {"/api/mouse", &PanelSession::mouse},     {"/api/window", &PanelSession::set_window},
        {"/api/failure", &PanelSession::set_failure}, {"/api/var", &PanelSession::set_var},
        {"/api/sim", &PanelSession::set_sim},     {"/api/preset", &PanelSession::apply_preset},
        {"/api/pilot", &PanelSession::pilot},     {"/api/aircraft-failure", &PanelSession::aircraft_failure},
        {"/api/state", &PanelSession::state_request},
    };
    const auto call = POSTS.find(path);
    if (call == POSTS.end()) throw RequestError(404, "nothing is served at this path");
    const json body = body_json(req);
    answer(res, 200, (session_.*(call->second))(body));
    return;
  }

  // The page, and its files from the set read at start.
  if (path == "/") {
    if (!req.has_param("token") || !token_matches(req.get_param_value("token"))) {
      res.status = 403;
      res.set_content(
          "<!doctype html><title>Orvik panel</title><p>Open the panel at the address "
          "orvik-serve printed: it carries your token, which stays the same when orvik-serve "
          "restarts, until it is started with --new-token.</p>",
          "text/html; charset=utf-8");
      return;
    }
    std::string page = files_.at("/index.html").bytes;
    const std::string mark = "{{TOKEN}}";
    for (auto at = page.find(mark); at != std::string::npos; at = page.find(mark, at)) {
      page.replace(at, mark.size(), token_);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(page, "text/html; charset=utf-8");
    return;
  }
  if (path.rfind("/api/", 0) != 0) {
    const auto file = files_.find(path);
    if (file == files_.end() || path == "/index.html") {
      throw RequestError(404, "no page file \"" + path + "\"");
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_content(file->second.bytes, file->second.mime.c_str());
    return;
  }

  // Reads: the token is needed, the session's lock is held only while answering.
  if (!token_matches(request_token(req))) throw RequestError(403, "missing or wrong token");
  res.set_header("Cache-Control", "no-store");
  if (path == "/api/panel") {
    json described = session_.describe();
    described["fonts"] = json::array();
    for (const WebFontFace& face : fonts_.faces) {
      described["fonts"].push_back({{"family", face.family}, {"weight", face.weight}, {"url", face.path}});
    }
    answer(res, 200, described);
  } else if (path == "/api/log") {
    answer(res, 200, session_.log());
  } else if (path == "/api/stream") {
    stream(req, res);
  } else if (const auto token = digits_after(path, "/api/var/", "", 10)) {
    if (*token > UINT32_MAX) {
      throw RequestError(422, "token " + std::to_string(*token) + " is over 4294967295");
    }
    answer(res, 200, session_.get_var(static_cast<uint32_t>(*token)));
  } else if (path.rfind("/api/bitmap/", 0) == 0) {
    // /api/bitmap/<library>/<id>.png?v=<the library's version>: the same address always
    // holds the same picture, so the browser keeps it.
    const auto [library, id] = library_and_id(path.substr(12), ".png");
    res.set_content(session_.bitmap_png(library, id), "image/png");
    if (req.get_param_value("v") == session_.library_version(library)) {
      res.headers.erase("Cache-Control");
      res.set_header("Cache-Control", "private, max-age=31536000, immutable");
    }
  } else if (path.rfind("/api/font/", 0) == 0) {
    // /api/font/<face>-<hash of the file>.<ext>: the same address always holds the same file.
    const WebFontFace* face = web_font_at(fonts_, path);
    if (face == nullptr) throw RequestError(404, "no typeface \"" + path.substr(10) + "\"");
    res.set_content(face->bytes, face->mime.c_str());
    res.headers.erase("Cache-Control");
    res.set_header("Cache-Control", "private, max-age=31536000, immutable");
  } else if (const auto gauge = digits_after(path, "/api/picture/", ".png", 5)) {
    res.set_content(session_.picture_png(static_cast<uint32_t>(*gauge)), "image/png");
  } else if (path.rfind("/api/sound/", 0) == 0) {
    // /api/sound/<library>/<id>.wav
    const auto [library, id] = library_and_id(path.substr(11), ".wav");
    res.set_content(session_.wave(library, id), "audio/wav");
  } else {
    throw RequestError(404, "nothing is served at this path");
  }
}

void PanelServer::stream(const httplib::Request& req, httplib::Response& res) {
  if (streams_.fetch_add(1) >= MAX_STREAMS) {
    streams_.fetch_sub(1);
    throw RequestError(503, "too many pages are listening to this panel (at most " +
                                std::to_string(MAX_STREAMS) + ")");
  }
  std::shared_ptr<PageCursor> plain;  // an identity stream's cursor
  // The HTTP library leaves an event stream as it is given; compressed, the session compresses
  // it, flushed after every update, once for all the pages in step (serve/event_stream.h).
  if (accepts_gzip(req.get_header_value("Accept-Encoding"))) {
    res.set_header("Content-Encoding", "gzip");
  } else {
    plain = std::make_shared<PageCursor>();
  }
  res.set_header("Vary", "Accept-Encoding");
  res.set_header("X-Accel-Buffering", "no");
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, plain, page = std::make_shared<CompressedPage>()](std::size_t,
                                                              httplib::DataSink& sink) {
        if (stopping_) return false;
        constexpr std::chrono::milliseconds wait(1000);
        const std::string bytes = plain ? event_frames(session_.next_messages(*plain, wait))
                                        : session_.next_compressed(*page, wait);
        if (stopping_ || page->failed) return false;
        return sink.write(bytes.data(), bytes.size());
      },
      [this](bool) { streams_.fetch_sub(1); });
}

}  // namespace serve
