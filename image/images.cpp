// The image table: creating, loading, ending and saving images. Each image
// lives in the table from its BeginImage or EditImage until its EndImage; only
// SaveImage puts one into a file.
#include <cstdio>

#include "host/host.h"
#include "image/image.h"
#include "image/table.h"

int numGd = 0;
gdImagePtr gdImages[MAX_GD];
std::string gdName[MAX_GD];

int FindImage(const std::string &name) {
  for (int i = 0; i < numGd; ++i)
    if (gdName[i] == name) return i;
  return -1;
}

int imageArgument(int position) {
  std::string name;
  if (!argTextGiven(position, name)) return imageNoName;
  return FindImage(name);
}

namespace {

// Adds an image at the end of the table; the caller has made sure there is room
// and that the image is not null.
void storeImage(gdImagePtr image, const std::string &name) {
  gdImages[numGd] = image;
  gdName[numGd] = name;
  ++numGd;
}

const char noGdLibrary[] = "Error: the gd image library could not be loaded.\n";

}  // namespace

// gd refuses a width or height of zero or below, and one whose pixels would not
// fit in memory; the table then stays as it was, so that no entry is ever
// without an image.
void BeginGd() {
  // "should called" is the message's own wording.
  static const char usage[] =
      "Error: BeginImage should called with the x and y size of the image plus the image's name.\n";
  if (numGd == MAX_GD || argCount() != 3) return pagePrint(usage);
  int width = argInt(1);
  int height = argInt(2);
  std::string name;
  if (!argTextGiven(3, name)) return;
  if (!loadGdLibrary()) return pagePrint(noGdLibrary);
  gdImagePtr image = gdImageCreate(width, height);
  if (!image) return pagePrintf("Error: BeginImage could not create an image of %d by %d pixels.\n", width, height);
  storeImage(image, name);
}

// A file that cannot be opened, or that holds no GIF that gd can read, adds no
// image. File names in messages are escaped, since they may come from a form.
void EditGIF() {
  if (numGd == MAX_GD || argCount() != 2)
    return pagePrint("Error: EditGIF should be called with the name of the GIF and image.\n");
  std::string fileName, name;
  if (!argTextGiven(1, fileName) || !argTextGiven(2, name)) return;
  if (!loadGdLibrary()) return pagePrint(noGdLibrary);
  std::FILE *file = std::fopen(fileName.c_str(), "rb");
  if (!file) {
    // Two pieces with nothing between them and no line end; the earlier build
    // leaves the file name out.
    pagePrint("Error opening graphics file");
    if (!earlierBuild) pagePrint(escapeMarkup(fileName));
    return;
  }
  gdImagePtr image = gdImageCreateFromGif(file);
  std::fclose(file);
  if (!image) return pagePrint("Error: EditImage found no GIF image in " + escapeMarkup(fileName) + ".\n");
  storeImage(image, name);
}

// Ends the first image of the name; the later images move down one position
// each and keep their names. An image that used it as its tile loses that
// tile first, since gd would otherwise read the freed image at its next tiled
// drawing.
void EndImage() {
  static const char notFound[] = "Error: Image to be deleted could not be found.\n";
  if (argCount() != 1) {
    pagePrint("Error: EndImage should be called with the name of the image.\n");
    return pagePrint(notFound);
  }
  int i = imageArgument(1);
  if (i == imageNoName) return;
  if (i == imageNotFound) return pagePrint(notFound);
  for (int j = 0; j < numGd; ++j)
    if (gdImages[j]->tile == gdImages[i]) gdImages[j]->tile = nullptr;
  gdImageDestroy(gdImages[i]);
  for (int k = i; k + 1 < numGd; ++k) {
    gdImages[k] = gdImages[k + 1];
    gdName[k] = std::move(gdName[k + 1]);
  }
  --numGd;
  gdImages[numGd] = nullptr;
  gdName[numGd].clear();
}

// Writes the whole image as a GIF, replacing an existing file. An unknown image
// name creates no file and prints nothing; gd is called only with an open file,
// and a file that could not be written whole is reported.
void WriteImage() {
  if (argCount() != 2)
    return pagePrint("Error: SaveImage should be called with the name of the file and the name of the image.\n");
  std::string fileName;
  if (!argTextGiven(1, fileName)) return;
  int i = imageArgument(2);
  if (i < 0) return;
  std::FILE *file = std::fopen(fileName.c_str(), "wb");
  if (!file) return pagePrint("Error: SaveImage could not create the file " + escapeMarkup(fileName) + ".\n");
  gdImageGif(gdImages[i], file);
  bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0) failed = true;
  if (failed) pagePrint("Error: SaveImage could not write the file " + escapeMarkup(fileName) + ".\n");
}
