/*
 * Checks icon loading against resource files written to a temporary folder. The tests cover what a
 * one-bit icon becomes in memory, the order in which files are searched, and what remains after a
 * failed load. The fixture builds the files and restores the shared state, while the simulated
 * memory layer counts live handles and makes chosen allocations fail.
 */
#include "framework/system/VIcon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VMacResFile.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/ColorIcons.h"

namespace {

// Owns the resource files for the length of a test, since the tests and the framework's default
// file pointer hold only plain pointers to them.
class VIconTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    dir_ = platform::test::MakeTempFolder("q7vicon-");
    ASSERT_FALSE(dir_.empty());
    savedDefault_ = Framework().resFile;
  }
  void TearDown() override {
    // The default file is put back before files_ is cleared, because a test may have pointed it at
    // one of those files. The files are closed before their folder is removed.
    Framework().resFile = savedDefault_;
    platform::sim::ResetMemoryHooks();
    files_.clear();
    platform::CloseAllResFiles();
    platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
  }
  // A new resource file holding the given icons by id, each named "icon<id>".
  VResourceFile* FileWith(const char* name,
                          const std::vector<std::pair<SInt16, std::vector<UInt8>>>& icons) {
    auto file = std::make_unique<VMacResFile>(FSRef{dir_ + "/" + name}, 1);
    EXPECT_TRUE(file->IsOpen());
    for (const auto& [id, bytes] : icons) {
      Str255 resName;
      const std::string text = "icon" + std::to_string(id);
      // A Pascal string has its length in the first byte and no terminator: "icon300" is stored as
      // 7 followed by its seven characters.
      resName[0] = UInt8(text.size());
      std::memcpy(resName + 1, text.data(), text.size());
      EXPECT_EQ(file->AddResource('cicn', id, resName, bytes.data(), SInt32(bytes.size())), id);
    }
    files_.push_back(std::move(file));
    return files_.back().get();
  }

  std::string dir_;
  VResourceFile* savedDefault_ = nullptr;
  std::vector<std::unique_ptr<VResourceFile>> files_;
};

// Builds 'cicn' data with a full mask, an empty one-bit image, and every pixel byte set to `fill`,
// an index into a table of white (0) and red (1). Rows are padded to even lengths: a width of 5
// gives 6 bytes a row for the pixels and (5 + 15) / 16 * 2 = 2 for the bits.
std::vector<UInt8> EightBitIcon(SInt16 width, SInt16 height, UInt8 fill) {
  platform::test::ColorIconSpec s;
  s.width = width;
  s.height = height;
  s.pixelSize = 8;
  s.rowBytes = SInt16((width + 1) & ~1);
  s.bitsRowBytes = SInt16(((width + 15) / 16) * 2);
  s.mask.assign(size_t(s.bitsRowBytes) * size_t(height), 0xFF);
  s.image.assign(size_t(s.bitsRowBytes) * size_t(height), 0);
  s.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0}};
  s.pixels.assign(size_t(s.rowBytes) * size_t(height), fill);
  return platform::test::BuildColorIconResource(s);
}

// An empty icon has neither handles nor a box, and both are checked; `what` names the case in a
// failure message.
void ExpectEmptyIcon(const VIcon& icon, const char* what) {
  EXPECT_EQ(icon.GetBitmapImage(), nullptr) << what;
  EXPECT_EQ(icon.GetMask(), nullptr) << what;
  EXPECT_EQ(icon.GetPixelImage(), nullptr) << what;
  EXPECT_EQ(icon.GetWidth(), 0) << what;
  EXPECT_EQ(icon.GetHeight(), 0) << what;
}

TEST_F(VIconTest, AOneBitIconLoadsAsEightBitsWithEvenRowsAndItsOwnTable) {
  const std::vector<UInt8> data =
      platform::test::BuildColorIconResource(platform::test::OneBitSevenWideIcon());
  const std::vector<UInt8> before = data;
  VIcon icon(nullptr, FileWith("a.rsrc", {{200, data}}), 200);
  ASSERT_NE(icon.GetPixelImage(), nullptr);
  EXPECT_EQ(icon.GetResourceId(), 200);
  EXPECT_EQ(icon.GetLeft(), 0);
  EXPECT_EQ(icon.GetWidth(), 7);
  EXPECT_EQ(icon.GetHeight(), 2);
  const PixMap* map = platform::draw::ColorIconPixMap(icon.GetPixelImage());
  // The high bit marks the record as a PixMap. Seven pixels of one byte each are padded to an even
  // 8 bytes a row.
  EXPECT_EQ(map->rowBytes, SInt16(0x8000 | 8));
  EXPECT_EQ(map->pixelSize, 8);
  ASSERT_NE(map->pmTable, nullptr);
  // ctSize is the number of entries less one, so 1 means two colours.
  EXPECT_EQ((**map->pmTable).ctSize, 1);
  EXPECT_EQ((**map->pmTable).ctTable[0].rgb.red, 0xFFFF);
  const UInt8* pixels = platform::draw::ColorIconPixelBits(icon.GetPixelImage());
  // The first seven bytes are the pixels of the top row as colour indexes; the eighth lies beyond
  // the icon's width.
  EXPECT_EQ(std::vector<UInt8>(pixels, pixels + 8), (std::vector<UInt8>{1, 0, 1, 0, 1, 0, 1, 1}));
  // Two rows of 8 bytes make the 16 that follow the record.
  EXPECT_EQ(GetHandleSize(icon.GetPixelImage()), platform::draw::kColorIconPixMapPart + 16);
  const BitMap* mask = platform::draw::ColorIconBitMap(icon.GetMask());
  EXPECT_EQ(mask->rowBytes, 2) << "a BitMap keeps its own row bytes, no flag";
  // 0xFE has its seven high bits set, one for each pixel of the row.
  EXPECT_EQ(platform::draw::ColorIconBits(icon.GetMask())[0], 0xFE);
  EXPECT_EQ(platform::draw::ColorIconBits(icon.GetBitmapImage())[2], 0x66);
  // The resource's colour-table field (bytes 42 to 45) is 0 after loading,
  // as is every other byte: loading never writes to the resource.
  EXPECT_EQ(data, before);
  EXPECT_EQ(std::memcmp(&data[42], "\0\0\0\0", 4), 0);
}

TEST_F(VIconTest, IconsAreFoundByIdOrNameInTheFileThenInTheDefaultFile) {
  // The icons differ in width, so the width alone tells which file an icon came from.
  VResourceFile* own = FileWith("own.rsrc", {{300, EightBitIcon(4, 3, 1)}});
  VResourceFile* fallback = FileWith("default.rsrc", {{301, EightBitIcon(6, 5, 1)}});
  Framework().resFile = fallback;
  struct Case {
    const char* what;
    VResourceFile* file;
    SInt16 id;
    const char* name;  // null: by id
    SInt32 width;      // 0: empty
    // A search by id keeps the requested id even when nothing is found, as with 302, while a name
    // that is not found leaves -1.
    SInt16 resourceId;
  } cases[] = {
      {"id in the file", own, 300, nullptr, 4, 300},
      {"id only in the default file", own, 301, nullptr, 6, 301},
      {"no file given", nullptr, 301, nullptr, 6, 301},
      {"id nowhere", own, 302, nullptr, 0, 302},
      {"name in the file", own, 0, "icon300", 4, 300},
      {"name only in the default file", own, 0, "icon301", 6, 301},
      {"name nowhere", own, 0, "icon999", 0, -1},
  };
  for (const Case& c : cases) {
    // Counted outside the inner block, so the icon is already destroyed when the count is
    // compared.
    const SInt32 handles = platform::sim::LiveHandleCount();
    {
      std::unique_ptr<VIcon> icon = c.name ? std::make_unique<VIcon>(nullptr, c.file, c.name)
                                           : std::make_unique<VIcon>(nullptr, c.file, c.id);
      EXPECT_EQ(icon->GetWidth(), c.width) << c.what;
      EXPECT_EQ(icon->GetResourceId(), c.resourceId) << c.what;
      if (c.width == 0) ExpectEmptyIcon(*icon, c.what);
    }
    // Loading releases the resource, and the icon's end its handles.
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << c.what;
  }
}

// A failed allocation at any point of the loading leaves no half-built
// icon: every handle made so far goes back and the box stays empty.
TEST_F(VIconTest, AnAllocationFailingMidLoadLeavesNothingBehind) {
  const std::vector<UInt8> data = EightBitIcon(5, 4, 1);
  VIcon icon(nullptr, nullptr, 1);  // nothing found: empty
  ExpectEmptyIcon(icon, "no file");
  // The loading makes four blocks: the mask, the image, the table, the pixels.
  for (SInt32 failing = 1; failing <= 4; ++failing) {
    const SInt32 handles = platform::sim::LiveHandleCount();
    // With `failing` at 3, the mask and the image have been made when the table fails, and both
    // must be given back for the count to match.
    platform::sim::FailAllocationAfter(failing);
    EXPECT_EQ(icon.LoadColorIcon(nullptr, data.data(), SInt64(data.size())), memFullErr) << failing;
    // Zero turns the failure off, so that later allocations succeed.
    platform::sim::FailAllocationAfter(0);
    ExpectEmptyIcon(icon, "after a failed allocation");
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << failing;
  }
  // The same object loads after four failures, which also provides the full icon that the damaged
  // data must empty.
  ASSERT_EQ(icon.LoadColorIcon(nullptr, data.data(), SInt64(data.size())), noErr);
  EXPECT_EQ(icon.GetWidth(), 5);
  // A damaged resource empties a loaded icon as well.
  std::vector<UInt8> damaged = data;
  // One missing byte is enough for the data to be refused.
  damaged.resize(damaged.size() - 1);
  EXPECT_EQ(icon.LoadColorIcon(nullptr, damaged.data(), SInt64(damaged.size())), paramErr);
  ExpectEmptyIcon(icon, "damaged");
}

}  // namespace
