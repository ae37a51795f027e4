// The rule-language names of the image functions.
#include "image/image.h"

#include "base/rows.h"

namespace {

// Rule names need not match function names: BeginImage runs BeginGd, EditImage runs EditGIF and
// SaveImage runs WriteImage; the four RULE_I rows are the pixel queries, the only functions here
// that return an int.
const Registration rows[] = {
    // images
    RULE_V("BeginImage", BeginGd),
    RULE_V("EditImage", EditGIF),
    RULE_V("EndImage", EndImage),
    RULE_V("SaveImage", WriteImage),
    RULE_V("ColorPixel", ColorPixel),
    RULE_V("DrawLine", DrawLine),
    RULE_V("DrawPoly", DrawPoly),
    RULE_V("DrawFilledPoly", DrawFilledPoly),
    RULE_V("DrawArc", DrawArc),
    RULE_V("DrawTiledPoly", DrawTiledPoly),
    RULE_I("GetColorIndex", GetColorIndex),
    RULE_I("GetBlue", GetBlue),
    RULE_I("GetRed", GetRed),
    RULE_I("GetGreen", GetGreen),
    RULE_V("DrawString", DrawString),
    RULE_V("MakeColor", MakeColor),
};

}  // namespace

// Each call returns the same fixed array of rows.
RegistrationRows imageRows() { return rowsOf(rows); }
