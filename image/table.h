// The image table shared by the image functions: images in the order in which
// they were created or loaded, without holes, each with the name it was given.
#ifndef KESTRELON_IMAGE_TABLE_H
#define KESTRELON_IMAGE_TABLE_H

#include <gd.h>

#include <string>

// The most images that can exist at once.
constexpr int MAX_GD = 5;

// One image and the whole name it was given.
struct GdEntry {
  gdImagePtr image = nullptr;
  std::string name;
};

// Entries 0 to numGd - 1 are in use; every one of them holds an image (never a
// null handle). The entries from numGd on hold no image and an empty name.
struct ImageTable {
  int numGd = 0;
  GdEntry gdImages[MAX_GD];

  bool full() const { return numGd == MAX_GD; }
  // The image at a position in use.
  gdImagePtr image(int position) const { return gdImages[position].image; }
  // Adds an image at the end. A full table or a null image adds nothing and
  // gives false; the image then stays the caller's.
  bool add(gdImagePtr image, const std::string &name);
  // The position of the first image whose name equals the text byte for byte,
  // or -1. Names need not be unique: a later image of the same name is found
  // only once the earlier one has ended.
  int find(const std::string &name) const;
  // Destroys the image at a position in use; the later images move down one
  // position each and keep their names. An image that used it as its tile loses
  // that tile first, since gd would otherwise read the freed image at its next
  // tiled drawing.
  void remove(int position);
  // Destroys every image and empties the table.
  void reset();
};
extern ImageTable imageTable;

// The table's find, under the name the image functions know it by.
int FindImage(const std::string &name);

// What imageArgument gives besides a position.
constexpr int imageNotFound = -1;  // no image has the name
constexpr int imageNoName = -2;    // the engine gave no text; it has reported that

// The position of the image that argument n names, or one of the two values
// above.
int imageArgument(int position);

#endif
