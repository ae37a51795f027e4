// Images: the rule-callable functions that create, load, draw on, query and
// save GIF images through gd. At most five images exist at a time, addressed
// by the names the rules give them. These functions write their error lines
// into the page and never look at the page state: they work the same before
// and after the title.
#ifndef KESTRELON_IMAGE_IMAGE_H
#define KESTRELON_IMAGE_IMAGE_H

#include "base/rows.h"

// The image table and image files (image/images.cpp).
void BeginGd();
void EditGIF();
void EndImage();
void WriteImage();

// Drawing, colours and pixel queries (image/drawing.cpp).
void ColorPixel();
void DrawLine();
void DrawPoly();
void DrawFilledPoly();
void DrawArc();
void DrawTiledPoly();
int GetColorIndex();
int GetRed();
int GetGreen();
int GetBlue();
void DrawString();
void MakeColor();

// The folder's registration rows.
RegistrationRows imageRows();

#endif
