// A chart area's automatic save into the picture field of its record,
// inside the running server: the area bound to [Customers]Photo writes its
// objects' picture (with the field's trailer) through the server's own
// host, the saved record read back by the language's picture commands
// holds it, and a field the host refuses leaves the area's save pending.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "chart/area/ChartPictureField.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartShapeObjects.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace {

// Runs a chart area's picture save inside a server process and checks the record from outside it.
// The test body builds a hidden area with two overlapping rectangles, records their picture once
// to learn its size, then attempts the automatic save twice, first with a refused field and then
// with the photo field. Methods run in the same process report through interprocess variables what
// the record holds. The body gathers results as text in a file under gOut, which the test compares
// once the server run has ended, before it matches the exported image with a golden.
class ChartPictureFieldServerTest : public apptest::InProcessServerWithOutputFixture {};

// A filled, framed rectangle of the area's document (points, y up).
void AddChartPhotoRect(ChartArea* area, SInt32 top, SInt32 left, SInt32 bottom, SInt32 right,
                       SInt32 color) {
  // Document coordinates are 1024 to the point, so a top of 60 is stored as 61440. With y pointing
  // up, top is the larger number and bottom may be negative.
  Handle rect = nullptr;
  if (NewRectObject(area, ChartDocRect{top * 1024, left * 1024, bottom * 1024, right * 1024}, 0,
                    &rect) != noErr)
    return;
  ChartPen pen;
  pen.paint.kind = 1;
  pen.paint.SetShade(10000);
  pen.width = 2048;
  ObjSetPen(rect, chartobj::kPen, pen);
  ChartPaint fill;
  fill.kind = 1;
  // Colours carry red in the low byte: 0x0000FF is red and 0xFF0000 blue.
  fill.color = color;
  fill.SetShade(10000);
  ObjSetPaint(rect, chartobj::kFill, fill);
  // An object that could not be appended is not in the area's list, so it is disposed here; one
  // that was appended stays for the area to draw and must not be freed by the caller.
  if (AppendObjectWithId(area, rect) != noErr) DisposeChartObject(area, &rect);
}

TEST_F(ChartPictureFieldServerTest, TheAreasPictureIsSavedIntoItsRecordsPhotoAndReadBack) {
  gOut = platform::test::MakeTempFolder("q7chartphoto.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    std::ostringstream facts;
    facts << "created " << RunProjectMethod("NewChartCustomer") << "\n";
    auto globals = std::make_unique<ChartGlobals>();
    ChartInitDisplayGlobals(globals.get());
    // The server's own chart globals are set aside while the test's stand in for them, and must be
    // put back before the unique_ptr frees these at the end of the body.
    ChartGlobals* const saved = gChartGlobals;
    gChartGlobals = globals.get();
    GWorldPtr world = nullptr;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    const Rect bounds{0, 0, 120, 160};
    // If no world can be made, the port stays as it was and world stays null, which the clean-up
    // tests for.
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == noErr) SetGWorld(world, nullptr);
    auto area = std::make_unique<ChartArea>();
    ChartInitCoordinates(area.get());
    area->mode = kChartAreaHidden;
    area->commandArea = 1;
    facts << "defaults " << InitAreaDefaults(bounds, area.get()) << " print record "
          << (area->printRecord != nullptr) << "\n";
    AddChartPhotoRect(area.get(), 60, 0, 0, 80, 0x0000FF);      // red
    AddChartPhotoRect(area.get(), 40, 50, -20, 110, 0xFF0000);  // blue, over it
    PicHandle recorded = nullptr;
    const OSErr made = RecordObjectsPicture(area.get(), area->objects, &recorded, true);
    // The saved field should hold this same picture plus a 6-byte trailer. Only the size is kept,
    // so the picture can be released at once; a failed recording gives 0.
    const Size expected = recorded != nullptr ? GetHandleSize(Handle(recorded)) + 6 : 0;
    facts << "recorded " << made << "\n";
    if (recorded != nullptr) KillPicture(recorded);

    // A field that is none of the table's: refused, the save stays pending.
    area->table = 1;
    area->field = 99;
    // Set just once: the second save below depends on the refused one leaving this flag at 1.
    area->modified = 1;
    ChartAutoSavePicture(area.get());
    facts << "refused field kept " << int(area->modified) << "\n";
    RunProjectMethod("PeekChartPhoto");
    facts << "photo after the refusal " << apptest::InterprocessText("vPeek") << "\n";
    // The record's photo.
    area->field = 7;
    ChartAutoSavePicture(area.get());
    facts << "saved, flag " << int(area->modified) << "\n";
    facts << "read " << RunProjectMethod("ReadChartPhoto") << "\n";
    facts << "found " << apptest::InterprocessText("vFound") << "\n";
    // Interprocess values arrive as text, hence the comparison with the expected size written in
    // decimal.
    const std::string size = apptest::InterprocessText("vPhotoSize");
    facts << "photo is the area's picture and trailer " << (size == std::to_string(expected))
          << "\n";
    facts << "photo " << apptest::InterprocessText("vPhotoWidth") << " x "
          << apptest::InterprocessText("vPhotoHeight") << "\n";
    facts << "written " << apptest::InterprocessText("vWritten") << "\n";
    DisposeDocumentData(area.get());
    // The earlier port comes back before the world is disposed, so that the current port never
    // refers to a freed world.
    SetGWorld(port, device);
    if (world != nullptr) DisposeGWorld(world);
    gChartGlobals = saved;
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("chart-picture-field-methods", ""), 0) << log_;
  // The rectangles together span 0 to 110 across and -20 to 60 upwards, 110 by 80 points; the
  // photo measures one more each way, 111 x 81.
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "created 1\n"
            "defaults 0 print record 1\n"
            "recorded 0\n"
            "refused field kept 1\n"
            "photo after the refusal 0\n"
            "saved, flag 0\n"
            "read 1\n"
            "found 1\n"
            "photo is the area's picture and trailer 1\n"
            "photo 111 x 81\n"
            "written 1\n");
  // This image is read from dir_, not from gOut where the body puts its facts.
  const std::string png = platform::test::ReadWholeFile(dir_ + "/chart-photo.png");
  platform::RGBImage image;
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                      SInt64(png.size()), 256, 256, &image),
            noErr);
  platform::draw::test::ExpectImageMatchesGolden(image, "chart-area-photo-field",
                                                 "app/testdata/golden");
}

}  // namespace
