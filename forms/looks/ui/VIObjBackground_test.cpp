// What a description captures behind its form object: the form drawn
// again into the object's rectangle with the object hidden, never the
// object's own old face.
#include <gtest/gtest.h>

#include "forms/looks/ui/VIObj.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
namespace {

// Three distinct colours, so that one pixel tells which layer was painted there last: the form's
// own background, the rectangle underneath or the object being captured.
constexpr UInt32 kCaptureForm = 0xDDDDDD, kUnder = 0xFF0000, kTarget = 0x0000FF;

void CaptureFore(UInt32 rgb) {
  // Multiplying by 0x101 repeats the byte in both halves of the 16-bit component: 0xDD becomes
  // 0xDDDD and 0xFF becomes 0xFFFF, so full intensity stays full.
  const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                   UInt16((rgb & 0xFF) * 0x101)};
  RGBForeColor(&c);
}
// Counts paints of the target alone. It must go to 1 when the form is drawn and stay there through
// the capture; SetUp zeroes it for each test.
int gCaptureTargetDrawn = 0;
void CapturePaint(Handle record, UInt32 rgb) {
  CaptureFore(rgb);
  const Rect r = VFormObject::OfRecord(record)->GetOuterBounds(false);
  PaintRect(&r);
}
void CaptureDrawRect(Handle record) { CapturePaint(record, kUnder); }
void CaptureDrawOval(Handle record) {
  ++gCaptureTargetDrawn;
  CapturePaint(record, kTarget);
}
void CaptureBackgroundPaint(void*, SInt32 part, const Rect& r) {
  // Only part 0 lays down the form colour; requests for other parts paint nothing.
  if (part != 0) return;
  CaptureFore(kCaptureForm);
  PaintRect(&r);
}

class BackgroundCaptureTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    ResetFormsRuntime();
    ResetFormObjectFactory();
    // The service tables are shared by reference beyond this fixture, so TearDown assigns fresh
    // ones to drop these callbacks.
    FormLookServices().drawInterfaceRect = CaptureBackgroundPaint;
    FormLayoutServices().drawRectObject = CaptureDrawRect;
    FormLayoutServices().drawOvalObject = CaptureDrawOval;
    gCaptureTargetDrawn = 0;
    context_ = new VFormContext(nullptr, false);
    context_->areaLeft = 0;
    context_->areaTop = 0;
    context_->areaWidth = 60;
    context_->areaHeight = 40;
    // Coordinates run top, left, bottom, right. The two objects overlap in h 10 to 29, v 10 to 19;
    // the rest of the target has only the form behind it.
    form_ = test::BuildForm(
        {{{"under", 0, 0, 20, 30, kRectObject}}, {{"target", 10, 10, 30, 40, kOvalObject}}});
    context_->BuildFormObjects(form_);
    context_->form = form_;
    context_->SetCurrentPage(1);
  }
  void TearDown() override {
    delete context_;
    ResetFormObjectFactory();
    FormLookServices() = FormLookServicesTable{};
    FormLayoutServices() = FormLayoutServicesTable{};
    ViewsTest::TearDown();
  }
  VFormContext* context_ = nullptr;
  Handle form_ = nullptr;
};

TEST_F(BackgroundCaptureTest, TheFormIsDrawnAgainWithTheObjectHidden) {
  GWorldPtr window = MakeWorld(60, 40);
  SetGWorld(window, nullptr);
  context_->DrawForm(nullptr);
  ASSERT_EQ(gCaptureTargetDrawn, 1);
  ASSERT_EQ(PixelRGB(window, 15, 15), kTarget) << "the object shows over what is under it";
  Handle target = FormRecord::PageFirst(form_, 1);
  ASSERT_NE(target, nullptr);
  const UInt8 flags = FormObjectRecord::flags::Get(target);
  {
    VIObj d(VFormObject::OfRecord(target));
    // The empty rectangle is deliberate: with a form object the captured area comes from the
    // object, as the checks on backgroundRect show.
    d.CaptureBackground(Rect{0, 0, 0, 0});
    ASSERT_NE(d.backgroundWorld, nullptr);
    EXPECT_EQ(d.backgroundRect.top, 10);
    EXPECT_EQ(d.backgroundRect.left, 10);
    EXPECT_EQ(d.backgroundRect.right, 40);
    EXPECT_EQ(gCaptureTargetDrawn, 1) << "the object itself is not drawn into its background";
    // Points are in the form's coordinates, not relative to the capture's corner. (29,19) is the
    // last pixel of the rectangle underneath and (30,20) lies just past its corner, so an offset
    // of one pixel fails.
    struct Pixel {
      SInt16 h, v;
      UInt32 rgb;
    } pixels[] = {
        {15, 15, kUnder}, {29, 19, kUnder}, {30, 20, kCaptureForm}, {39, 29, kCaptureForm}};
    for (const Pixel& p : pixels)
      EXPECT_EQ(PixelRGB(d.backgroundWorld, p.h, p.v), p.rgb) << "at h " << p.h << ", v " << p.v;
    EXPECT_EQ(FormObjectRecord::flags::Get(target), flags) << "shown again as it was";
  }
  // The window keeps what it showed.
  EXPECT_EQ(PixelRGB(window, 15, 15), kTarget);
}

}  // namespace
}  // namespace forms
