// The image table: a fixed room of five images, found by name in table order,
// closed up when an image ends.
#include <gtest/gtest.h>

#include <string>

#include "image/table.h"

namespace {

// imageTable is not a member of this fixture, so its images and names would carry over from one
// test to the next; resetting it in both SetUp and TearDown gives each test an empty table and
// leaves none behind.
class ImageTableTest : public ::testing::Test {
 protected:
  void SetUp() override { imageTable.reset(); }
  void TearDown() override { imageTable.reset(); }

  // A 2 by 2 image is enough for the table, which holds images by pointer; once add accepts one,
  // the table owns it and reset or remove ends it.
  static gdImagePtr newImage() { return gdImageCreate(2, 2); }
};

TEST_F(ImageTableTest, HoldsFiveImagesAndRefusesASixthOrANull) {
  EXPECT_FALSE(imageTable.add(nullptr, "none"));
  // Fills every slot, MAX_GD of them, with the names i0 to i4, so the next add finds no room.
  for (int i = 0; i < MAX_GD; ++i) ASSERT_TRUE(imageTable.add(newImage(), "i" + std::to_string(i)));
  EXPECT_TRUE(imageTable.full());
  gdImagePtr extra = newImage();
  EXPECT_FALSE(imageTable.add(extra, "extra"));
  gdImageDestroy(extra);  // refused: still the caller's
  EXPECT_EQ(imageTable.numGd, MAX_GD);
  // FindImage gives -1 for a name the table does not hold, so the refused image left no trace.
  EXPECT_EQ(FindImage("extra"), -1);
}

TEST_F(ImageTableTest, EndingAnImageMovesTheLaterOnesDownWithTheirNames) {
  gdImagePtr a = newImage(), b = newImage(), c = newImage();
  imageTable.add(a, "same");
  imageTable.add(b, "same");
  imageTable.add(c, "c");
  // Lookup walks the slots in table order and compares names exactly, so two images may share a
  // name and the lower slot wins, while SAME matches neither.
  EXPECT_EQ(FindImage("same"), 0);  // the first of two equal names
  EXPECT_EQ(FindImage("SAME"), -1);
  // Removing slot 0 moves b to 0 and c to 1, each with its name, and clears the freed last slot to
  // a null image and an empty name.
  imageTable.remove(0);
  EXPECT_EQ(imageTable.numGd, 2);
  EXPECT_EQ(FindImage("same"), 0);
  EXPECT_EQ(imageTable.image(0), b);
  EXPECT_EQ(FindImage("c"), 1);
  EXPECT_EQ(imageTable.image(1), c);
  EXPECT_EQ(imageTable.gdImages[2].image, nullptr);
  EXPECT_EQ(imageTable.gdImages[2].name, "");
}

TEST_F(ImageTableTest, AnEndedTileIsNoLongerAnyImagesTile) {
  gdImagePtr target = newImage(), tile = newImage();
  imageTable.add(target, "target");
  imageTable.add(tile, "tile");
  // gdImageSetTile stores the tile pointer in target, so ending the tile image must clear it
  // there, or target would point at a destroyed image.
  gdImageSetTile(target, tile);
  imageTable.remove(FindImage("tile"));
  EXPECT_EQ(target->tile, nullptr);
}

TEST_F(ImageTableTest, ResetEndsEveryImage) {
  imageTable.add(newImage(), "a");
  imageTable.add(newImage(), "b");
  imageTable.reset();
  EXPECT_EQ(imageTable.numGd, 0);
  EXPECT_EQ(FindImage("a"), -1);
  // After reset the room is empty again, so a name used before is accepted and lands in slot 0.
  ASSERT_TRUE(imageTable.add(newImage(), "b"));
  EXPECT_EQ(FindImage("b"), 0);
}

}  // namespace
