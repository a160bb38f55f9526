// server.cpp — the HTTP routes of orvik-serve and the checks every request passes first.
#include "serve/server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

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

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& message) {
  answer(res, status, {{"error", message}});
}

// Runs a request against the session, answering its RequestError as 4xx.
template <typename Call>
void run(httplib::Response& res, Call call) {
  try {
    answer(res, 200, call());
  } catch (const RequestError& e) {
    refuse(res, e.status, e.what());
  }
}

json body_json(const httplib::Request& req) {
  try {
    return json::parse(req.body);
  } catch (const json::parse_error& e) {
    throw RequestError(400, std::string("the body is not JSON: ") + e.what());
  }
}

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
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on " + options_.bind_address + " port " +
                             std::to_string(options_.port) + " (in use, or not this machine's)");
  }
  return port_;
}

bool PanelServer::listen() { return http_->listen_after_bind(); }

void PanelServer::stop() {
  if (stopping_.exchange(true)) return;
  session_.stop_waiting();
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
  http.new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
  http.set_payload_max_length(MAX_BODY_BYTES);
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  http.set_keep_alive_timeout(5);
  http.set_default_headers({
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
       "connect-src 'self'; media-src 'self' blob: data:; frame-ancestors 'none'; "
       "base-uri 'none'; form-action 'none'"},
  });

  // Every request: its Host must be this server, and an Origin, when there is one, this
  // server's page. State-changing requests must also carry the Origin, JSON and the token.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    using R = httplib::Server::HandlerResponse;
    if (!host_allowed(req)) {
      refuse(res, 421, "Host \"" + req.get_header_value("Host") +
                           "\" is not this server; open the address orvik-serve printed");
      return R::Handled;
    }
    const bool has_origin = req.has_header("Origin");
    if (has_origin && !origin_allowed(req.get_header_value("Origin"))) {
      refuse(res, 403, "requests from \"" + req.get_header_value("Origin") +
                           "\" are refused: only this server's own page may operate the panel");
      return R::Handled;
    }
    if (req.method == "GET" || req.method == "HEAD") return R::Unhandled;
    if (req.method != "POST") {
      refuse(res, 405, "method " + req.method + " is not served");
      return R::Handled;
    }
    if (!has_origin) {
      refuse(res, 403, "a state-changing request must carry the page's Origin");
      return R::Handled;
    }
    if (!req.has_header("X-Orvik-Token")) {
      refuse(res, 403, "a state-changing request must carry the run's token in X-Orvik-Token");
      return R::Handled;
    }
    if (!token_matches(req.get_header_value("X-Orvik-Token"))) {
      refuse(res, 403, "the token is not this run's");
      return R::Handled;
    }
    const std::string type = lower(req.get_header_value("Content-Type"));
    if (type.rfind("application/json", 0) != 0) {
      refuse(res, 415, "the body must be application/json");
      return R::Handled;
    }
    return R::Unhandled;
  });

  // Answers that httplib makes itself (no route, body too large) get a message too.
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) -> httplib::Server::HandlerResponse {
    using R = httplib::Server::HandlerResponse;
    if (!res.body.empty()) return R::Unhandled;
    switch (res.status) {
      case 404: refuse(res, 404, "nothing is served at this path"); break;
      case 413:
        refuse(res, 413, "the body is larger than " + std::to_string(MAX_BODY_BYTES) + " bytes");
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

  // ------------------------------------------------------------------------------------------
  // The page
  // ------------------------------------------------------------------------------------------
  http.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("token") || !token_matches(req.get_param_value("token"))) {
      res.status = 403;
      res.set_content(
          "<!doctype html><title>Orvik panel</title><p>Open the panel at the address "
          "orvik-serve printed when it started: it carries this run's token.</p>",
          "text/html; charset=utf-8");
      return;
    }
    std::string page = files_.at("/index.html").bytes;
    const std::string mark = "{{TOKEN}}";
    for (auto at = page.find(mark); at != std::string::npos; at = page.find(mark, at)) {
      page.replace(at, mark.size(), token_);
    }
    res.set_content(page, "text/html; charset=utf-8");
  });

  http.Get(R"(/([A-Za-z0-9_.-]{1,64}))", [this](const httplib::Request& req,
                                               httplib::Response& res) {
    const auto file = files_.find(req.path);
    if (file == files_.end() || req.path == "/index.html") {
      refuse(res, 404, "no page file \"" + req.path + "\"");
      return;
    }
    res.set_content(file->second.bytes, file->second.mime.c_str());
  });

  // ------------------------------------------------------------------------------------------
  // Reads: the token is needed, the session's lock is held only while answering
  // ------------------------------------------------------------------------------------------
  auto with_token = [this](auto handler) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) {
      if (!token_matches(request_token(req))) {
        refuse(res, 403, "missing or wrong token");
        return;
      }
      handler(req, res);
    };
  };

  http.Get("/api/panel", with_token([this](const httplib::Request&, httplib::Response& res) {
             run(res, [&] { return session_.describe(); });
           }));
  http.Get("/api/log", with_token([this](const httplib::Request&, httplib::Response& res) {
             run(res, [&] { return session_.log(); });
           }));
  http.Get(R"(/api/var/(\d{1,10}))",
           with_token([this](const httplib::Request& req, httplib::Response& res) {
             const uint64_t token = std::stoull(req.matches[1].str());
             run(res, [&] {
               if (token > UINT32_MAX) {
                 throw RequestError(422, "token " + std::to_string(token) + " is over 4294967295");
               }
               return session_.get_var(static_cast<uint32_t>(token));
             });
           }));
  http.Get(R"(/api/sound/([A-Za-z_]{1,32})/(\d{1,5})\.wav)",
           with_token([this](const httplib::Request& req, httplib::Response& res) {
             const std::string library = req.matches[1].str();
             const unsigned long id = std::stoul(req.matches[2].str());
             try {
               if (id > 0xffff) throw RequestError(404, "sound ids run to 65535");
               res.set_content(session_.wave(library, static_cast<uint32_t>(id)), "audio/wav");
             } catch (const RequestError& e) {
               refuse(res, e.status, e.what());
             }
           }));

  http.Get("/api/stream", with_token([this](const httplib::Request&, httplib::Response& res) {
             if (streams_.fetch_add(1) >= MAX_STREAMS) {
               streams_.fetch_sub(1);
               refuse(res, 503, "too many pages are listening to this panel");
               return;
             }
             auto cursor = std::make_shared<PageCursor>();
             res.set_header("X-Accel-Buffering", "no");
             res.set_chunked_content_provider(
                 "text/event-stream",
                 [this, cursor](std::size_t, httplib::DataSink& sink) {
                   if (stopping_) return false;
                   const json changes =
                       session_.next_changes(*cursor, std::chrono::milliseconds(1000));
                   if (stopping_) return false;
                   const std::string message =
                       changes.is_null() ? std::string(": still here\n\n")
                                         : "data: " + changes.dump() + "\n\n";
                   return sink.write(message.data(), message.size());
                 },
                 [this](bool) { streams_.fetch_sub(1); });
           }));

  // ------------------------------------------------------------------------------------------
  // State-changing requests (the pre-routing checks have passed)
  // ------------------------------------------------------------------------------------------
  auto post = [this, &http](const char* path, json (PanelSession::*call)(const json&)) {
    http.Post(path, [this, call](const httplib::Request& req, httplib::Response& res) {
      run(res, [&] { return (session_.*call)(body_json(req)); });
    });
  };
  post("/api/mouse", &PanelSession::mouse);
  post("/api/window", &PanelSession::set_window);
  post("/api/failure", &PanelSession::set_failure);
  post("/api/var", &PanelSession::set_var);
  post("/api/sim", &PanelSession::set_sim);
  post("/api/preset", &PanelSession::apply_preset);
}

}  // namespace serve
