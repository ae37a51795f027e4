// gd on demand. gd brings some fifty shared libraries with it (PNG, JPEG, fonts,
// TIFF, WebP...), and loading them at every process start would cost a request
// many times what the rule engine itself costs. The gd functions that the image
// functions call are defined here under their own names and forward to the
// library, which is opened the first time a rule creates or loads an image.
#include <dlfcn.h>

#include <gd.h>
#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include "image/table.h"

#define GD_FUNCTIONS(X)                                                                          \
  X(gdImagePtr, gdImageCreate, (int sx, int sy), (sx, sy))                                       \
  X(gdImagePtr, gdImageCreateFromGif, (FILE * file), (file))                                     \
  X(void, gdImageDestroy, (gdImagePtr im), (im))                                                 \
  X(void, gdImageSetPixel, (gdImagePtr im, int x, int y, int c), (im, x, y, c))                  \
  X(int, gdImageGetPixel, (gdImagePtr im, int x, int y), (im, x, y))                             \
  X(void, gdImageLine, (gdImagePtr im, int x1, int y1, int x2, int y2, int c), (im, x1, y1, x2, y2, c)) \
  X(void, gdImageString, (gdImagePtr im, gdFontPtr f, int x, int y, unsigned char *s, int c),   \
    (im, f, x, y, s, c))                                                                         \
  X(void, gdImagePolygon, (gdImagePtr im, gdPointPtr p, int n, int c), (im, p, n, c))            \
  X(void, gdImageFilledPolygon, (gdImagePtr im, gdPointPtr p, int n, int c), (im, p, n, c))      \
  X(int, gdImageColorAllocate, (gdImagePtr im, int r, int g, int b), (im, r, g, b))              \
  X(void, gdImageGif, (gdImagePtr im, FILE * out), (im, out))                                    \
  X(void, gdImageArc, (gdImagePtr im, int cx, int cy, int w, int h, int s, int e, int c),       \
    (im, cx, cy, w, h, s, e, c))                                                                 \
  X(void, gdImageSetTile, (gdImagePtr im, gdImagePtr tile), (im, tile))                          \
  X(gdFontPtr, gdFontGetGiant, (void), ())                                                       \
  X(gdFontPtr, gdFontGetLarge, (void), ())                                                       \
  X(gdFontPtr, gdFontGetMediumBold, (void), ())                                                  \
  X(gdFontPtr, gdFontGetSmall, (void), ())                                                       \
  X(gdFontPtr, gdFontGetTiny, (void), ())

namespace {

struct GdEntries {
#define GD_POINTER(result, name, parameters, arguments) result(*name) parameters = nullptr;
  GD_FUNCTIONS(GD_POINTER)
#undef GD_POINTER
};

GdEntries entries;
bool tried = false;
bool loaded = false;

}  // namespace

bool loadGdLibrary() {
  if (tried) return loaded;
  tried = true;
  void *library = dlopen("libgd.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
#define GD_LOOKUP(result, name, parameters, arguments)                              \
  entries.name = reinterpret_cast<decltype(entries.name)>(dlsym(library, #name)); \
  if (!entries.name) return false;
  GD_FUNCTIONS(GD_LOOKUP)
#undef GD_LOOKUP
  loaded = true;
  return true;
}

// Only reached once an image exists, that is after loadGdLibrary succeeded.
extern "C" {
#define GD_FORWARD(result, name, parameters, arguments) \
  result name parameters { return entries.name arguments; }
GD_FUNCTIONS(GD_FORWARD)
#undef GD_FORWARD
}
