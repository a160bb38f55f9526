// renderer.h — draws what the stand-in host would show: a gauge, from its Drawn list, with Cairo.
//
//   host::PanelHost panel;
//   host::Gauge& alt = panel.install(panel.load("plugins/Orvik_Instr.so"), "Altimeter");
//   panel.update();
//   render::Renderer renderer;
//   render::Surface picture = renderer.render_gauge(alt);        // its own bitmap size
//   render::write_png(picture.get(), "altimeter.png");
//
// Drawing rules (the host's; the README lists them too):
//   - Colour (0, 0, 0) is transparent in every bitmap; every other colour is opaque.
//   - Elements are drawn in tree order, so a child lies over its parent and later siblings over
//     earlier ones. An element that is not visible (Drawn::visible) draws nothing; its children
//     still draw.
//   - Static, Slider, Icon: the bitmap (an Icon's chosen picture, a Slider moved by its
//     displacement) with its top-left corner at the position.
//   - Needle: the bitmap turns about its pivot, which is placed on the position, by the Drawn
//     angle clockwise (needles used with calibration tables are drawn pointing along +x).
//   - String: the box is filled with the background colour unless that is black, and the text
//     is drawn in the text colour, sized to the box, placed by the text format (centred across
//     0x1, right 0x2, centred down 0x4, bottom 0x8). "Quartz" is the seven-segment face of
//     fonts-dseg, drawn over faint unlit segments; any other face is asked of fontconfig.
//   - Moving: the mask (id + 1) sits at the position; its non-black pixels are the window. The
//     strip (id) slides behind it: at range start (0) the strip's top-left corner meets the
//     mask's, at range end (1) its bottom-right corner meets the mask's.
//   - Sprite: the image is turned counter-clockwise by the angle about the element's centre of
//     turn (its offset), moved by the Drawn displacement along its own turned axes, stretched by
//     the texture scales, and seen through the mask (id + 1), whose top-left corner is at the
//     element's position.
//   - Failure actions are the host's (panel_host.h); the renderer draws the Drawn list as is.
//   - A bitmap the module does not hold (or cannot be read) draws a hatched box with its id
//     and is reported once per module and id; nothing else happens.
//   - Image flags give the lighting. By day every element is drawn as it is. At night the
//     luminous elements (flag 0x0004: lamps, annunciator pictures, readouts) keep their full
//     brightness; the flood-lit ones (flag 0x4000: dial faces and what turns over them) are
//     drawn under a warm panel flood light; everything else (bezels, switches, levers) is dark.
//
// Only what changed is drawn again: gauge_image() keeps each gauge's last picture with the
// Drawn list it came from and draws again only when that list (or the size or lighting) differs.
//
// Drawing a gauge again costs about what its moving parts cost. For each gauge at the size it is
// drawn at, gauge_image() keeps:
//   - a layer: the gauge's leading pictures (the Static elements before its first moving
//     element: face, graduations), drawn once. Its picture starts as a copy of the layer, and
//     only the elements after it are drawn. The layer holds the Drawn records it was drawn from;
//     when one of them differs (a failure hides a picture), it is drawn again, ending before the
//     element that changed.
//   - the picture of every later element that is drawn again as it was the time before (a
//     bezel or hub cap over the needles; a needle that has not moved): drawn alone on a clear
//     image of the gauge's size, cut to the pixels it covers, and laid on at a whole-pixel offset,
//     one unscaled blend in place of a scaled, turned and filtered one (pixman's, as Cairo's).
//   - each Sprite's mask, and each drum's window, drawn at the picture's size: a turning sprite (an
//     attitude sphere) or a rolling drum is seen through it unscaled, in place of sampling the
//     mask again at every turn.
//   - where each element's pixels lie. A picture drawn again is drawn again only where an element
//     that changed was and is (its damage: rectangles that share no pixel), grown to cover whole
//     any text or drum Cairo draws there; the panel composes only that.
// An element that moved is laid on through affine.h, which samples its bitmap with the transform
// and rounding Cairo itself would hand pixman, and only where the turned bitmap reaches; a text,
// a drum whose strip does not cover its window, and a placeholder are drawn by Cairo in place.
// A picture drawn this way is identical, pixel for pixel, to one drawn from the whole Drawn list:
// each of those elements is one Cairo paint or mask, so drawing it over what lies below equals
// blending its own picture, drawn alone under the same transform, over the same pixels. Strings
// and placeholders (several operations each) are always drawn in place. set_reference(true)
// draws every gauge from its whole Drawn list instead, all on the caller's thread (and the panel
// composes every window and the screen whole), which is what the tests compare the quick path
// with.
//
// gauge_images() draws the gauges that changed side by side on the renderer's drawing threads
// (set_threads(); Workers), each on the thread that drew it last time, whose caches still hold
// its pictures, as long as the threads' shares stay about even. A gauge that would take longer
// than a fair share of the frame is worked out on the caller's thread and drawn in bands of rows
// by several threads (whole by one when Cairo draws a text or drum in place in its damage). The
// caller's thread first compares each Drawn list, reads every bitmap the gauge uses and makes
// every picture and cache entry; a drawing thread then touches only its own gauge's kept
// pictures (or its own band of them) and looks bitmaps up. Cairo reads a
// bitmap drawn from two threads at once through a pixman image of its own for each drawing, so
// the bitmaps are shared as they are. The host and the gauge libraries are never called from a
// drawing thread. The panel composes its windows and the screen in bands of rows on the same
// threads (run_parts()).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/panel_host.h"
#include "render/affine.h"
#include "render/workers.h"

namespace render {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

Surface new_surface(int width, int height);  // ARGB32, transparent
// Writes a PNG; false with a reason naming the file on failure.
bool write_png(cairo_surface_t* surface, const std::filesystem::path& file, std::string* why);

// The lighting a bitmap is drawn under.
enum class Shade { day, flood, dark, luminous };

// Lighting of an element from its image flags.
Shade shade_of(uint32_t image_flags, bool night);

// The Cairo face for a String's font face name ("Quartz" is the seven-segment face).
std::string font_family(const std::string& face);

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Whether two Drawn records show the same picture.
bool same_drawn(const host::Drawn& a, const host::Drawn& b);

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void set_night(bool night);
  bool night() const { return night_; }

  // Whether pictures are drawn the plain way: no layers and no pictures drawn ahead, and whole
  // windows composed (Panel reads it). Same pixels, slower.
  void set_reference(bool reference);
  bool reference() const { return reference_; }

  // How many threads draw, the caller's counted: 1 draws everything on the caller's thread, 0
  // (the default) default_drawing_threads(). The threads start at the first drawing that has
  // work for them, and end with the renderer.
  void set_threads(int threads);
  int threads() const;

  // Where a missing bitmap is reported (once per module and id). Default: standard error.
  void set_report(std::function<void(const std::string&)> report);
  const std::vector<std::string>& reports() const { return reports_; }

  // A module's bitmap under a shade, or nullptr when the module does not hold it. Kept until
  // forget() or the renderer ends.
  cairo_surface_t* bitmap(const host::Module& module, int32_t id, Shade shade = Shade::day);
  void forget(const host::Module& module);  // before unloading a module

  // The gauge's size in its own pixels: its background bitmap's size.
  Size gauge_size(const host::Gauge& gauge);

  // Draws the gauge's last Drawn list onto `cr` with the gauge's (0, 0) at the current origin,
  // in the gauge's own pixels (scale `cr` to draw it larger or smaller).
  void draw(cairo_t* cr, const host::Gauge& gauge);
  // One element of the gauge's Drawn list, as draw() draws it.
  void draw_element(cairo_t* cr, const host::Gauge& gauge, const host::Drawn& d);

  // The gauge drawn into a new image, at its own size or scaled to `width` (and `height`;
  // 0 keeps the aspect).
  Surface render_gauge(const host::Gauge& gauge, int width = 0, int height = 0);

  // The gauge's picture at the given size, drawn again only when what the host would draw,
  // the size or the lighting changed since the last call. `redrawn` says whether it was.
  cairo_surface_t* gauge_image(const host::Gauge& gauge, int width, int height,
                               bool* redrawn = nullptr);
  void forget(const host::Gauge& gauge);  // before removing a gauge

  // gauge_image() of several gauges, each at most once: the caller's thread reads each gauge's
  // Drawn list and bitmaps, then the gauges that changed are drawn side by side on the drawing
  // threads. Fills in `image`, `redrawn`, `damage` and `composed` of every request.
  struct Request {
    const host::Gauge* gauge = nullptr;
    int width = 0, height = 0;
    cairo_surface_t* image = nullptr;
    bool redrawn = false;
    // What was drawn again, in the picture's pixels: rectangles that share no pixel, kept by the
    // renderer until the gauge is drawn again.
    std::span<const cairo_rectangle_int_t> damage = {};
    // Where the picture is composed as soon as it is drawn, by the thread that drew it: what
    // changed of it filled with `fill` in `window` (the picture at x, y), then the picture laid
    // OVER it there, as the panel composes a gauge no other gauge overlaps. `composed` says it was.
    cairo_surface_t* window = nullptr;
    int x = 0, y = 0;
    uint32_t fill = 0;
    bool composed = false;
  };
  void gauge_images(std::vector<Request>& requests);

  // Calls part(i) for each i in [0, count) on the drawing threads, the caller's too, and returns
  // when all have returned (Workers::run); with set_reference(true), each in turn on the caller's
  // thread. A part draws only from pictures it is given.
  void run_parts(std::size_t count, const std::function<void(std::size_t)>& part);
  // Wakes the drawing threads ahead of the work gauge_images() and run_parts() will give them (a
  // frame calls it before it starts working out what changed).
  void wake_threads();
  // The next gauge_image() of the gauge draws again, into the picture it keeps.
  void redraw_next(const host::Gauge& gauge);

 private:
  void report_missing(const host::Module& module, int32_t id);
  void draw_placeholder(cairo_t* cr, double x, double y, double w, double h, int32_t id);
  void draw_text(cairo_t* cr, const host::Drawn& d, Shade shade);
  // A Sprite seen through its mask, or through `drawn_mask` when given: the mask already drawn
  // at the size and under the transform of the picture `cr` draws on (sprite_mask()).
  void draw_sprite(cairo_t* cr, const host::Gauge& gauge, const host::Drawn& d,
                   cairo_surface_t* drawn_mask);

  // A Static element's picture drawn alone at a gauge's size, cut to what it covers.
  struct Piece {
    host::Drawn drawn;
    Surface image;  // nullptr: it covers nothing
    int x = 0, y = 0;
  };
  // How an element after the layer is drawn again: a kept piece, laid on through affine.h (from
  // `from`; a sprite through `mask`), or by Cairo in place (texts, drums, placeholders).
  enum class How { nothing, piece, laid, cairo };
  struct Step {
    How how = How::nothing;
    const Piece* piece = nullptr;
    Affine affine;
    cairo_surface_t* from = nullptr;
    cairo_surface_t* bordered = nullptr;  // `from` inside a ring of clear pixels, when kept
    cairo_surface_t* mask = nullptr;
  };
  struct Cached {
    std::vector<host::Drawn> drawn;
    int width = 0, height = 0;
    bool night = false;
    bool stale = false;
    Surface image;
    // What is drawn ahead, at ahead_width × ahead_height under ahead_night.
    int ahead_width = 0, ahead_height = 0;
    Size own;                             // the gauge's own size (its background's)
    bool ahead_night = false;
    bool layered = false;                 // layer and layer_drawn are set
    Surface layer;                        // the first layer_drawn.size() elements; none for 0
    std::vector<host::Drawn> layer_drawn;
    std::unordered_map<std::size_t, Piece> pieces;  // by index in the Drawn list
    // Each Sprite's mask, and each drum's window, drawn at the picture's size: its bitmap id and
    // place, its picture.
    struct Mask {
      int32_t bitmap = 0;
      double x = 0, y = 0;
      Surface image;
    };
    std::unordered_map<std::size_t, Mask> masks;
    Surface group;      // a clear picture a moving sprite is turned onto before its mask
    bool image_drawn = false;                   // `image` holds the last quick drawing
    std::vector<cairo_rectangle_int_t> reach;   // each element's pixels in it (quick drawing)
    std::vector<cairo_rectangle_int_t> damage;  // what the last drawing drew again
    std::vector<Step> steps;  // the drawing being made: a step for each element after the layer
    double cost_s = 0;  // how long drawing it again took last time
    std::vector<int> homes;  // the drawing thread that drew it (each band of it) last; -1: none
    int64_t bitmaps_read = -1;  // forgotten_ when the bitmaps of `drawn` were read (-1: never)
  };
  // Whether the kept picture `c` is not what gauge_image() must return; resolves `height`.
  bool changed(Cached& c, const host::Gauge& gauge, int width, int* height);
  // Draws the picture again and keeps what it was drawn from.
  void draw_picture(Cached& c, const host::Gauge& gauge, int width, int height);
  // Reads every bitmap the gauge's Drawn list uses, so that drawing it only looks them up.
  void read_bitmaps(Cached& c, const host::Gauge& gauge);
  cairo_surface_t* bitmap_held(const host::Module& module, int32_t id, Shade shade);  // bitmaps_lock_ held
  // The bitmap inside a ring of one clear pixel (see lay_on()), made when `make` (on the caller's
  // thread) or else only looked up; nullptr when it is not held.
  cairo_surface_t* bordered_bitmap(const host::Module& module, int32_t id, Shade shade, bool make);
  // Works out what to draw again and gives the context its Cairo steps draw through, or draws
  // the reference way and gives nullptr; then draw_damage() and finish_picture(); keep_drawn()
  // after either.
  cairo_t* plan_again(Cached& c, const host::Gauge& gauge, int width, int height);
  void draw_damage(Cached& c, const host::Gauge& gauge, cairo_t* cr, const cairo_rectangle_int_t& rows);
  void finish_picture(Cached& c, cairo_t* cr);
  InverseCtm inverse_scale(const Cached& c) const;  // the gauge's scale to the picture
  void keep_drawn(Cached& c, const host::Gauge& gauge, int width, int height);
  void compose_into(const Request& r, const Cached& c, const cairo_rectangle_int_t& rows);
  // A gauge to draw this frame: whole by one thread, or planned here and drawn in bands.
  struct Job {
    Request* request;
    Cached* cached;
    cairo_t* planned = nullptr;                 // plan_again()'s context for its bands
    double plan_s = 0;
    std::vector<cairo_rectangle_int_t> bands = {};  // rows of its damage, each a part
    std::vector<double> spent = {};                 // how long each band took
  };
  void draw_whole(const Job& job);  // drawn, and composed into its window, by one thread
  void draw_shared(std::vector<Job>& jobs, std::size_t threads);
  void draw_layer(Cached& c, const host::Gauge& gauge, std::size_t count);
  bool one_paint(const host::Gauge& gauge, const host::Drawn& d);
  const Piece* piece(Cached& c, const host::Gauge& gauge, std::size_t index);
  cairo_surface_t* sprite_mask(Cached& c, const host::Gauge& gauge, std::size_t index);
  bool moved_affine(Cached& c, const host::Gauge& gauge, const host::Drawn& d, cairo_t* cr, Affine* a,
                    cairo_surface_t** from);
  bool moved_drum(Cached& c, const host::Gauge& gauge, const host::Drawn& d, std::size_t index, cairo_t* cr,
                  Step* step);
  void lay_moved(Cached& c, const Step& step, const cairo_rectangle_int_t& clip, pixman_image_t* target);
  cairo_rectangle_int_t cairo_reach(const Cached& c, const host::Gauge& gauge, const host::Drawn& d, bool* known);
  static void scale_to(cairo_t* cr, Size own, int width, int height);
  Workers& workers();  // started at the first call

  bool night_ = false;
  bool reference_ = false;
  int threads_ = 0;
  std::unique_ptr<Workers> workers_;  // started by the first work for them
  std::shared_mutex bitmaps_lock_;    // bitmaps_, bordered_, absent_, reported_, reports_
  std::function<void(const std::string&)> report_;
  std::vector<std::string> reports_;
  std::set<std::pair<const host::Module*, int32_t>> reported_;
  std::map<std::tuple<const host::Module*, int32_t, Shade>, Surface> bitmaps_;
  std::map<std::tuple<const host::Module*, int32_t, Shade>, Surface> bordered_;  // bordered_bitmap()
  std::set<std::pair<const host::Module*, int32_t>> absent_;
  int64_t forgotten_ = 0;  // counts forget(module)
  std::unordered_map<const host::Gauge*, Cached> gauges_;
  std::vector<cairo_rectangle_int_t> wholes_;  // the damage of gauge_images() drawing each in turn
};

}  // namespace render
