// main.cpp — orvik-serve: the default panel, live, in a browser.
//
//   orvik-serve [--panel FILE] [--plugins DIR] [--web DIR] [--port N] [--bind ADDRESS]
//               [--new-token] [--record FILE] [--state FILE]
//
// Runs the configured panel (default: the aircraft's default panel) in the stand-in host at the panel's update rate and serves it on
// 127.0.0.1 (port 8418 unless --port names another; 0 takes any free port). --bind serves on
// another address of this machine instead, with a warning: anyone who can reach that address
// and has the printed token can operate the panel. Prints the page's address with the token and
// serves until Ctrl-C (SIGINT) or SIGTERM, then stops cleanly. The token is the user's, kept
// in their state folder (serve/token_file.h), so a page left open reconnects after a restart;
// --new-token makes a fresh one, and every address handed out before stops working.
// --record writes every input of the flight to FILE as it comes (serve/recorder.h), for
// orvik-scenario replay.
// --state FILE keeps the simulation in FILE: loaded at start when it exists, saved at a clean
// stop, and saved or loaded again from the page's buttons.
//
// Exit status: 0 after a clean stop, 1 when the panel or the server could not start (the
// message names the library, gauge, folder or port), 2 for a bad command line.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "render/panel_config.h"
#include "serve/presets.h"
#include "serve/recorder.h"
#include "serve/server.h"
#include "serve/session.h"
#include "serve/token_file.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM = "orvik-serve";
constexpr int DEFAULT_PORT = 8418;

struct Options {
  fs::path panel;
  fs::path plugins;
  fs::path web;
  fs::path record;
  int port = DEFAULT_PORT;
  std::string bind = "127.0.0.1";
  bool new_token = false;
  fs::path state;
  bool help = false;
};

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s [--panel FILE] [--plugins DIR] [--web DIR] [--port N] [--bind ADDRESS]\n"
               "                   [--new-token] [--record FILE] [--state FILE]\n"
               "  --panel FILE      the panel configuration (default: the aircraft's default panel)\n"
               "  --plugins DIR     where the gauge libraries are (default: ../plugins beside bin/)\n"
               "  --web DIR         the page's folder (default: the one this build was made with)\n"
               "  --port N          port to serve on, 0 to 65535; 0 = any free one (default %d)\n"
               "  --bind ADDRESS    serve on this address instead of 127.0.0.1 (with a warning)\n"
               "  --new-token       a fresh token: addresses handed out before stop working\n"
               "  --record FILE     write every input of the flight to FILE, for orvik-scenario replay\n"
               "  --state FILE      keep the simulation in FILE: loaded at start, saved at stop\n",
               PROGRAM, DEFAULT_PORT);
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs a value\n", PROGRAM, name);
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--new-token") {
      options.new_token = true;
    } else if (arg == "--state") {
      const char* v = value("--state");
      if (v == nullptr) return false;
      options.state = v;
    } else if (arg == "--panel") {
      const char* v = value("--panel");
      if (v == nullptr) return false;
      options.panel = v;
    } else if (arg == "--plugins") {
      const char* v = value("--plugins");
      if (v == nullptr) return false;
      options.plugins = v;
    } else if (arg == "--web") {
      const char* v = value("--web");
      if (v == nullptr) return false;
      options.web = v;
    } else if (arg == "--record") {
      const char* v = value("--record");
      if (v == nullptr) return false;
      options.record = v;
    } else if (arg == "--bind") {
      const char* v = value("--bind");
      if (v == nullptr) return false;
      options.bind = v;
    } else if (arg == "--port") {
      const char* v = value("--port");
      if (v == nullptr) return false;
      const std::string_view text = v;
      int port = -1;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
      if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        std::fprintf(stderr, "%s: --port: '%s' is not a port number (0 to 65535)\n", PROGRAM, v);
        return false;
      }
      options.port = port;
    } else {
      std::fprintf(stderr, "%s: unknown argument '%s'\n", PROGRAM, argv[i]);
      return false;
    }
  }
  return true;
}

fs::path beside_program(const char* argv0, const char* folder) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) self = fs::absolute(argv0);
  return self.parent_path().parent_path() / folder;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    print_usage(stderr);
    return 2;
  }
  if (options.help) {
    print_usage(stdout);
    return 0;
  }
  if (options.plugins.empty()) options.plugins = beside_program(argv[0], "plugins");
#ifdef ORVIK_PANEL_FILE
  if (options.panel.empty()) options.panel = ORVIK_PANEL_FILE;
#endif
#ifdef ORVIK_WEB_DIR
  if (options.web.empty()) options.web = ORVIK_WEB_DIR;
#endif
  if (options.web.empty()) options.web = beside_program(argv[0], "web");

  // Ctrl-C and SIGTERM are taken by one thread that stops the server; every other thread
  // leaves them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    auto note = [](const std::string& line) {
      std::fprintf(stderr, "%s: %s\n", PROGRAM, line.c_str());
    };
    const std::string token =
        serve::kept_token(serve::token_file_path(), options.new_token, note);
    serve::PanelSession session(render::read_panel_config(options.panel), options.plugins,
                                serve::default_presets(), note);
    std::optional<serve::Recorder> recorder;
    if (!options.record.empty()) {
      recorder.emplace(options.record);
      session.set_recorder(&*recorder);
    }
    if (!options.state.empty()) {
      session.set_state_file(options.state);
      if (fs::exists(options.state)) {
        session.load_state_file();
        note("the simulation is as saved in " + options.state.string());
      } else {
        note("no saved state in " + options.state.string() + " yet; it is saved there at stop");
      }
    }
    serve::PanelServer server(session, {.bind_address = options.bind,
                                        .port = options.port,
                                        .web_dir = options.web,
                                        .token = token});
    server.bind();
    for (const std::string& face : server.fonts().missing) {
      std::fprintf(stderr,
                   "%s: the typeface %s is not installed: browsers without it draw the "
                   "readouts in another\n",
                   PROGRAM, face.c_str());
    }
    if (options.bind != "127.0.0.1" && options.bind != "localhost") {
      std::fprintf(stderr,
                   "%s: warning: serving on %s, not only on this machine's loopback: anyone "
                   "who can reach it and has the token can operate the panel\n",
                   PROGRAM, options.bind.c_str());
    }

    std::jthread clock([&session](std::stop_token stop) { session.run(stop); });
    std::thread signals([&server, stop_signals] {
      int received = 0;
      sigwait(&stop_signals, &received);
      server.stop();
    });

    std::printf("%s: the panel is at %s\n", PROGRAM, server.address().c_str());
    std::printf("%s: the address stays good when orvik-serve restarts (--new-token changes it); "
                "Ctrl-C stops it\n", PROGRAM);
    std::fflush(stdout);
    const bool served = server.listen();
    server.stop();
    clock.request_stop();
    clock.join();
    // The signal thread may still wait for a signal that never comes: send it one.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    if (recorder) {
      session.set_recorder(nullptr);
      recorder->finish(session.update_count());
      std::printf("%s: the flight is recorded in %s\n", PROGRAM, options.record.c_str());
    }
    if (!options.state.empty()) {
      try {
        session.save_state_file();
        note("the simulation is saved in " + options.state.string());
      } catch (const std::exception& e) {
        note(e.what());
        return 1;
      }
    }
    if (!served) {
      std::fprintf(stderr, "%s: serving on %s port %d failed\n", PROGRAM, options.bind.c_str(),
                   server.port());
      return 1;
    }
    std::printf("%s: stopped\n", PROGRAM);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
  }
  return 1;
}
