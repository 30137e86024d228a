// The options dialogs of the 3D column, line and area charts in the running
// server, over the application's own forms and the host's form dialogs, in
// a method's process. A person's answers, scripted: the column dialog gets
// the width mode across, 40 percent and tops only, then OK; the line
// dialog gets 10 percent and Cancel; the area dialog gets the thickness
// mode and 60 percent, then OK; the surface dialog gets "vTops" cleared,
// then OK; the triangle dialog (which shows the percentage it set before
// its form was loaded) gets the width mode, 40 percent and flipped prisms,
// then OK; the spike dialog gets square heads and Cancel. The charts then
// hold exactly those options.
// Then nobody answers: the daemon's policy takes each form's default
// button, OK, with the values as the dialog loaded them, so every chart
// keeps what it had.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "forms/drawing/ui/FrameQ7.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/InputFormContext.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"

namespace chart3d_options_dialogs_server_test {

// The forms' buttons as the toolkit numbers them: OK, then Cancel.
constexpr SInt32 kOkItem = 1;
constexpr SInt32 kCancelItem = 2;

// The open dialog's record, which is the reference the chart's dialog
// calls hand the host.
void* FrontDialog() {
  forms::saisierec* context = forms::DataEntryContextOfWindow(forms::FrontDialogWindow());
  return context != nullptr ? context->GetFormDialog() : nullptr;
}

// The chart's options as a line: the option record's values.
std::string Options(ChartArea* area, ChartRecordHandle chart) {
  std::ostringstream out;
  Handle h = GetChartOptions(area, chart);
  if (h == nullptr) return "none";
  SInt16 values[5] = {-9, -9, -9, -9, -9};
  SInt16 count = 0;
  if (GetHandleSize(h) >= 2) std::memcpy(&count, *h, 2);  // the record is in host order
  Chart3DReadOptionRecord(h, values, 5);
  DisposeHandle(h);
  for (SInt16 i = 0; i < count && i < 5; ++i) out << (i ? " " : "") << values[i];
  return out.str();
}

class Chart3DOptionsDialogsServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(Chart3DOptionsDialogsServerTest, APersonsAnswersSetTheOptionsAndTheDaemonsLeaveThem) {
  gOut = platform::test::MakeTempFolder("q7chart3ddialogs.");
  ASSERT_FALSE(gOut.empty());
  platform::test::ScriptedResponder script;
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "ct_3DColumnOptions", [](const platform::Question& q) {
        std::ofstream(gOut + "/column-question.txt")
            << q.source << " default " << q.defaultItem << " cancel " << q.cancelItem << "\n";
        if (void* dialog = FrontDialog()) {
          ChartSetDialogLong(dialog, "CatGap", 0);
          ChartSetDialogLong(dialog, "CatWidth", 1);
          ChartSetDialogLong(dialog, "vCatVal", 40);
          ChartSetDialogLong(dialog, "vTops", 1);
        }
        return platform::ItemAnswer(kOkItem);
      });
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "ct_3DLineOptions",
                                    [](const platform::Question&) {
                                      if (void* dialog = FrontDialog())
                                        ChartSetDialogLong(dialog, "vSerVal", 10);
                                      return platform::ItemAnswer(kCancelItem);
                                    });
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "ct_3DAreaOptions",
                                    [](const platform::Question&) {
                                      if (void* dialog = FrontDialog()) {
                                        ChartSetDialogLong(dialog, "vSerGap", 0);
                                        ChartSetDialogLong(dialog, "vSerWidth", 1);
                                        ChartSetDialogLong(dialog, "vSerVal", 60);
                                      }
                                      return platform::ItemAnswer(kOkItem);
                                    });
  // --- 3D surface, triangle and spike
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "ct_3DSurfaceOptions",
                                    [](const platform::Question&) {
                                      if (void* dialog = FrontDialog())
                                        ChartSetDialogLong(dialog, "vTops", 0);
                                      return platform::ItemAnswer(kOkItem);
                                    });
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "ct_3DTriangleOptions", [](const platform::Question&) {
        if (void* dialog = FrontDialog()) {
          std::ofstream(gOut + "/triangle-shown.txt")
              << "vSerVal " << ChartGetDialogLong(dialog, "vSerVal") << " vSerGap "
              << ChartGetDialogLong(dialog, "vSerGap") << "\n";
          ChartSetDialogLong(dialog, "vSerGap", 0);
          ChartSetDialogLong(dialog, "vSerWidth", 1);
          ChartSetDialogLong(dialog, "vSerVal", 40);
          ChartSetDialogLong(dialog, "vFlip", 1);
        }
        return platform::ItemAnswer(kOkItem);
      });
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "ct_3DSpikeOptions",
                                    [](const platform::Question&) {
                                      if (void* dialog = FrontDialog()) {
                                        ChartSetDialogLong(dialog, "vOval", 0);
                                        ChartSetDialogLong(dialog, "vSquare", 1);
                                      }
                                      return platform::ItemAnswer(kCancelItem);
                                    });
  // --- end 3D surface, triangle and spike
  Body() = [] {
    LogIntoOutputFolder();
    std::ostringstream out;
    ChartArea area;
    ChartInitCoordinates(&area);
    constexpr int kTypes = 6;
    const UInt8 types[kTypes] = {kChartType3DColumn,  kChartType3DLine,     kChartType3DArea,
                                 kChartType3DSurface, kChartType3DTriangle, kChartType3DSpike};
    ChartRecordHandle charts[kTypes] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < kTypes; ++i) {
      const OSErr made = NewSampleChart(&area, types[i], Rect{0, 0, 120, 160}, &charts[i]);
      out << int(types[i]) << " made " << made << " options " << Options(&area, charts[i]) << "\n";
    }
    for (int i = 0; i < kTypes; ++i)
      out << int(types[i]) << " person " << RunChartOptionsDialog(&area, 0, charts[i])
          << " options " << Options(&area, charts[i]) << "\n";
    out << "pending " << platform::sim::PendingQuestions() << "\n";
    // Nobody at the screen from here on.
    platform::sim::EndResponderScript();
    for (int i = 0; i < kTypes; ++i)
      out << int(types[i]) << " daemon " << RunChartOptionsDialog(&area, 0, charts[i])
          << " options " << Options(&area, charts[i]) << "\n";
    for (ChartRecordHandle& c : charts) DisposeChartRecord(&area, &c);
    std::ofstream(gOut + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/column-question.txt"),
            "ct_3DColumnOptions default 1 cancel 2\n");
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/results.txt"),
            "100 made 0 options 1 1 75 75 0\n"
            "101 made 0 options 1 75\n"
            "102 made 0 options 1 75\n"
            "103 made 0 options 1\n"
            "104 made 0 options 0 0 1 75\n"
            "105 made 0 options 0\n"
            "100 person 1 options 0 1 40 75 1\n"
            "101 person 0 options 1 75\n"
            "102 person 1 options 0 60\n"
            "103 person 1 options 0\n"
            "104 person 1 options 1 0 0 40\n"
            "105 person 0 options 0\n"
            "pending 0\n"
            "100 daemon 1 options 0 1 40 75 1\n"
            "101 daemon 1 options 1 75\n"
            "102 daemon 1 options 0 60\n"
            "103 daemon 1 options 0\n"
            "104 daemon 1 options 1 0 0 40\n"
            "105 daemon 1 options 0\n")
      << OutputLog();
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/triangle-shown.txt"), "vSerVal 75 vSerGap 1\n");
}

}  // namespace chart3d_options_dialogs_server_test
