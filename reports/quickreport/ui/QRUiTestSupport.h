// What the tests of the quick report's screen models set up alike: the
// framework started, the application's resources open (the aggregate icons,
// the line-break characters), every family drawing with the test font, and
// a 32-bit world with a painter on it whose drawing is logged. Header only:
// linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/views/PainterKinds.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "reports/quickreport/QRMeasureHooks.h"
#include "reports/quickreport/ui/QRUiState.h"

namespace quickreport::test {

inline constexpr const char* kQRGoldenFolder = "reports/quickreport/ui/testdata/golden";

// The test font at 12 points: ascent 9, descent 3, leading 1 (lines of 13);
// "a" 6, "b" 7, "c" 5, "d" 6, the blank 6. Base starts the framework in its
// SetUp (FrameworkTest, or a fixture of the tests that also need the
// language, QRLanguageScreenTest below).
template <typename Base>
class QRScreenTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    appResFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(appResFile_, 0);
    // The line-break characters come from the application's tables.
    savedIntl_ = Framework().intlMgr;
    intl_ = new VIntlMgr(kDefaultDialect);
    intl_->Load();
    Framework().intlMgr = intl_;
    platform::sim::RegisterTestFont();
    platform::sim::DrawEveryFamilyWithTestFont(true);
  }
  void TearDown() override {
    CurrentQRMeasureHooks() = QRMeasureHooks{};
    ResetQuickReportUiState();
    DropWorld();
    platform::sim::DrawEveryFamilyWithTestFont(false);
    platform::sim::ResetFonts();
    Framework().intlMgr = savedIntl_;
    if (intl_ != nullptr) intl_->Release();
    platform::CloseAllResFiles();
    platform::sim::ResetPorts();
    Base::TearDown();
  }

  // A world of width by height, white, with a painter at the test font 12.
  VPainter& MakeWorld(SInt16 width, SInt16 height) {
    DropWorld();
    const Rect bounds{0, 0, height, width};
    EXPECT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    EraseRect(&bounds);
    painter_ = std::make_unique<VScreenPainter>(world_);
    SetTestFont(*painter_, 12);
    platform::sim::ClearPortDrawLog(world_);
    return *painter_;
  }
  static void SetTestFont(VPainter& painter, double size) {
    VStr<32> name;
    name.FromCString("Q7 Test Font", kCharSetMacRoman);
    painter.SetFontName(name);
    painter.SetFontSize(size);
    painter.SetFontFace(0);
  }
  void DropWorld() {
    painter_.reset();
    if (world_ != nullptr) DisposeGWorld(world_);
    world_ = nullptr;
  }

  // The texts drawn since the log was cleared, with their pens.
  struct Drawn {
    std::string text;
    SInt16 h, v;
    bool operator==(const Drawn&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Drawn& d) {
      return os << "\"" << d.text << "\"@" << d.h << "," << d.v;
    }
  };
  std::vector<Drawn> DrawnTexts() const {
    std::vector<Drawn> out;
    for (const auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == platform::sim::DrawKind::kText)
        out.push_back({op.text, op.pen.pnLoc.h, op.pen.pnLoc.v});
    return out;
  }
  std::vector<platform::sim::DrawOperation> DrawnLines() const {
    std::vector<platform::sim::DrawOperation> out;
    for (const auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == platform::sim::DrawKind::kLine) out.push_back(op);
    return out;
  }

  static VStr<255> Text(const char* macRoman) {
    VStr<255> s;
    s.FromCString(macRoman, kCharSetMacRoman);
    return s;
  }

  GWorldPtr world_ = nullptr;
  std::unique_ptr<VScreenPainter> painter_;
  SInt16 appResFile_ = 0;
  VIntlMgr* savedIntl_ = nullptr;
  VIntlMgr* intl_ = nullptr;
};

// A class of its own, not an alias, so fixtures derived from it name it
// in their calls (QRScreenTest::SetUp).
class QRScreenTest : public QRScreenTestOn<FrameworkTest> {};

}  // namespace quickreport::test
