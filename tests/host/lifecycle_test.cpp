// Loading, installing and removing: the records the host checks, the notifications and their
// order, parameter strings, each instance's own copy, version-700 routines, and a host that
// can be made again and again in one process.
#include <dlfcn.h>

#include <fstream>
#include <string>

#include "tests/host/host_test.h"

using namespace fixture;

namespace {

// RTLD_NOLOAD finds the library only if it is already loaded, so asking cannot load it; if it is
// not loaded the answer is 0. The handle still counts as a reference, and dlclose gives it back,
// since otherwise the library would stay loaded after its host is gone.
uintptr_t load_base_of(const std::filesystem::path& library) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return 0;
  Dl_info info{};
  dladdr(dlsym(handle, "Linkage"), &info);
  dlclose(handle);
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// Each part has to occur in the message, in no set order. A call that returns fails the check, and
// an exception of another type passes on to the test framework, which fails the test.
void expect_host_error(const std::function<void()>& call, const std::vector<std::string>& parts,
                       const char* name) {
  try {
    call();
    ADD_FAILURE() << name << ": no HostError";
  } catch (const host::HostError& e) {
    for (const std::string& part : parts) {
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
          << name << ": \"" << e.what() << "\" lacks \"" << part << "\"";
    }
  }
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Loading
// ------------------------------------------------------------------------------------------------

TEST_F(HostTest, LoadReadsTheModulesRecords) {
  EXPECT_EQ(fixture.name(), "host_fixture");
  EXPECT_EQ(fixture.linkage().module_id, 0x13u);
  EXPECT_EQ(fixture.linkage().version, 0x800u);
  ASSERT_EQ(fixture.gauge_table().size(), 4u);
  EXPECT_STREQ(fixture.gauge_table()[0]->name, "Kinds");
  EXPECT_STREQ(fixture.gauge_table()[3]->name, "Window_700");
  EXPECT_EQ(fixture.resource_handle(), load_base_of(fixture_library()));
  // load_base_of gives 0 for a library that is not loaded, so two zeros would agree above; this
  // rules that out.
  EXPECT_NE(fixture.resource_handle(), 0u);
}

TEST(HostLoad, RefusesWhatIsNoGaugeLibraryAndNamesTheFile) {
  const std::filesystem::path text_file =
      std::filesystem::path(testing::TempDir()) / "not_a_library.so";
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // load reads it.
  std::ofstream(text_file) << "this is text, not a library\n";

  struct Case {
    const char* name;
    std::filesystem::path file;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"a text file", text_file, {text_file.string(), "not a loadable gauge library"}},
      {"a missing file", "/nonexistent/Orvik_None.so", {"/nonexistent/Orvik_None.so", "no such file"}},
      {"no Linkage", malformed_library("no_linkage"), {"no_linkage.so", "no Linkage record"}},
      {"wrong module id", malformed_library("module_id"), {"module_id.so", "module id is 0x12"}},
      {"wrong ImportTable word", malformed_library("import_word"),
       {"import_word.so", "ImportTable word 0 is 0xE"}},
      {"gauge table without its end", malformed_library("unended_table"),
       {"unended_table.so", "no 0 word"}},
  };
  host::PanelHost panel;
  for (const Case& c : cases) {
    expect_host_error([&] { panel.load(c.file); }, c.message, c.name);
  }
  EXPECT_TRUE(panel.modules().empty());
  // Nothing was left half-loaded: a sound library still loads.
  EXPECT_EQ(panel.load(fixture_library()).gauge_table().size(), 4u);
}

// A bare file name is the file of that name in the current folder, as a path on any command
// line is, not a library the system's search path would find under that name.
TEST(HostLoad, ABareFileNameIsTheFileInTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is saved here and put back at the end;
  // otherwise later tests would run in the temporary folder.
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "bare_names";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(fixture_library(), folder / "twin.so",
                             std::filesystem::copy_options::overwrite_existing);
  // Named like a system library, but a text file here.
  std::ofstream(folder / "libm.so.6") << "not the system's maths library\n";
  std::filesystem::current_path(folder);
  {
    host::PanelHost panel;
    EXPECT_EQ(panel.load("twin.so").gauge_table().size(), 4u);
    // dlopen looks up a name without a slash on the library search path. The system's maths
    // library found there would open and then be refused for its missing Linkage record, so the
    // message expected here, the one a text file gets, shows which file was opened.
    expect_host_error([&] { panel.load("libm.so.6"); },
                      {"libm.so.6", "not a loadable gauge library"}, "system library's name");
  }
  std::filesystem::current_path(before);
}

TEST_F(HostTest, RefusesToLoadALibraryTwice) {
  expect_host_error([&] { panel.load(fixture_library()); }, {"host_fixture.so", "already loaded"},
                    "second load");
}

// The library itself loads, since these faults lie in its gauges and come to light at install. The
// refusal of an unknown name lists the gauges the library does have, and no refused gauge may stay
// in the panel.
TEST(HostInstall, RefusesMalformedGaugesAndNamesTheField) {
  struct Case {
    const char* name;
    const char* gauge;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"unknown name", "Nope", {"no gauge named \"Nope\"", "Bad_Kind, Bad_Mouse, Loop"}},
      {"element kind 9", "Bad_Kind", {"gauge \"Bad_Kind\"", "element 0", "kind 9"}},
      {"child outside a parent", "Bad_Mouse", {"gauge \"Bad_Mouse\"", "mouse row 0", "outside"}},
      {"a looping tree", "Loop", {"gauge \"Loop\"", "already in the tree"}},
  };
  host::PanelHost panel;
  host::Module& malformed = panel.load(malformed_library("none"));
  for (const Case& c : cases) {
    expect_host_error([&] { panel.install(malformed, c.gauge); }, c.message, c.name);
  }
  EXPECT_TRUE(panel.gauges().empty());
}

// ------------------------------------------------------------------------------------------------
// Notifications and parameter strings
// ------------------------------------------------------------------------------------------------

TEST_F(HostTest, NotificationsInOrderWithTheLoadBaseAtInstall) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.update(2);
  panel.remove(kinds);
  const std::vector<uint32_t> expected = {
      EVENT_NOTIFY + NOTIFY_INSTALL, EVENT_NOTIFY + NOTIFY_ATTACH, EVENT_NOTIFY + NOTIFY_UPDATE,
      EVENT_NOTIFY + NOTIFY_UPDATE, EVENT_NOTIFY + NOTIFY_KILL};
  EXPECT_EQ(ids_between(panel, EVENT_NOTIFY, EVENT_NOTIFY + 0x100), expected);

  // An event parameter has 32 bits, so the load base is reported in two events, one for each half.
  // Holding it in 64 bits keeps the shift by 32 defined in the i386 build too, where the high half
  // is 0.
  const uint64_t base = fixture.resource_handle();
  EXPECT_EQ(parameters_of(panel, EVENT_NOTIFY + NOTIFY_INSTALL),
            std::vector<uint32_t>{static_cast<uint32_t>(base)});
  EXPECT_EQ(parameters_of(panel, EVENT_NOTIFY_HIGH),
            std::vector<uint32_t>{static_cast<uint32_t>(base >> 32)});
  EXPECT_EQ(parameters_of(panel, EVENT_OWN_COPY), std::vector<uint32_t>{1});
}

TEST_F(HostTest, ParameterStringIsInTheHeaderFromTheFirstNotification) {
  struct Case {
    const char* name;
    std::optional<std::string> parameters;
    uint32_t reported;  // 0 absent, else 1 + length
  };
  // Absent and empty need different numbers, hence the 1 added to the length: "shift # a comment"
  // has 17 characters and reports 18, so the string arrives whole, with nothing cut at the #.
  const Case cases[] = {
      {"absent", std::nullopt, 0},
      {"empty", "", 1},
      {"with keywords", "shift # a comment", 18},
  };
  for (const Case& c : cases) {
    // parameters_of gathers from all events still held, so without clearing, the second case would
    // also see the first case's report.
    panel.clear_events();
    host::Gauge& kinds = panel.install(fixture, "Kinds", c.parameters);
    EXPECT_EQ(parameters_of(panel, EVENT_PARAMETERS), std::vector<uint32_t>{c.reported}) << c.name;
    EXPECT_EQ(kinds.parameters(), c.parameters) << c.name;
    const char* in_header = kinds.header().parameters;
    if (c.parameters) {
      ASSERT_NE(in_header, nullptr) << c.name;
      EXPECT_EQ(in_header, *c.parameters) << c.name;
    } else {
      EXPECT_EQ(in_header, nullptr) << c.name;
    }
    panel.remove(kinds);
  }
}

// ------------------------------------------------------------------------------------------------
// Instances
// ------------------------------------------------------------------------------------------------

TEST_F(HostTest, EachInstanceHasItsOwnRecords) {
  // The word shift makes the gauge move its icon from x 30 to 130 at install. The plain instance
  // is installed second, so a change that had reached the module's records would be copied into it
  // and show as 130.
  host::Gauge& shifted = panel.install(fixture, "Kinds", "shift");
  host::Gauge& plain = panel.install(fixture, "Kinds");
  panel.vars().set(TOKEN_ICON, 1);
  panel.update();

  // The gauge changed its own copy at NOTIFY_INSTALL; the other copy and the module keep theirs.
  EXPECT_EQ(shifted.drawn()[KINDS_ICON].x, 130);
  EXPECT_EQ(plain.drawn()[KINDS_ICON].x, 30);
  const GaugeHeader* module_header = fixture.gauge_table()[0];
  // children[4] is the icon: the root's first five children are the tree's elements 1, 3, 4, 5 and
  // 6, as element 2 sits under the needle.
  EXPECT_EQ(module_header->elements[0]->children[4]->x, 30);

  // (Pointer fields of the packed records are copied out before comparing: a reference to one
  // would be misaligned in the x86-64 build.)
  for (host::Gauge* g : {&shifted, &plain}) {
    const MouseRect* rows = g->header().mouse;
    const MouseRect* module_rows = module_header->mouse;
    GaugeElement* const* list = g->header().elements;
    EXPECT_NE(&g->header(), module_header);
    EXPECT_NE(rows, module_rows);
    EXPECT_EQ(list[0], g->elements()[0]);
    for (const GaugeElement* e : g->elements()) {
      const GaugeHeader* owner = e->gauge;
      EXPECT_EQ(owner, &g->header());
    }
  }
  for (int i = 0; i < KINDS_ELEMENT_COUNT; ++i) {
    EXPECT_NE(shifted.elements()[i], plain.elements()[i]) << "element " << i;
  }
  // Full-size copies: the last word of the largest kind came along.
  auto* sprite = reinterpret_cast<const SpriteElement*>(plain.elements()[KINDS_SPRITE]);
  const ElementCallback last_callback = sprite->callback_y;
  EXPECT_NE(last_callback, nullptr);
  EXPECT_EQ(sprite->texture_scale_y, 0.7f);
  // Calibration tables stay shared; text buffers do not.
  auto table = [](host::Gauge& g) -> const CalibrationPoint* {
    return reinterpret_cast<const NeedleElement*>(g.elements()[KINDS_NEEDLE])->calibration;
  };
  EXPECT_EQ(table(shifted), table(plain));
  // Each instance needs its own buffer because the element's callback writes into it; with a
  // shared one, both readouts would show the text written last.
  auto text = [](host::Gauge& g) -> const char* {
    return reinterpret_cast<const StringElement*>(g.elements()[KINDS_TEXT])->text;
  };
  EXPECT_NE(text(shifted), text(plain));
  EXPECT_NE(text(plain), nullptr);
}

TEST_F(HostTest, RemovedInstanceRecordsStayReadableUntilUnload) {
  // The header's address is taken before the remove and has to stay valid after it. The Gauge
  // reference can still be handed to mouse(), which must refuse it with HostError.
  host::Gauge& kinds = panel.install(fixture, "Kinds", "kept");
  const GaugeHeader* header = &kinds.header();
  panel.remove(kinds);
  EXPECT_TRUE(panel.gauges().empty());
  // A gauge may have kept its header or parameter address in a module variable.
  EXPECT_STREQ(header->parameters, "kept");
  EXPECT_STREQ(header->name, "Kinds");
  EXPECT_THROW(panel.mouse(kinds, 5, 5), host::HostError);
}

// ------------------------------------------------------------------------------------------------
// Version 700
// ------------------------------------------------------------------------------------------------

TEST_F(HostTest, Version700RoutinesRunEachStepThroughTheServices) {
  // Two records are compared. The events show that the gauge's own routines ran, once each for one
  // update and one removal; element_steps shows that their service calls reached this gauge. The
  // install step also carries the gauge's id.
  host::Gauge& w = panel.install(fixture, "Window_700");
  panel.vars().set(TOKEN_WINDOW_NEEDLE, 33);
  panel.update();
  panel.remove(w);

  const uint32_t R = EVENT_ROUTINE;
  const std::vector<uint32_t> routines = {R + SLOT_ELEMENTS_QUERY, R + SLOT_ELEMENTS_INSTALL,
                                          R + SLOT_ELEMENTS_INIT,  R + SLOT_ELEMENTS_UPDATE,
                                          R + SLOT_ELEMENTS_DRAW,  R + SLOT_ELEMENTS_KILL};
  EXPECT_EQ(ids_between(panel, R, R + 0x100), routines);
  const std::vector<host::ElementStep> steps = {
      {SLOT_ELEMENTS_QUERY}, {SLOT_ELEMENTS_INSTALL, w.id()}, {SLOT_ELEMENTS_INIT},
      {SLOT_ELEMENTS_UPDATE}, {SLOT_ELEMENTS_DRAW},           {SLOT_ELEMENTS_KILL}};
  EXPECT_EQ(w.element_steps(), steps);
}

// Both instances' routines name the same module element, so the host has to tell from the running
// routine whose step it is. Five steps on each, not ten on one, show that it does.
TEST_F(HostTest, Version700InstancesSharingOneModuleElementStaySeparate) {
  host::Gauge& a = panel.install(fixture, "Window_700");
  host::Gauge& b = panel.install(fixture, "Window_700");
  panel.vars().set(TOKEN_WINDOW_NEEDLE, 45);
  panel.update();
  for (host::Gauge* g : {&a, &b}) {
    ASSERT_EQ(g->drawn().size(), 2u);
    EXPECT_EQ(g->drawn()[1].angle_deg, 45);
    EXPECT_EQ(g->element_steps().size(), 5u);  // query, install, init, update, draw
  }
  // Outside a routine the module's element names no single instance any more: nothing is done.
  EXPECT_EQ(a.header().generate(9), 0u);
  // With b gone the element can mean just one instance, so the same call outside a routine now
  // finds a, returns 1 and records a GENERATE step with argument 9.
  panel.remove(b);
  EXPECT_EQ(a.header().generate(9), 1u);
  EXPECT_EQ(a.element_steps().back(), (host::ElementStep{SLOT_ELEMENTS_GENERATE, 9}));
}

// The steps match those of a version-700 gauge up to the draw. There is no KILL step because the
// gauge is still installed when the lists are compared.
TEST_F(HostTest, Version800StepsAreTheHostsOwn) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.update();
  const std::vector<host::ElementStep> steps = {{SLOT_ELEMENTS_QUERY},
                                                {SLOT_ELEMENTS_INSTALL, kinds.id()},
                                                {SLOT_ELEMENTS_INIT},
                                                {SLOT_ELEMENTS_UPDATE},
                                                {SLOT_ELEMENTS_DRAW}};
  EXPECT_EQ(kinds.element_steps(), steps);
}

// ------------------------------------------------------------------------------------------------
// One host after another
// ------------------------------------------------------------------------------------------------

TEST(HostReuse, EachHostGetsAFreshlyLoadedModule) {
  // Destroying the host at the end of a round must unload the library, so the install count starts
  // again at 1. Were the module still loaded with its old state, the second round would report 3
  // and 4.
  for (int round = 0; round < 3; ++round) {
    host::PanelHost panel;
    host::Module& fixture = panel.load(fixture_library());
    panel.install(fixture, "Kinds");
    panel.install(fixture, "Kinds");
    EXPECT_EQ(parameters_of(panel, EVENT_INSTALL_COUNT), (std::vector<uint32_t>{1, 2}))
        << "round " << round;
  }
}

// The first host is still alive when the second is constructed, so the constructor itself has to
// throw. The rounds above work because each host is destroyed before the next is made.
TEST(HostReuse, OneHostAtATime) {
  host::PanelHost first;
  EXPECT_THROW(host::PanelHost second, host::HostError);
}
