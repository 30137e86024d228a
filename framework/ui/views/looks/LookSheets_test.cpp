// Every box type of each look in the states 0, 1, 2, -100 and -96, drawn as
// sheets and compared with goldens (text in the drawing layer's test font).
// A sheet is a page of fifteen types, one row each, a column per state.
#include <gtest/gtest.h>

#include <string>

#include "framework/ui/views/looks/LooksTestFixture.h"
#include "framework/ui/views/looks/VMacLookHandler.h"
#include "framework/ui/views/looks/VMacThemeLookHandler.h"
#include "framework/ui/views/looks/VWinLookHandler.h"
#include "platform/draw/GoldenImages.h"

namespace looks::test {
namespace {

constexpr const char* kLooksGoldenFolder = "framework/ui/views/looks/testdata/golden";
constexpr SInt32 kStates[5] = {kNormal, kOn, kMixed, kPushed, kDisabled};
constexpr SInt32 kTypesPerPage = 15;
constexpr SInt16 kCellWidth = 50, kCellHeight = 17;

class LookSheetsTest : public LooksTest {
 protected:
  // Draws types [15 page, 15 page + 15) of the look, with a title in every
  // box, the scroll bar (36, level) half way along a 100-unit range and the column
  // headers sorted up (39), down (40) and not at all (41).
  void ExpectSheet(VLookHandler* look, SInt16 painterLook, const std::string& name) {
    for (SInt32 page = 0; page < 3; ++page) {
      const platform::RGBImage sheet =
          DrawInWorld(kCellWidth * 5, kCellHeight * kTypesPerPage, [&](VPainter& p) {
            p.SetLookHandler(painterLook);
            VStr<16> title;
            title.FromCString("Ab", kCharSetMacRoman);
            for (SInt32 row = 0; row < kTypesPerPage; ++row) {
              const SInt32 type = page * kTypesPerPage + row;
              const SInt32 scroll[5] = {0, 100, 50, 20, 1};
              const SInt32 sort[1] = {type == 39 ? 1 : type == 40 ? 2 : 0};
              const SInt32* extra = type == 36 ? scroll : type >= 39 && type <= 41 ? sort : nullptr;
              for (SInt32 col = 0; col < 5; ++col) {
                look->DrawBox(&p, type, kStates[col], col * kCellWidth + 1, row * kCellHeight + 1,
                              kCellWidth - 2, kCellHeight - 2, &title, extra);
              }
            }
          });
      platform::draw::test::ExpectImageMatchesGolden(sheet, name + "-" + std::to_string(page + 1),
                                                     kLooksGoldenFolder);
    }
  }
};

TEST_F(LookSheetsTest, ClassicLook) {
  VMacLookHandler classic;
  ExpectSheet(&classic, 1, "looks-classic");
}

TEST_F(LookSheetsTest, WindowsLook) {
  VWinLookHandler windows;
  ExpectSheet(&windows, 3, "looks-windows");
}

TEST_F(LookSheetsTest, CopLook) {
  VCopLookHandler cop;
  ExpectSheet(&cop, 5, "looks-cop");
}

TEST_F(LookSheetsTest, ThemeLook) { ExpectSheet(GetLookHandler(6), 6, "looks-theme"); }

}  // namespace
}  // namespace looks::test
