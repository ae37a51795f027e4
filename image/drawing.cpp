// Drawing on the images of the table, allocating colours and reading pixels
// back. Coordinates, sizes, angles and colour indexes reach gd unchanged: gd
// clips what lies outside an image.
#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include "base/base.h"
#include "image/image.h"
#include "image/table.h"

namespace {

// The image that argument 1 of a call with a fixed argument count names. -1
// after the usage line for another count or a name that no image has, and -1
// after the engine's own report when argument 1 is not a text.
int checkedImage(int count, const char *usage) {
  if (!countIs(engine::Count::exactly, count, usage, pagePrint)) return -1;
  int i = imageArgument(1);
  if (i == imageNotFound) pagePrint(usage);
  return i < 0 ? -1 : i;
}

}  // namespace

void ColorPixel() {
  if (!countIs(engine::Count::exactly, 4, "Error: ColorPixel should be called with image name x, y, color index.\n",
               pagePrint))
    return;
  int i = imageArgument(1);
  if (i < 0) return;
  gdImageSetPixel(imageTable.image(i), argInt(2), argInt(3), argInt(4));
}

void DrawLine() {
  static const char usage[] = "Error: DrawLine should be called with image-name x1 y1 x2 y2 and color-index.\n";
  int i = checkedImage(6, usage);
  if (i < 0) return;
  gdImageLine(imageTable.image(i), argInt(2), argInt(3), argInt(4), argInt(5), argInt(6));
}

void DrawArc() {
  static const char usage[] =
      "Error: DrawArc expects the following arguments - image-name x-center y-center width height start-angle "
      "end-angle color.\n";
  int i = checkedImage(8, usage);
  if (i < 0) return;
  gdImageArc(imageTable.image(i), argInt(2), argInt(3), argInt(4), argInt(5), argInt(6),
             argInt(7), argInt(8));
}

namespace {

// The most points a polygon call takes: 99 for the outlined and filled ones,
// 100 for the tiled one.
constexpr int maxPoints = 100;

// The points of a polygon call: argument 2k + 3 and 2k + 4 are point k, so the
// point count follows from the argument count, and an odd last argument is
// ignored.
int pointCount() { return (argCount() - 2) / 2; }

void readPoints(gdPoint *points, int count) {
  for (int k = 0; k < count; ++k) {
    points[k].x = argInt(2 * k + 3);
    points[k].y = argInt(2 * k + 4);
  }
}

// DrawPoly and DrawFilledPoly: 3 to 99 points in colour argument 2; an
// unknown image name draws nothing.
void drawPolygon(const char *usage, void (*draw)(gdImagePtr, gdPointPtr, int, int)) {
  int count = pointCount();
  if (count < 3 || count >= maxPoints) return pagePrint(usage);
  int i = imageArgument(1);
  if (i < 0) return;
  gdPoint points[maxPoints];
  readPoints(points, count);
  draw(imageTable.image(i), points, count, argInt(2));
}

}  // namespace

// The usage line names a point count, but there is no such argument: the
// points start at argument 3.
void DrawPoly() {
  drawPolygon("Error: DrawPoly should be called with image-name color-index number-of-points list-of-points.\n",
              gdImagePolygon);
}

void DrawFilledPoly() {
  // "DrawFillledPoly" is the message's own spelling.
  drawPolygon(
      "Error: DrawFillledPoly should be called with image-name color-index number-of-points list-of-points.\n",
      gdImageFilledPolygon);
}

// Fills a polygon of 4 to 100 points with the image of argument 2 as the tile;
// the tile stays set on the image afterwards.
void DrawTiledPoly() {
  static const char usage[] =
      "Error: DrawTiledPoly should be called with image-name tiling-image-name list-of-points.\n";
  int count = pointCount();
  if (count <= 3 || count > maxPoints) return pagePrint(usage);
  int target = imageArgument(1);
  if (target == imageNoName) return;
  int tile = imageArgument(2);
  if (tile == imageNoName) return;
  if (target == imageNotFound || tile == imageNotFound) return pagePrint(usage);
  gdPoint points[maxPoints];
  readPoints(points, count);
  gdImageSetTile(imageTable.image(target), imageTable.image(tile));
  gdImageFilledPolygon(imageTable.image(target), points, count, gdTiled);
}

namespace {

// The pixel queries: the palette index of pixel (argument 2, argument 3), or
// one of its colour's components; -1 after the usage line.
int pixelQuery(const char *usage, int (*component)(gdImagePtr, int)) {
  int i = checkedImage(3, usage);
  if (i < 0) return -1;
  int index = gdImageGetPixel(imageTable.image(i), argInt(2), argInt(3));
  return component(imageTable.image(i), index);
}

int indexOnly(gdImagePtr, int index) { return index; }
int redOf(gdImagePtr image, int index) { return gdImageRed(image, index); }
int greenOf(gdImagePtr image, int index) { return gdImageGreen(image, index); }
int blueOf(gdImagePtr image, int index) { return gdImageBlue(image, index); }

}  // namespace

int GetColorIndex() { return pixelQuery("Error: GetColorIndex expects image-name pixel-x pixel-y.\n", indexOnly); }
int GetRed() { return pixelQuery("Error: GetRed expects image-name pixel-x pixel-y.\n", redOf); }
int GetGreen() { return pixelQuery("Error: GetGreen expects image-name pixel-x pixel-y.\n", greenOf); }
int GetBlue() { return pixelQuery("Error: GetBlue expects image-name pixel-x pixel-y.\n", blueOf); }

// The font size picks one of gd's five built-in fonts; any other size draws
// nothing and says nothing. The text is drawn as it is, byte by byte.
void DrawString() {
  // The double blank before "color-index" is the message's own.
  static const char usage[] = "Error: DrawString expects image-name font-size pixel-x pixel-y string  color-index.\n";
  int i = checkedImage(6, usage);
  if (i < 0) return;
  std::string text;
  if (!argTextGiven(5, text)) return;
  gdFontPtr font = nullptr;
  switch (argInt(2)) {
    case 1: font = gdFontGetTiny(); break;
    case 2: font = gdFontGetSmall(); break;
    case 3: font = gdFontGetMediumBold(); break;
    case 4: font = gdFontGetLarge(); break;
    case 5: font = gdFontGetGiant(); break;
    default: return;
  }
  gdImageString(imageTable.image(i), font, argInt(3), argInt(4), reinterpret_cast<unsigned char *>(text.data()),
                argInt(6));
}

// The index of the new colour is not given back to the rules: on a new image
// the colours are numbered from 0 in the order of their MakeColor calls, and
// colour 0 is the background.
void MakeColor() {
  if (!countIs(engine::Count::exactly, 4, "Error: MakeColor expects image-name red green blue.\n", pagePrint)) return;
  int i = imageArgument(1);
  if (i < 0) return;
  if (gdImageColorAllocate(imageTable.image(i), argInt(2), argInt(3), argInt(4)) == -1)
    pagePrint("Error: too many colors allocated.\n");
}
