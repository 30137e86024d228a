// The quick report's header and footer dialog in the running server, over
// the [Invoices] report with the printer output in a method's process. A
// person's answers, scripted: at the first question the header's texts,
// height and bold style are typed and the frame box cleared, and the
// "#P" button of the left text pressed (an object event through the real
// toolkit), with a picture pasted into the band's picture field; at the
// second, the footer is chosen and its centre text typed the same way, and
// OK pressed. The document then holds that header and
// footer and the picture, OK is 1, and the page miniature was drawn for the printer output.
// Then nobody answers: the daemon's policy takes the form's default
// button, its cancel button, so the document keeps what it had, OK is 0
// and the log holds the question.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/QuickReportInvoicesForTests.h"
#include "framework/core/VChainListOf.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VPicture.h"
#include "framework/ui/views/VPictureRecorder.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CQR_DialHeadersFooters.h"
#include "reports/quickreport/ui/QROutput.h"

namespace quickreport_header_footer_server_test {

using namespace quickreport;

// The form's buttons as the toolkit numbers them (their order in the form).
constexpr SInt32 kOkItem = 1;
constexpr SInt32 kLeftPageCodeItem = 6;  // "tCodeLeft3": appends "#P"

std::string Text(const VString& text) {
  char buffer[256] = {0};
  text.ToCString(buffer, sizeof buffer, kCharSetMacRoman);
  return buffer;
}

// The bands as a line each, and the frame flag.
std::string State(const CQR_Document& doc) {
  std::ostringstream out;
  for (const bool header : {true, false}) {
    const VText* texts = header ? doc.headerTexts : doc.footerTexts;
    const CQR_FontInfo& style = header ? doc.headerStyle : doc.footerStyle;
    out << (header ? "header " : "footer ") << (header ? doc.headerHeight : doc.footerHeight)
        << " [" << Text(texts[0]) << "|" << Text(texts[1]) << "|" << Text(texts[2]) << "] style "
        << int(style.style);
    SInt32 align = 0;
    VPicture* picture = nullptr;
    doc.GetHeaderFooterPicture(header, &align, &picture);
    if (picture != nullptr)
      out << " picture " << picture->GetWidth() << "x" << picture->GetHeight() << " at " << align;
    out << "\n";
  }
  out << "frame " << int(doc.withFrame);
  return out.str();
}

CQR_DialHeadersFooters* OpenDialog() {
  VChainListOf<VObject*>* list = OpenDialogList();
  return list != nullptr && list->GetCount() > 0
             ? dynamic_cast<CQR_DialHeadersFooters*>(list->GetLast())
             : nullptr;
}

VStr<255> Mac(const char* text) {
  VStr<255> out;
  out.FromCString(text, kCharSetMacRoman);
  return out;
}

class QuickReportHeaderFooterServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(QuickReportHeaderFooterServerTest, APersonsAnswersSetTheBandsAndTheDaemonsLeaveThem) {
  gOut = platform::test::MakeTempFolder("q7qrhf.");
  ASSERT_FALSE(gOut.empty());
  platform::test::ScriptedResponder script;
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, kQRHeadersFootersForm, [](const platform::Question& q) {
        std::ostringstream out;
        out << q.source << " default " << q.defaultItem << " cancel " << q.cancelItem << "\n";
        if (CQR_DialHeadersFooters* dialog = OpenDialog()) {
          std::unique_ptr<VPicture> preview(dialog->GetPicture("vPreview"));
          out << "preview " << (preview != nullptr ? "drawn" : "none") << "\n";
          dialog->SetLongText("vLeft", Mac("Invoices "), 0);
          dialog->SetLongText("vRight", Mac("#D"), 0);
          dialog->SetReal("vHeight", 40);
          dialog->SetLong("cbFace405", 1);
          dialog->SetLong("bWithFrame", 0);
          // A picture pasted into the band's picture field.
          VPictureRecorder recorder(0, 0, 8, 6);
          recorder.DrawRectCoords(0, 0, 8, 6);
          std::unique_ptr<VPicture> logo(recorder.CloseToPicture());
          dialog->SetPictureFromShape("vImgPreview", logo.get());
        }
        std::ofstream(gOut + "/question.txt") << out.str();
        return platform::ItemAnswer(kLeftPageCodeItem);
      });
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, kQRHeadersFootersForm,
                                    [](const platform::Question&) {
                                      if (CQR_DialHeadersFooters* dialog = OpenDialog()) {
                                        // The footer is chosen (its event
                                        // comes with the pop-up's click).
                                        dialog->SetLong("tEditWhat", 2);
                                        dialog->OnObjectEvent(Mac("tEditWhat"), 1);
                                        dialog->SetLongText("vCenter", Mac("Printed #D"), 0);
                                        dialog->SetReal("vHeight", 18);
                                      }
                                      return platform::ItemAnswer(kOkItem);
                                    });
  Body() = [] {
    LogIntoOutputFolder();
    std::ostringstream out;
    apptest::NoCommandsOwner owner;
    std::unique_ptr<CQR_Document> doc = apptest::InvoiceReport(&owner);
    doc->SetOutput(MakeQuickReportOutput(doc.get(), kQROutputPrinter));
    out << "before\n" << State(*doc) << "\n";
    out << "person " << CQR_DialHeadersFooters::Edit(nullptr, doc.get()) << " ok "
        << ProcessOKValue() << "\n";
    out << State(*doc) << "\n";
    out << "pending " << platform::sim::PendingQuestions() << "\n";
    // Nobody at the screen from here on.
    platform::sim::EndResponderScript();
    out << "daemon " << CQR_DialHeadersFooters::Edit(nullptr, doc.get()) << " ok "
        << ProcessOKValue() << "\n";
    out << State(*doc) << "\n";
    std::ofstream(gOut + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("quick-report-methods", "QRAll"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/results.txt"),
            "before\n"
            "header 25 [||] style 0\n"
            "footer 25 [||] style 0\n"
            "frame 1\n"
            "person 1 ok 1\n"
            "header 40 [Invoices #P||#D] style 1 picture 8x6 at 1\n"
            "footer 18 [|Printed #D|] style 0\n"
            "frame 0\n"
            "pending 0\n"
            "daemon 0 ok 0\n"
            "header 40 [Invoices #P||#D] style 1 picture 8x6 at 1\n"
            "footer 18 [|Printed #D|] style 0\n"
            "frame 0\n")
      << log_ << OutputLog();
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/question.txt"),
            "NQR Headers Footers default 2 cancel 2\npreview drawn\n");
  const std::string log = OutputLog();
  const size_t at = log.rfind("dialog (NQR Headers Footers): ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("-> cancelled (no one to answer)", at), std::string::npos) << log;
}

}  // namespace quickreport_header_footer_server_test
