// The quick report's borders and break spacing dialogs in the running
// server, over the [Invoices] report in a method's process. A person's
// answers, scripted: the borders dialog (over one cell: no inner borders)
// gets the one-point line in the chooser and the frame preset pressed, then
// OK; the break spacing dialog gets 40
// percent set and OK. The document then holds those borders on the amount's
// detail cell and that spacing after the customer's break, and OK is 1.
// Then nobody answers: the daemon's policy takes each form's default
// button, its cancel button, so the document keeps what it had, OK is 0
// and the log holds both questions.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "app/QuickReportInvoicesForTests.h"
#include "framework/core/VChainListOf.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CQRBorderChooser.h"
#include "reports/quickreport/ui/CQRBreakSpacingDialog.h"
#include "reports/quickreport/ui/CQRCellBorderDialog.h"

namespace quickreport_dialogs_server_test {

using namespace quickreport;

// The forms' buttons as the toolkit numbers them (their order in the form).
constexpr SInt32 kOkItem = 1;
constexpr SInt32 kBordersFrameItem = 5;  // "bBorder"
// The chooser's one-point line.
constexpr SInt32 kOnePointLine = 5;
// The amount column, and the customer's break level.
constexpr SInt32 kAmountColumn = 2;
constexpr SInt16 kCustomerLevel = 1;

// The amount's detail borders and the level's spacing, as a line.
std::string State(const CQR_Document& doc) {
  QRBorderSet set;
  std::ostringstream out;
  out << "borders";
  if (doc.GetBorders(kAmountColumn, kQRLineDetail, set))
    for (const QRBorder& b : set.borders) out << " " << int(b.kind);
  out << " spacing " << doc.GetBreakSpacing(kCustomerLevel);
  return out.str();
}

// The objects each form must have, by the names the dialogs use.
const std::vector<const char*> kBordersObjects = {
    "chkLeft",  "chkVInner", "chkRight", "chkTop",   "chkHInner", "chkBottom",
    "bNone",    "bBottom",   "bBorder",  "bAll",     "bColumn",   "bRow",
    "bRestore", "vPreview",  "vChooser", "arColors", "bOK",       "bCancel"};
const std::vector<const char*> kSpacingObjects = {"rDoNothing",   "rPageBreak", "rAddSpace",
                                                  "qExtraPoints", "qPercent",   "vExtraPoints",
                                                  "vPercent",     "bOK",        "bCancel"};

// The names of those the open form lacks, a line each.
std::string MissingObjects(VDialQ7& dialog, const std::vector<const char*>& names) {
  std::string missing;
  for (const char* name : names) {
    // The host answers an empty rectangle for a name no object has.
    Rect r{0, 0, 0, 0};
    if (!dialog.GetObjectRect(name, &r) || r.right <= r.left || r.bottom <= r.top)
      missing += std::string(name) + "\n";
  }
  return missing;
}

template <typename Dialog>
Dialog* OpenDialog() {
  VChainListOf<VObject*>* list = OpenDialogList();
  return list != nullptr && list->GetCount() > 0 ? dynamic_cast<Dialog*>(list->GetLast()) : nullptr;
}

class QuickReportDialogsServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(QuickReportDialogsServerTest, APersonsAnswersSetTheDocumentAndTheDaemonsLeaveItAsItWas) {
  gOut = platform::test::MakeTempFolder("q7qrdialogs.");
  ASSERT_FALSE(gOut.empty());
  platform::test::ScriptedResponder script;
  // The borders dialog: at its first question the line is chosen and the
  // frame preset pressed; at the next, OK.
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "NQR Borders", [](const platform::Question& q) {
        std::ofstream(gOut + "/borders-question.txt")
            << q.source << " default " << q.defaultItem << " cancel " << q.cancelItem << "\n";
        if (auto* dialog = OpenDialog<CQRCellBorderDialog>()) {
          std::ofstream(gOut + "/borders-objects.txt") << MissingObjects(*dialog, kBordersObjects);
          if (dialog->GetChooser() != nullptr) dialog->GetChooser()->Select(kOnePointLine, false);
        }
        return platform::ItemAnswer(kBordersFrameItem);
      });
  script.Expect(platform::QuestionKind::kModalDialog, "NQR Borders", platform::ItemAnswer(kOkItem));
  // The break spacing dialog: 40 percent, then OK.
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "NQR Break Properties", [](const platform::Question&) {
        if (auto* dialog = OpenDialog<CQRBreakSpacingDialog>()) {
          std::ofstream(gOut + "/spacing-objects.txt") << MissingObjects(*dialog, kSpacingObjects);
          dialog->SetLong("rDoNothing", 0);
          dialog->SetLong("rAddSpace", 1);
          dialog->SetLong("qExtraPoints", 0);
          dialog->SetLong("qPercent", 1);
          dialog->SetLong("vPercent", 40);
        }
        return platform::ItemAnswer(kOkItem);
      });
  Body() = [] {
    LogIntoOutputFolder();
    std::ostringstream out;
    apptest::NoCommandsOwner owner;
    std::unique_ptr<CQR_Document> doc = apptest::InvoiceReport(&owner);
    out << "before " << State(*doc) << "\n";
    out << "person borders " << EditCellBorders(*doc, kAmountColumn, kQRLineDetail) << " ok "
        << ProcessOKValue() << "\n";
    out << "person spacing " << EditBreakSpacing(*doc, kCustomerLevel) << " ok " << ProcessOKValue()
        << "\n";
    out << "after the person " << State(*doc) << "\n";
    out << "pending " << platform::sim::PendingQuestions() << "\n";
    // Nobody at the screen from here on.
    platform::sim::EndResponderScript();
    out << "daemon borders " << EditCellBorders(*doc, kAmountColumn, kQRLineDetail) << " ok "
        << ProcessOKValue() << "\n";
    ProcessOKValue() = 1;
    out << "daemon spacing " << EditBreakSpacing(*doc, kCustomerLevel) << " ok " << ProcessOKValue()
        << "\n";
    out << "after the daemon " << State(*doc) << "\n";
    std::ofstream(gOut + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("quick-report-methods", "QRAll"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/results.txt"),
            "before borders 1 1 1 1 1 1 spacing 0\n"
            "person borders 1 ok 1\n"
            "person spacing 1 ok 1\n"
            "after the person borders 3 0 3 3 0 3 spacing -40\n"
            "pending 0\n"
            "daemon borders 0 ok 0\n"
            "daemon spacing 0 ok 0\n"
            "after the daemon borders 3 0 3 3 0 3 spacing -40\n")
      << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/borders-question.txt"),
            "NQR Borders default 2 cancel 2\n");
  // Both forms were open with every object the dialogs name.
  EXPECT_TRUE(std::ifstream(gOut + "/borders-objects.txt").good());
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/borders-objects.txt"), "");
  EXPECT_TRUE(std::ifstream(gOut + "/spacing-objects.txt").good());
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/spacing-objects.txt"), "");
  const std::string log = OutputLog();
  for (const char* asked : {"dialog (NQR Borders): ", "dialog (NQR Break Properties): "}) {
    const size_t at = log.rfind(asked);
    ASSERT_NE(at, std::string::npos) << asked << "\n" << log;
    EXPECT_NE(log.find("-> cancelled (no one to answer)", at), std::string::npos) << log;
  }
}

}  // namespace quickreport_dialogs_server_test
