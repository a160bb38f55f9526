// element_alone.h — one element of an installed gauge drawn by itself, for the renderer's
// geometric tests: what it covers can be measured without the elements around it.
#pragma once

#include <cairo.h>

#include "host/panel_host.h"
#include "render/renderer.h"

// The element drawn alone on a transparent picture of the gauge's size.
inline render::Surface element_alone(render::Renderer& renderer, const host::Gauge& gauge,
                                     const host::Drawn& drawn) {
  const render::Size size = renderer.gauge_size(gauge);
  render::Surface surface = render::new_surface(size.width, size.height);
  cairo_t* cr = cairo_create(surface.get());
  renderer.draw_element(cr, gauge, drawn);
  cairo_destroy(cr);
  return surface;
}
