// The image table: creating, loading, ending and saving images. Each image
// lives in the table from its BeginImage or EditImage until its EndImage; only
// SaveImage puts one into a file.
#include <cstdio>

#include "base/base.h"
#include "image/image.h"
#include "image/table.h"

ImageTable imageTable;

bool ImageTable::add(gdImagePtr image, const std::string &name) {
  if (full() || !image) return false;
  gdImages[numGd].image = image;
  gdImages[numGd].name = name;
  ++numGd;
  return true;
}

int ImageTable::find(const std::string &name) const {
  for (int i = 0; i < numGd; ++i)
    if (gdImages[i].name == name) return i;
  return -1;
}

void ImageTable::remove(int position) {
  gdImagePtr ended = gdImages[position].image;
  for (int j = 0; j < numGd; ++j)
    if (gdImages[j].image->tile == ended) gdImages[j].image->tile = nullptr;
  gdImageDestroy(ended);
  for (int k = position; k + 1 < numGd; ++k) gdImages[k] = std::move(gdImages[k + 1]);
  --numGd;
  gdImages[numGd] = GdEntry();
}

void ImageTable::reset() {
  while (numGd > 0) remove(numGd - 1);
}

int FindImage(const std::string &name) { return imageTable.find(name); }

int imageArgument(int position) {
  std::string name;
  if (!argTextGiven(position, name)) return imageNoName;
  return FindImage(name);
}

// gd refuses a width or height of zero or below, and one whose pixels would not
// fit in memory; the table then stays as it was, so that no entry is ever
// without an image.
void BeginGd() {
  // "should called" is the message's own wording.
  static const char usage[] =
      "Error: BeginImage should called with the x and y size of the image plus the image's name.\n";
  if (imageTable.full() || !countIs(engine::Count::exactly, 3)) return pagePrint(usage);
  int width = argInt(1);
  int height = argInt(2);
  std::string name;
  if (!argTextGiven(3, name)) return;
  gdImagePtr image = gdImageCreate(width, height);
  if (!image) return pagePrintf("Error: BeginImage could not create an image of %d by %d pixels.\n", width, height);
  imageTable.add(image, name);
}

// A file that cannot be opened, or that holds no GIF that gd can read, adds no
// image. File names in messages are escaped, since they may come from a form.
void EditGIF() {
  if (imageTable.full() || !countIs(engine::Count::exactly, 2))
    return pagePrint("Error: EditGIF should be called with the name of the GIF and image.\n");
  std::string fileName, name;
  if (!argTextGiven(1, fileName) || !argTextGiven(2, name)) return;
  std::FILE *file = openForReading(fileName, "rb");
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
  imageTable.add(image, name);
}

// Ends the first image of the name (ImageTable::remove says what moves).
void EndImage() {
  static const char notFound[] = "Error: Image to be deleted could not be found.\n";
  if (!countIs(engine::Count::exactly, 1, "Error: EndImage should be called with the name of the image.\n", pagePrint))
    return pagePrint(notFound);
  int i = imageArgument(1);
  if (i == imageNoName) return;
  if (i == imageNotFound) return pagePrint(notFound);
  imageTable.remove(i);
}

// Writes the whole image as a GIF, replacing an existing file (WholeFile says
// how: a visitor fetching the picture while a request draws it gets the old
// picture or the new one, never a part). An unknown image name creates no file
// and prints nothing; gd is called only with an open file, and a file that
// could not be written whole is reported and keeps its old picture.
void WriteImage() {
  if (!countIs(engine::Count::exactly, 2,
               "Error: SaveImage should be called with the name of the file and the name of the image.\n", pagePrint))
    return;
  std::string fileName;
  if (!argTextGiven(1, fileName)) return;
  int i = imageArgument(2);
  if (i < 0) return;
  const std::string cannotCreate = "Error: SaveImage could not create the file " + escapeMarkup(fileName) + ".\n";
  const std::string cannotWrite = "Error: SaveImage could not write the file " + escapeMarkup(fileName) + ".\n";
  WholeFile file(fileName);
  if (!file.stream()) return pagePrint(cannotCreate);
  gdImageGif(imageTable.image(i), file.stream());
  WholeFile::Finished finished = file.finish();
  if (finished == WholeFile::Finished::notWritten) pagePrint(cannotWrite);
  if (finished == WholeFile::Finished::notReplaced) pagePrint(cannotCreate);
}
