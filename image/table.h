// The image table shared by the image functions: images in the order in which
// they were created or loaded, without holes, each with the name it was given.
#ifndef KESTRELON_IMAGE_TABLE_H
#define KESTRELON_IMAGE_TABLE_H

#include <gd.h>

#include <string>

// The most images that can exist at once.
constexpr int MAX_GD = 5;

// Entries 0 to numGd - 1 are in use; every one of them holds an image (never a
// null handle) and its whole name.
extern int numGd;
extern gdImagePtr gdImages[MAX_GD];
extern std::string gdName[MAX_GD];

// Opens the gd library the first time it is needed; false when it cannot be
// loaded. Every gd call is made only after this has succeeded once.
bool loadGdLibrary();

// The position of the first image whose name equals the text byte for byte,
// or -1. Names need not be unique: a later image of the same name is found
// only once the earlier one has ended.
int FindImage(const std::string &name);

// What imageArgument gives besides a position.
constexpr int imageNotFound = -1;  // no image has the name
constexpr int imageNoName = -2;    // the engine gave no text; it has reported that

// The position of the image that argument n names, or one of the two values
// above.
int imageArgument(int position);

#endif
