// panel_host.cpp — loading modules, installing gauges, updating (the loop over the gauges is in
// elements.cpp), the mouse, windows and failures. How the host runs a gauge is described at the
// top of panel_host.h.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "host/internal.h"
#include "platform/resources.h"
#include "platform/sound_device.h"
#include "platform/window.h"

namespace host {

using detail::Access;

namespace {

constexpr uint32_t IMPORT_TABLE_WORD0 = 0x0F;
constexpr uint32_t MODULE_ID = 0x13;
constexpr std::size_t MAX_GAUGES = 4096;  // when the Linkage record's size is unknown

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// The size of the dynamic symbol `name` of the library at `address`, or 0 when the symbol
// table does not say.
std::size_t symbol_size(const void* address, const char* name) {
  Dl_info info{};
  void* entry = nullptr;
  if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr || info.dli_sname == nullptr || std::string(info.dli_sname) != name) {
    return 0;
  }
  return static_cast<const ElfW(Sym)*>(entry)->st_size;
}

// The file that holds `address`, as the dynamic linker names it.
std::string object_file(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

// Closes the library unless the load succeeds.
struct LibraryGuard {
  void* handle;
  ~LibraryGuard() {
    if (handle != nullptr) dlclose(handle);
  }
};

// Marks the host busy while it runs module code, and rethrows what a service held back.
struct ModuleCall {
  PanelHost::Impl& host;
  const char* what;
  explicit ModuleCall(PanelHost::Impl& h, const char* operation) : host(h), what(operation) {
    if (host.busy) {
      throw HostError(std::string("PanelHost::") + what +
                      " called from inside a module call (an event model or callback)");
    }
    host.busy = true;
  }
  ~ModuleCall() { host.busy = false; }
  void finish() {
    if (host.pending) {
      std::exception_ptr e = host.pending;
      host.pending = nullptr;
      std::rethrow_exception(e);
    }
  }
};

using detail::notify;

// Runs one element step: through a version-700 gauge's routine when it has one, else itself.
void run_step(PanelHost::Impl& host, Gauge::Impl& g, uint32_t service, uint32_t arg = 0) {
  const GaugeHeader& h = g.header;
  if (h.version == 700) {
    GaugeRoutine plain = nullptr;
    GaugeRoutineArg with_arg = nullptr;
    switch (service) {
      case SLOT_ELEMENTS_QUERY: plain = h.query; break;
      case SLOT_ELEMENTS_INSTALL: with_arg = h.install; break;
      case SLOT_ELEMENTS_INIT: plain = h.init; break;
      case SLOT_ELEMENTS_UPDATE: plain = h.update; break;
      case SLOT_ELEMENTS_GENERATE: with_arg = h.generate; break;
      case SLOT_ELEMENTS_DRAW: plain = h.draw; break;
      case SLOT_ELEMENTS_KILL: plain = h.kill; break;
    }
    if (plain != nullptr || with_arg != nullptr) {
      Gauge::Impl* outer = host.calling;
      host.calling = &g;
      if (plain != nullptr) {
        plain();
      } else {
        with_arg(arg);
      }
      host.calling = outer;
      return;
    }
  }
  switch (service) {
    case SLOT_ELEMENTS_QUERY: detail::step_query(g); break;
    case SLOT_ELEMENTS_INSTALL: detail::step_install(g, arg); break;
    case SLOT_ELEMENTS_INIT: detail::step_init(g); break;
    case SLOT_ELEMENTS_UPDATE: detail::step_update(host, g); break;
    case SLOT_ELEMENTS_GENERATE: detail::step_generate(g, arg); break;
    case SLOT_ELEMENTS_DRAW: detail::step_draw(g); break;
    case SLOT_ELEMENTS_KILL: detail::step_kill(g); break;
  }
}

}  // namespace

// ================================================================================================
// Module and Gauge
// ================================================================================================

Module::Module() : impl_(std::make_unique<Impl>()) {}
Module::~Module() = default;
const std::filesystem::path& Module::file() const { return impl_->file; }
const std::string& Module::name() const { return impl_->name; }
uintptr_t Module::resource_handle() const { return impl_->base; }
const LinkageHead& Module::linkage() const { return *impl_->linkage; }
std::vector<const GaugeHeader*> Module::gauge_table() const {
  return {impl_->table.begin(), impl_->table.end()};
}
uint64_t Module::callbacks_called() const { return impl_->callbacks; }

std::span<const std::byte> Module::resource(uint32_t id, const char* type) const {
  const uintptr_t module = impl_->base;
  ResourceHandle found = resource_find(module, id, type);
  if (found == nullptr) return {};
  const void* bytes = resource_lock(resource_load(module, found));
  const uint32_t size = resource_size(module, found);
  if (bytes == nullptr || size == 0) return {};
  return {static_cast<const std::byte*>(bytes), size};
}

std::span<const std::byte> Module::bitmap(int32_t id) const {
  if (id < 0) return {};
  return resource(static_cast<uint32_t>(id), "BITMAP");
}

Gauge::Gauge() : impl_(std::make_unique<Impl>()) {}
Gauge::~Gauge() = default;
const std::string& Gauge::name() const { return impl_->name; }
const std::optional<std::string>& Gauge::parameters() const { return impl_->parameters; }
Module& Gauge::module() const { return *impl_->module; }
uint32_t Gauge::id() const { return impl_->id; }
GaugeHeader& Gauge::header() { return impl_->header; }
const std::vector<GaugeElement*>& Gauge::elements() const { return impl_->elements; }
const std::vector<Drawn>& Gauge::drawn() const { return impl_->drawn; }
const MouseRect* Gauge::mouse_rows() const { return impl_->mouse.data(); }
std::size_t Gauge::mouse_row_count() const { return impl_->mouse.size() - 1; }
const std::vector<ElementStep>& Gauge::element_steps() const {
  detail::flush_steps(*impl_);
  return impl_->steps.entries();
}

// ================================================================================================
// PanelHost
// ================================================================================================

PanelHost::PanelHost() : impl_(std::make_unique<Impl>()) {
  if (detail::active_host() != nullptr) {
    throw HostError("another PanelHost is alive in this process; the gauge libraries' service "
                    "table is process-wide, so one host runs at a time");
  }
  detail::set_active_host(impl_.get());

  // Platform hook — the main window. The host registers its main window here under the
  // simulator's window classes, so that sounding gauges can bind their sound device to it.
  // Both generations' classes name it, whatever this executable is called; the sound trace
  // counts this host's updates from 1.
  const auto main_window = reinterpret_cast<uintptr_t>(impl_.get());
  window_register("FS98MAIN", main_window);
  window_register("MSCFSMAIN", main_window);
  audio_update_restart();
}

PanelHost::~PanelHost() {
  // Take everything down in reverse: each module's gauges, then the module. Nothing may escape
  // a destructor, so the event model goes first and a module whose unload fails is dropped.
  impl_->model = nullptr;
  impl_->update_model = nullptr;
  while (!impl_->modules.empty()) {
    Module* last = impl_->modules.back().get();
    try {
      unload(*last);
    } catch (...) {
      if (!impl_->modules.empty() && impl_->modules.back().get() == last) {
        impl_->modules.pop_back();
      }
    }
  }
  if (detail::active_host() == impl_.get()) detail::set_active_host(nullptr);
}

Module& PanelHost::load(const std::filesystem::path& library) {
  ModuleCall call(*impl_, "load");
  const std::string file = library.string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(library, ec)) {
    throw HostError(file + ": no such file");
  }

  // The library is opened as the path the user gave: a bare file name ("twin.so") is the file
  // in the current folder, never a library of that name on the system's search path, which
  // dlopen would look up for a name without a slash.
  const std::string opened = std::filesystem::absolute(library, ec).string();
  if (ec) throw HostError(file + ": cannot make an absolute path (" + ec.message() + ")");
  dlerror();
  LibraryGuard guard{dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (guard.handle == nullptr) {
    const char* why = dlerror();
    throw HostError(file + ": not a loadable gauge library (" + (why ? why : "dlopen failed") +
                    ")");
  }
  for (const auto& m : impl_->modules) {
    if (Access::of(*m).handle == guard.handle) {
      throw HostError(file + ": already loaded (as " + Access::of(*m).file.string() + ")");
    }
  }

  // The two exported records, from this library itself (not from one it depends on).
  link_map* map = nullptr;
  dlinfo(guard.handle, RTLD_DI_LINKMAP, &map);
  const std::string own_file = map && map->l_name ? map->l_name : "";
  auto own_symbol = [&](const char* name) -> void* {
    void* address = dlsym(guard.handle, name);
    if (address == nullptr || object_file(address) != own_file) return nullptr;
    return address;
  };
  auto* linkage = static_cast<const LinkageHead*>(own_symbol("Linkage"));
  if (linkage == nullptr) throw HostError(file + ": no Linkage record");
  auto* import = static_cast<ImportTableRecord*>(own_symbol("ImportTable"));
  if (import == nullptr) throw HostError(file + ": no ImportTable record");

  const std::size_t import_size = symbol_size(import, "ImportTable");
  if (import_size != 0 && import_size < sizeof(ImportTableRecord)) {
    throw HostError(file + ": ImportTable record is " + std::to_string(import_size) +
                    " bytes, not the four words of an import table");
  }
  if (import->fixed0 != IMPORT_TABLE_WORD0) {
    throw HostError(file + ": ImportTable word 0 is " + hex(import->fixed0) + ", not 0x0F");
  }
  const std::size_t linkage_size = symbol_size(linkage, "Linkage");
  if (linkage_size != 0 && linkage_size < sizeof(LinkageHead) + sizeof(GaugeHeader*)) {
    throw HostError(file + ": Linkage record is " + std::to_string(linkage_size) +
                    " bytes, too short for its head and gauge table");
  }
  if (linkage->module_id != MODULE_ID) {
    throw HostError(file + ": Linkage module id is " + hex(linkage->module_id) + ", not 0x13");
  }

  // The gauge table: header addresses ended by a 0 word inside the record.
  const std::size_t slots = linkage_size != 0
                                ? (linkage_size - sizeof(LinkageHead)) / sizeof(GaugeHeader*)
                                : MAX_GAUGES;
  auto* const* table = reinterpret_cast<GaugeHeader* const*>(
      reinterpret_cast<const unsigned char*>(linkage) + sizeof(LinkageHead));
  std::vector<GaugeHeader*> gauges;
  for (std::size_t i = 0;; ++i) {
    if (i >= slots) {
      throw HostError(file + ": Linkage gauge table has no 0 word before the record ends");
    }
    GaugeHeader* h = table[i];
    if (h == nullptr) break;
    const std::string entry = file + ": gauge table entry " + std::to_string(i);
    if (h->version != 700 && h->version != 800) {
      throw HostError(entry + ": header version " + std::to_string(h->version) +
                      ", not 700 or 800");
    }
    if (h->name == nullptr) throw HostError(entry + ": header has no name");
    if (h->elements == nullptr) {
      throw HostError(entry + " (\"" + h->name + "\"): header has no element list");
    }
    gauges.push_back(h);
  }

  Dl_info info{};
  dladdr(linkage, &info);

  auto module = std::make_unique<Module>();
  Module::Impl& m = Access::of(*module);
  m.file = library;
  m.name = library.stem().string();
  m.handle = guard.handle;
  m.import = import;
  m.linkage = linkage;
  m.table = std::move(gauges);
  m.base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  guard.handle = nullptr;

  // The service table goes in before any other call into the module.
  import->services = detail::service_table();
  impl_->modules.push_back(std::move(module));
  if (linkage->init != nullptr) linkage->init();
  call.finish();
  return *impl_->modules.back();
}

void PanelHost::unload(Module& module) {
  auto it = std::find_if(impl_->modules.begin(), impl_->modules.end(),
                         [&](const auto& m) { return m.get() == &module; });
  if (it == impl_->modules.end()) throw HostError("unload: module is not loaded in this host");
  Module::Impl& m = Access::of(module);

  // Its gauges first, newest first.
  for (std::size_t i = impl_->gauges.size(); i-- > 0;) {
    if (Access::of(*impl_->gauges[i]).module == &module) remove(*impl_->gauges[i]);
  }

  {
    ModuleCall call(*impl_, "unload");
    if (m.linkage->shutdown != nullptr) m.linkage->shutdown();
    m.import->services = nullptr;
    dlclose(m.handle);
    std::unique_ptr<Module> gone = std::move(*it);
    impl_->modules.erase(it);
    gone.reset();  // the retired instances go with it
    call.finish();
  }
}

const std::vector<std::unique_ptr<Module>>& PanelHost::modules() const { return impl_->modules; }

Gauge& PanelHost::install(Module& module, std::string_view gauge_name,
                          std::optional<std::string> parameters) {
  auto owned = std::find_if(impl_->modules.begin(), impl_->modules.end(),
                            [&](const auto& m) { return m.get() == &module; });
  if (owned == impl_->modules.end()) throw HostError("install: module is not loaded in this host");
  Module::Impl& m = Access::of(module);

  const GaugeHeader* original = nullptr;
  for (const GaugeHeader* h : m.table) {
    if (gauge_name == h->name) {
      original = h;
      break;
    }
  }
  if (original == nullptr) {
    std::string known;
    for (const GaugeHeader* h : m.table) known += (known.empty() ? "" : ", ") + std::string(h->name);
    throw HostError(m.file.string() + ": no gauge named \"" + std::string(gauge_name) +
                    "\" (its gauges: " + (known.empty() ? "none" : known) + ")");
  }

  ModuleCall call(*impl_, "install");
  // A removed instance of the same gauge gives its records to the new one (see "Removing").
  std::unique_ptr<Gauge> gauge;
  auto retired = std::find_if(m.retired.begin(), m.retired.end(), [&](const auto& r) {
    return Access::of(*r).original == original;
  });
  if (retired != m.retired.end()) {
    gauge = std::move(*retired);
    m.retired.erase(retired);
  } else {
    gauge = std::make_unique<Gauge>();
  }
  Gauge::Impl& g = Access::of(*gauge);
  g.module = &module;
  g.callbacks = &m.callbacks;
  g.original = original;
  g.module_first = original->elements[0];
  g.name = original->name;
  g.where = m.file.string() + ": gauge \"" + g.name + "\"";
  g.attached = false;
  g.removed = false;
  g.stepping = false;
  g.steps.clear();
  g.pending_pairs = 0;
  g.pending_update = false;
  g.steps.set_capacity(impl_->step_capacity);
  g.parameters = std::move(parameters);
  if (g.parameters) {
    const std::size_t bytes = g.parameters->size() + 1;
    if (bytes > g.parameter_bytes) {
      // A longer text than the records had: the old buffer stays allocated for a kept address.
      if (g.parameter_text != nullptr) m.retired_buffers.push_back(std::move(g.parameter_text));
      g.parameter_text = std::make_unique<char[]>(bytes);
      g.parameter_bytes = bytes;
    }
    std::memcpy(g.parameter_text.get(), g.parameters->c_str(), bytes);
  }
  try {
    detail::copy_gauge(g, *original);
  } catch (...) {
    g.removed = true;
    m.retired.push_back(std::move(gauge));  // its records may have been handed out before
    throw;
  }
  g.header.parameters = g.parameters ? g.parameter_text.get() : nullptr;
  g.id = impl_->next_id++;

  impl_->gauges.push_back(std::move(gauge));
  impl_->running.push_back(&g);
  notify(g, NOTIFY_INSTALL, m.base);
  run_step(*impl_, g, SLOT_ELEMENTS_QUERY);
  run_step(*impl_, g, SLOT_ELEMENTS_INSTALL, g.id);
  run_step(*impl_, g, SLOT_ELEMENTS_INIT);
  call.finish();
  return *impl_->gauges.back();
}

void PanelHost::remove(Gauge& gauge) {
  auto it = std::find_if(impl_->gauges.begin(), impl_->gauges.end(),
                         [&](const auto& g) { return g.get() == &gauge; });
  if (it == impl_->gauges.end()) throw HostError("remove: gauge is not installed in this host");
  Gauge::Impl& g = Access::of(gauge);

  ModuleCall call(*impl_, "remove");
  notify(g, NOTIFY_KILL, 0);
  run_step(*impl_, g, SLOT_ELEMENTS_KILL);
  g.removed = true;
  impl_->running.erase(impl_->running.begin() + (it - impl_->gauges.begin()));
  Access::of(*g.module).retired.push_back(std::move(*it));
  impl_->gauges.erase(it);
  call.finish();
}

const std::vector<std::unique_ptr<Gauge>>& PanelHost::gauges() const { return impl_->gauges; }

void PanelHost::update(int count) {
  if (count < 0) throw HostError("update: count " + std::to_string(count) + " is negative");
  for (int n = 0; n < count; ++n) {
    ModuleCall call(*impl_, "update");
    if (impl_->update_model) impl_->update_model();
    detail::update_gauges(*impl_);
    ++impl_->updates;

    // Platform hook — the sound clock. The host advances the platform's sound clock by one
    // panel update here, after every gauge has run, so that sounds started in this update are
    // mixed from its time on.
    audio_update_tick(impl_->updates);

    call.finish();
  }
}

uint64_t PanelHost::update_count() const { return impl_->updates; }

SimVars& PanelHost::vars() { return impl_->vars; }
const std::vector<SentEvent>& PanelHost::events() const { return impl_->events.entries(); }
void PanelHost::clear_events() { impl_->events.clear(); }
uint64_t PanelHost::events_sent() const { return impl_->events.total(); }
void PanelHost::set_event_capacity(std::size_t entries) { impl_->events.set_capacity(entries); }
void PanelHost::set_event_model(std::function<void(uint32_t, uint32_t)> model) {
  impl_->model = std::move(model);
}
void PanelHost::set_update_model(std::function<void()> model) {
  impl_->update_model = std::move(model);
}

bool PanelHost::window_shown(uint32_t window) const {
  auto it = impl_->windows.find(window);
  return it != impl_->windows.end() ? it->second : window == 0;
}
void PanelHost::set_window_shown(uint32_t window, bool shown) { impl_->windows[window] = shown; }
const std::vector<WindowRequest>& PanelHost::window_requests() const {
  return impl_->requests.entries();
}
void PanelHost::clear_window_requests() { impl_->requests.clear(); }
void PanelHost::set_window_request_capacity(std::size_t entries) {
  impl_->requests.set_capacity(entries);
}
void PanelHost::set_element_step_capacity(std::size_t entries) {
  impl_->step_capacity = entries;
  for (auto& gauge : impl_->gauges) {
    Gauge::Impl& g = Access::of(*gauge);
    detail::flush_steps(g);  // under the capacity the pairs were counted with
    g.steps.set_capacity(entries);
  }
}

MouseResult PanelHost::mouse(Gauge& gauge, int32_t x, int32_t y, uint32_t flags) {
  Gauge::Impl& g = Access::of(gauge);
  if (g.removed) throw HostError("mouse: gauge \"" + g.name + "\" has been removed");
  if (flags == 0) {
    throw HostError("mouse: flags 0 name no action (MOUSE_CLICK, MOUSE_REPEAT, MOUSE_DRAG)");
  }
  return act(gauge, detail::find_mouse_row(g.mouse, x, y), flags);
}

MouseResult PanelHost::mouse_row(Gauge& gauge, int row, int32_t x, int32_t y, uint32_t flags) {
  Gauge::Impl& g = Access::of(gauge);
  if (g.removed) throw HostError("mouse: gauge \"" + g.name + "\" has been removed");
  if (flags == 0) {
    throw HostError("mouse: flags 0 name no action (MOUSE_CLICK, MOUSE_REPEAT, MOUSE_DRAG)");
  }
  return act(gauge, detail::row_hit(g.mouse, row, x, y), flags);
}

MouseResult PanelHost::act(Gauge& gauge, const detail::MouseHit& hit, uint32_t flags) {
  Gauge::Impl& g = Access::of(gauge);
  ModuleCall call(*impl_, "mouse");
  MouseResult result;
  result.row = hit.row;
  result.help_id = hit.help_id;
  if (hit.row < 0) return result;

  const MouseRect& row = g.mouse[hit.row];
  result.local_x = hit.local_x;
  result.local_y = hit.local_y;
  if ((flags & ~row.mouse_flags) != 0) return result;  // an action this area does not take

  result.hit = true;
  if (row.event_id != 0) {
    result.event_id = row.event_id;
    detail::send_event(*impl_, row.event_id, 0);
  }
  if (row.handler != nullptr) {
    MousePoint point{hit.local_x, hit.local_y};
    ++*g.callbacks;
    row.handler(&point, flags);
    result.handler_called = true;
  }
  call.finish();
  return result;
}

uint32_t PanelHost::tooltip(const Gauge& gauge, int32_t x, int32_t y) const {
  return detail::find_mouse_row(Access::of(gauge).mouse, x, y).help_id;
}

int PanelHost::mouse_row(const Gauge& gauge, int32_t x, int32_t y) const {
  return detail::find_mouse_row(Access::of(gauge).mouse, x, y).row;
}

namespace {

void set_key(std::set<uint32_t>& keys, uint32_t key, bool active) {
  if (active) {
    keys.insert(key);
  } else {
    keys.erase(key);
  }
}

}  // namespace

// The elements read one set, the keys in effect; the user's and the supply's are kept apart so
// that neither clears a key the other holds.
void PanelHost::set_failure(uint32_t key, bool active) {
  if (key == 0) throw HostError("set_failure: key 0 ends failure lists and names no failure");
  set_key(impl_->user_failures, key, active);
  set_key(impl_->failures, key, active || impl_->supply_failures.count(key) != 0);
}

void PanelHost::set_supply_failure(uint32_t key, bool active) {
  if (key == 0) throw HostError("set_supply_failure: key 0 ends failure lists and names no failure");
  set_key(impl_->supply_failures, key, active);
  set_key(impl_->failures, key, active || impl_->user_failures.count(key) != 0);
}

bool PanelHost::failure_active(uint32_t key) const { return impl_->user_failures.count(key) != 0; }
bool PanelHost::supply_failure(uint32_t key) const { return impl_->supply_failures.count(key) != 0; }
bool PanelHost::failure_in_effect(uint32_t key) const { return impl_->failures.count(key) != 0; }

}  // namespace host
