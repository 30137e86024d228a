// The header and footer dialog run over its form's objects by a scripted
// toolkit: both parts keep their edits across "tEditWhat", heights are
// shown and read in the chosen unit, a size the table lacks stays, the
// plain box clears the others, the code menus and buttons append their
// codes, an acceptance writes everything back (with a change notice only
// when the frame flag changed) and a cancel after any edit changes
// nothing. The page miniature is drawn against a golden, and only a
// printer output gets one.
#include "reports/quickreport/ui/CQR_DialHeadersFooters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/HostVariable.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/system/VEngine.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VPictureRecorder.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Printing.h"
#include "platform/ui/Windows.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintingTestSupport.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QROutput.h"
#include "reports/quickreport/ui/QRPrinterOutput.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"
#include "shell/TaskUser.h"

namespace quickreport::header_footer_dialog_test {

using hosttest::ScriptedFormToolkit;
using hosttest::ScriptedHost;
using Step = ScriptedFormToolkit::Step;
using Record = ScriptedFormToolkit::Record;

// Counts the document's change notices.
class CountingOwner : public QRDocumentOwner {
 public:
  void DocumentChanged(const CQR_Document&) override { ++changes; }
  void ShowEditorForKind(SInt32) override {}
  int changes = 0;
};

// The editor's frame: counts its invalidations.
class OwnerFrame : public VFrame {
 public:
  void Invalidate(SInt32 mode) override {
    ++invalidations;
    VFrame::Invalidate(mode);
  }
  int invalidations = 0;
};

std::string Utf8(const VString& text) {
  char buffer[512] = {0};
  text.ToCString(buffer, sizeof buffer, kCharSetMacRoman);
  return buffer;
}

// A small picture: a filled 12 x 8 rectangle.
std::unique_ptr<VPicture> SmallPicture(SInt16 height = 8) {
  VPictureRecorder recorder(0, 0, 12, height);
  recorder.SetFillColorRGB(0x0000FF);
  recorder.DrawRectCoords(0, 0, 12, height);
  return std::unique_ptr<VPicture>(recorder.CloseToPicture());
}

// What a test compares of a document's bands.
std::string Bands(const CQR_Document& d) {
  std::string out;
  for (const bool header : {true, false}) {
    const VText* texts = header ? d.headerTexts : d.footerTexts;
    const CQR_FontInfo& s = header ? d.headerStyle : d.footerStyle;
    SInt32 align = 0;
    VPicture* picture = nullptr;
    d.GetHeaderFooterPicture(header, &align, &picture);
    out += (header ? "header " : "footer ") +
           std::to_string(header ? d.headerHeight : d.footerHeight) + " [" + Utf8(texts[0]) + "|" +
           Utf8(texts[1]) + "|" + Utf8(texts[2]) + "] " + Utf8(s.fontName) + " " +
           std::to_string(s.fontNumber) + " " + std::to_string(s.fontSize) + " " +
           std::to_string(s.style) + " picture " + (picture ? "yes" : "no") + " " +
           std::to_string(align) + "\n";
  }
  out += "frame " + std::to_string(d.withFrame) + " unit " + std::to_string(d.rulerUnit);
  return out;
}

class HeaderFooterDialogTest : public test::QRScreenTest {
 public:
  void SetUp() override {
    QRScreenTest::SetUp();
    if (HasFatalFailure()) return;
    SystemFonts().BuildFontLists();
    host_ = std::make_unique<ScriptedHost>();
    toolkit_ = std::make_unique<ScriptedFormToolkit>(*host_);
    toolkit_->AddForm(kQRHeadersFootersForm);
    // The arrays as the form keeps them, by name and element.
    host_->On(228, [this](HostParamBlock* b) { arrays_[HostBlockName(b)].clear(); });
    host_->On(229, [this](HostParamBlock* b) {
      arrays_[HostBlockName(b)][b->longs[1]] = hosttest::HostCall::Pascal(b->text, sizeof b->text);
    });
    // The picture a variable holds, handed back as the host hands it.
    host_->On(205, [this](HostParamBlock* b) {
      auto* v = static_cast<HostVariable*>(b->handleOrPtr);
      Record* r = toolkit_->LastRecord();
      const auto it = r->pictures.find(HostBlockName(b));
      if (it == r->pictures.end()) return;
      const Size size = GetHandleSize(it->second);
      v->type = kHostTypeHostPicture;
      v->handle = NewHandle(size);
      std::memcpy(*v->handle, *it->second, size_t(size));
      v->length = SInt32(size);
    });
    document_ = std::make_unique<CQR_Document>(&owner_, 1);
    document_->headerHeight = 30;
    document_->footerHeight = 20;
    Set(document_->headerTexts, {"Invoices", "", "#D"});
    Set(document_->footerTexts, {"", "Page #P", ""});
    document_->headerStyle.fontSize = 14;
    document_->headerStyle.style = 1;
    document_->footerStyle.fontSize = 10;
    document_->withFrame = 1;
    owner_.changes = 0;
  }
  void TearDown() override {
    EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    document_.reset();
    toolkit_.reset();
    host_.reset();
    platform::sim::ResetWindows();
    framework_ui::ResetForTests();
    QRScreenTest::TearDown();
  }

  static void Set(VText (&texts)[3], std::vector<const char*> values) {
    for (int i = 0; i < 3; ++i) texts[i].AssignString(VStr<255>(values[size_t(i)]));
  }
  // A step that first looks at the form (`look`), then sets variables and
  // ends with an object event on `object`.
  void Press(const std::string& object, std::map<std::string, SInt32> longs = {},
             std::map<std::string, std::string> texts = {},
             std::map<std::string, double> reals = {}, std::function<void(Record&)> look = {}) {
    Step step;
    step.object = object;
    step.during = [longs, texts, reals, look](Record& r) {
      if (look) look(r);
      for (const auto& [name, value] : longs) r.longs[name] = value;
      for (const auto& [name, value] : texts) SetLongText(r, name, value);
      for (const auto& [name, value] : reals) r.reals[name] = value;
    };
    toolkit_->AddStep(std::move(step));
  }
  // The last step: accepted through "bOK" or cancelled, after `look`.
  void Close(bool accept, std::function<void(Record&)> look = {}) {
    Step step;
    step.object = accept ? "bOK" : "bCancel";
    step.closing = true;
    step.cancelled = !accept;
    step.during = std::move(look);
    toolkit_->AddStep(std::move(step));
  }
  Record& Form() { return *toolkit_->LastRecord(); }
  // The band texts are long text variables: the host keeps their handles.
  static void SetLongText(Record& r, const std::string& name, const std::string& value) {
    Handle h = NewHandle(Size(value.size()));
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, value.data(), value.size());
    if (auto it = r.longTexts.find(name); it != r.longTexts.end()) DisposeHandle(it->second);
    r.longTexts[name] = h;
  }
  static std::map<std::string, std::string> LongTexts(const Record& r) {
    std::map<std::string, std::string> out;
    for (const auto& [name, h] : r.longTexts) out[name] = std::string(*h, size_t(GetHandleSize(h)));
    return out;
  }
  // The formats "vHeight" was given, in order.
  std::vector<std::string> HeightFormats() const {
    std::vector<std::string> out;
    for (const hosttest::HostCall* c : host_->CallsOf(330))
      if (c->Name() == "vHeight") out.push_back(hosttest::HostCall::Pascal(c->in.text, 256));
    return out;
  }

  CountingOwner owner_;
  std::unique_ptr<CQR_Document> document_;
  std::unique_ptr<ScriptedHost> host_;
  std::unique_ptr<ScriptedFormToolkit> toolkit_;
  std::map<std::string, std::map<SInt32, std::string>> arrays_;
};

// The dialog opens on the header, its pop-ups filled from the dialog's
// strings and the size table; choosing the footer and back keeps what was
// typed into each part, and acceptance stores both.
TEST_F(HeaderFooterDialogTest, SwitchingToTheFooterAndBackKeepsTheEditsOfBoth) {
  std::map<std::string, std::string> shownFooter, shownHeader;
  Press("tEditWhat", {{"tEditWhat", 2}}, {{"vLeft", "Header edited"}});
  Press("tEditWhat", {{"tEditWhat", 1}}, {{"vCenter", "Footer edited"}}, {},
        [&shownFooter](Record& r) { shownFooter = LongTexts(r); });
  Close(true, [&shownHeader](Record& r) { shownHeader = LongTexts(r); });
  CQR_DialHeadersFooters dialog(nullptr, document_.get());
  ASSERT_TRUE(dialog.Run());

  EXPECT_EQ(Form().form, kQRHeadersFootersForm);
  EXPECT_EQ(arrays_["tEditWhat"], (std::map<SInt32, std::string>{{1, "Header"}, {2, "Footer"}}));
  EXPECT_EQ(arrays_["tUnits"].size(), 3u);
  EXPECT_EQ(arrays_["tCodeCenter"][1], "Page number");
  EXPECT_EQ(arrays_["arSize403"][1], "9");
  EXPECT_EQ(arrays_["arSize403"][7], "36");
  EXPECT_FALSE(arrays_["arFont402"].empty());
  EXPECT_EQ(shownFooter["vCenter"], "Page #P");
  EXPECT_EQ(shownFooter["vLeft"], "");
  EXPECT_EQ(shownHeader["vLeft"], "Header edited");
  EXPECT_EQ(shownHeader["vRight"], "#D");
  EXPECT_EQ(Utf8(document_->headerTexts[0]), "Header edited");
  EXPECT_EQ(Utf8(document_->headerTexts[2]), "#D");
  EXPECT_EQ(Utf8(document_->footerTexts[1]), "Footer edited");
  EXPECT_EQ(document_->headerHeight, 30);
  EXPECT_EQ(document_->footerHeight, 20);
}

// A band's text longer than a string variable holds (300 characters)
// comes back whole from a dialog that did not change it, and a code is
// appended at its very end.
TEST_F(HeaderFooterDialogTest, ALongBandTextComesBackWhole) {
  document_->headerTexts[0].AssignString(VText(VStr<255>("")));
  for (int i = 0; i < 300; ++i) document_->headerTexts[0].AppendChar('x', kCharSetMacRoman);
  document_->headerTexts[2].AssignString(document_->headerTexts[0]);
  Press("tCodeRight", {{"tCodeRight", 1}});
  Close(true);
  CQR_DialHeadersFooters dialog(nullptr, document_.get());
  ASSERT_TRUE(dialog.Run());
  EXPECT_EQ(document_->headerTexts[0].GetLength(), 300);
  EXPECT_EQ(document_->headerTexts[2].GetLength(), 302);
  EXPECT_EQ(document_->headerTexts[2].GetUniChar(302), UniChar('P'));
}

// A height typed in a unit is stored in points, rounded; switching the unit
// shows the same height in the new unit with the unit's number format.
TEST_F(HeaderFooterDialogTest, HeightsAreShownAndReadInTheChosenUnit) {
  struct Case {
    const char* what;
    SInt16 rulerUnit;
    SInt32 unitItem;  // 0: the unit is left alone
    double typed;
    SInt16 stored;
    UInt8 unitStored;
  };
  const Case cases[] = {
      {"2.54 centimetres", 1, 0, 2.54, 72, 1},
      {"1.5 inches", 2, 0, 1.5, 108, 2},
      {"40 points", 0, 0, 40.0, 40, 0},
      {"0.3 cm round to 9 points", 1, 0, 0.3, 9, 1},
      {"typed in points, then inches", 0, 3, 36.0, 36, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_->ClearCalls();
    document_->rulerUnit = c.rulerUnit;
    double shownAfter = -1;
    if (c.unitItem != 0) {
      Press("vHeight", {}, {}, {{"vHeight", c.typed}});
      Press("tUnits", {{"tUnits", c.unitItem}});
      Close(true, [&shownAfter](Record& r) { shownAfter = r.reals["vHeight"]; });
    } else {
      Press("vHeight", {}, {}, {{"vHeight", c.typed}});
      Close(true);
    }
    CQR_DialHeadersFooters dialog(nullptr, document_.get());
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(document_->headerHeight, c.stored);
    EXPECT_EQ(document_->rulerUnit, c.unitStored);
    const std::vector<std::string> formats = HeightFormats();
    ASSERT_FALSE(formats.empty());
    EXPECT_EQ(formats.front(), c.rulerUnit == 0 ? "### ##0" : "###,###,##0.00");
    if (c.unitItem != 0) {
      EXPECT_DOUBLE_EQ(shownAfter, 0.5);
      EXPECT_EQ(formats.back(), "###,###,##0.00");
    }
  }
}

// Typed values are outside input: whatever is typed, the band's 16-bit
// height holds the result.
TEST(HeaderFooterUnits, TypedValuesStayWithinABandsHeight) {
  struct Case {
    double value;
    UInt8 units;
    SInt32 points;
  };
  const Case cases[] = {
      {2.54, kQRUnitCentimetres, 72},
      {1.0, kQRUnitInches, 72},
      {12.4, kQRUnitPoints, 12},
      {12.5, kQRUnitPoints, 13},
      {-3.0, kQRUnitPoints, 0},
      {std::numeric_limits<double>::quiet_NaN(), kQRUnitInches, 0},
      {1e12, kQRUnitCentimetres, 32767},
      {std::numeric_limits<double>::infinity(), kQRUnitPoints, 32767},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QRUnitToPoints(c.value, c.units), c.points) << c.value << " in unit " << int(c.units);
  EXPECT_DOUBLE_EQ(QRPointsToUnit(72, kQRUnitCentimetres), 2.54);
  EXPECT_DOUBLE_EQ(QRPointsToUnit(36, kQRUnitInches), 0.5);
}

// A size the table lacks shows as element 0, selected, and is kept when the
// pop-up is left alone; a size in the table is selected at its place, and a
// choice replaces it.
TEST_F(HeaderFooterDialogTest, ASizeNotInTheTableIsShownFirstAndKept) {
  struct Case {
    SInt16 size;
    SInt32 chosen;  // -1: left alone
    SInt32 shownSelected;
    const char* element0;
    SInt16 stored;
  };
  const Case cases[] = {
      {11, -1, 0, "11", 11},
      {14, -1, 4, "", 14},
      {11, 6, 0, "11", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    document_->headerStyle.fontSize = c.size;
    SInt32 selected = -5;
    std::string element0 = "none";
    Press("arSize403",
          c.chosen >= 0 ? std::map<std::string, SInt32>{{"arSize403", c.chosen}}
                        : std::map<std::string, SInt32>{},
          {}, {}, [&](Record& r) {
            selected = r.longs["arSize403"];
            element0 = arrays_["arSize403"][0];
          });
    Close(true);
    CQR_DialHeadersFooters dialog(nullptr, document_.get());
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(selected, c.shownSelected);
    EXPECT_EQ(element0, c.element0);
    EXPECT_EQ(document_->headerStyle.fontSize, c.stored);
  }
}

// The style boxes: the plain box clears every other one (style 0); a click
// on any other box clears the plain box, and the checked bits are stored.
TEST_F(HeaderFooterDialogTest, ThePlainBoxClearsTheOtherStyleBoxes) {
  struct Case {
    const char* what;
    const char* object;
    std::map<std::string, SInt32> set;
    UInt8 stored;
    std::map<std::string, SInt32> after;
  };
  const Case cases[] = {
      {"plain checked",
       "cbFace404",
       {{"cbFace404", 1}},
       0,
       {{"cbFace404", 1}, {"cbFace405", 0}, {"cbFace406", 0}}},
      {"italic added to bold",
       "cbFace406",
       {{"cbFace406", 1}},
       3,
       {{"cbFace404", 0}, {"cbFace405", 1}, {"cbFace406", 1}}},
      {"shadow alone",
       "cbFace409",
       {{"cbFace405", 0}, {"cbFace409", 1}},
       16,
       {{"cbFace404", 0}, {"cbFace405", 0}, {"cbFace409", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document_->headerStyle.style = 1;
    std::map<std::string, SInt32> shown;
    Press(c.object, c.set, {}, {}, [&shown](Record& r) { shown = r.longs; });
    std::map<std::string, SInt32> after;
    Close(true, [&after](Record& r) { after = r.longs; });
    CQR_DialHeadersFooters dialog(nullptr, document_.get());
    ASSERT_TRUE(dialog.Run());
    // Bold shows as its box, with the plain box clear.
    EXPECT_EQ(shown["cbFace404"], 0);
    EXPECT_EQ(shown["cbFace405"], 1);
    EXPECT_EQ(shown["cbFace406"], 0);
    for (const auto& [name, value] : c.after) EXPECT_EQ(after[name], value) << name;
    EXPECT_EQ(document_->headerStyle.style, c.stored);
  }
}

// The code menus append their item's code, the code buttons their fixed
// code, each at the end of its own text.
TEST_F(HeaderFooterDialogTest, CodeMenusAndButtonsAppendTheirCodes) {
  struct Case {
    const char* object;
    SInt32 item;  // the menu's choice; 0 for a button
    const char* left;
    const char* centre;
    const char* right;
  };
  const Case cases[] = {
      {"tCodeLeft", 1, "Invoices#P", "", "#D"},   {"tCodeLeft", 2, "Invoices#H", "", "#D"},
      {"tCodeRight", 3, "Invoices", "", "#D#D"},  {"tCodeCenter", 4, "Invoices", "", "#D"},
      {"tCodeLeft1", 0, "Invoices#H", "", "#D"},  {"tCodeCenter2", 0, "Invoices", "#D", "#D"},
      {"tCodeRight3", 0, "Invoices", "", "#D#P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " " + std::to_string(c.item));
    Set(document_->headerTexts, {"Invoices", "", "#D"});
    Press(c.object, c.item != 0 ? std::map<std::string, SInt32>{{c.object, c.item}}
                                : std::map<std::string, SInt32>{});
    Close(true);
    CQR_DialHeadersFooters dialog(nullptr, document_.get());
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(Utf8(document_->headerTexts[0]), c.left);
    EXPECT_EQ(Utf8(document_->headerTexts[1]), c.centre);
    EXPECT_EQ(Utf8(document_->headerTexts[2]), c.right);
  }
}

// Acceptance writes texts, heights, styles (the font name too), the unit
// and the pictures; only a changed frame flag is a change notice, with the
// owner frame invalidated. Through Edit the process's OK tells the outcome.
TEST_F(HeaderFooterDialogTest, AcceptingStoresEverythingAndNoticesOnlyAFrameChange) {
  struct Case {
    const char* what;
    SInt32 frameBox;
    int notices;
    int invalidations;
    UInt8 modified;
  };
  const Case cases[] = {
      {"frame unchanged", 1, 0, 0, 0},
      {"frame cleared", 0, 1, 1, 1},
  };
  const std::string font = SystemFonts().GetFontNames().back();
  const SInt32 fontItem = SInt32(SystemFonts().GetFontNames().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document_->withFrame = 1;
    document_->headerPicture.reset();
    owner_.changes = 0;
    const SInt32 changesBefore = document_->contentChangeCount;
    OwnerFrame frame;
    // The header's picture comes in through its picture variable; the
    // footer's height from its own.
    std::unique_ptr<VPicture> picture = SmallPicture();
    Press("bWithFrame", {{"bWithFrame", c.frameBox}, {"arFont402", fontItem}},
          {{"vCenter", "Report"}}, {{"vHeight", 44}});
    Press("vImgPreview", {}, {}, {}, [&picture](Record&) {
      auto* dialog = dynamic_cast<CQR_DialHeadersFooters*>(OpenDialogList()->GetLast());
      ASSERT_NE(dialog, nullptr);
      dialog->SetPictureFromShape("vImgPreview", picture.get());
    });
    Press("bImgRight", {{"vImgRight", 1}, {"vImgCenter", 0}});
    Press("tEditWhat", {{"tEditWhat", 2}});
    Press("vHeight", {}, {}, {{"vHeight", 18}});
    Close(true);
    ProcessOKValue() = -1;
    ASSERT_TRUE(CQR_DialHeadersFooters::Edit(&frame, document_.get()));
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(Bands(*document_),
              "header 44 [Invoices|Report|#D] " + font + " " +
                  std::to_string(SystemFonts().GetFontNumber(font)) + " 14 1 picture yes 2\n" +
                  "footer 18 [|Page #P|] " + Utf8(document_->footerStyle.fontName) + " " +
                  std::to_string(document_->footerStyle.fontNumber) + " 10 0 picture no 1\n" +
                  "frame " + std::to_string(c.frameBox) + " unit 0");
    EXPECT_EQ(owner_.changes, c.notices);
    EXPECT_EQ(document_->contentChangeCount - changesBefore, c.notices);
    EXPECT_EQ(frame.invalidations, c.invalidations);
  }
}

// A cancel after any kind of edit (texts, codes, heights, unit, style,
// size, font, picture and its position, frame, the other part) leaves the
// document as it was, and OK at 0.
TEST_F(HeaderFooterDialogTest, ACancelAfterAnyEditChangesNothing) {
  document_->headerPicture = SmallPicture();
  document_->headerPictureAlign = 0;
  const std::string before = Bands(*document_);
  const SInt32 changesBefore = document_->contentChangeCount;
  const VImageData* pictureBefore = document_->headerPicture->GetImageData();
  Press("vLeft", {}, {{"vLeft", "typed"}, {"vRight", "also"}});
  Press("tCodeCenter", {{"tCodeCenter", 1}});
  Press("vHeight", {}, {}, {{"vHeight", 99}});
  Press("tUnits", {{"tUnits", 2}});
  Press("cbFace404", {{"cbFace404", 1}});
  Press("arSize403", {{"arSize403", 7}, {"arFont402", 1}});
  Press("bImgRight", {{"vImgRight", 1}, {"vImgLeft", 0}});
  Press("vImgPreview", {}, {}, {}, [](Record&) {
    auto* dialog = dynamic_cast<CQR_DialHeadersFooters*>(OpenDialogList()->GetLast());
    ASSERT_NE(dialog, nullptr);
    dialog->ClearPicture("vImgPreview");
  });
  Press("bWithFrame", {{"bWithFrame", 0}});
  Press("tEditWhat", {{"tEditWhat", 2}});
  Press("vCenter", {}, {{"vCenter", "footer typed"}});
  Close(false);
  ProcessOKValue() = -1;
  EXPECT_FALSE(CQR_DialHeadersFooters::Edit(nullptr, document_.get()));
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Bands(*document_), before);
  EXPECT_EQ(document_->headerPicture->GetImageData(), pictureBefore);
  EXPECT_EQ(document_->contentChangeCount, changesBefore);
  EXPECT_EQ(owner_.changes, 0);
}

// "bAutoHeight" takes the shown part's picture height (in the unit shown);
// without a picture it leaves the height alone.
TEST_F(HeaderFooterDialogTest, AutoHeightTakesThePicturesHeight) {
  for (const bool withPicture : {true, false}) {
    SCOPED_TRACE(withPicture ? "a picture" : "none");
    document_->headerHeight = 30;
    if (withPicture)
      document_->headerPicture = SmallPicture(48);
    else
      document_->headerPicture.reset();
    Press("bAutoHeight");
    Close(true);
    CQR_DialHeadersFooters dialog(nullptr, document_.get());
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(document_->headerHeight, withPicture ? 48 : 30);
  }
}

// The picture button asks for a picture file (the button is hidden, so
// only the dialog's own code reaches it); a cancelled file dialog leaves
// the band's picture as it was.
TEST_F(HeaderFooterDialogTest, ACancelledPictureFileDialogKeepsThePicture) {
  document_->headerPicture = SmallPicture(10);
  // The host is told around the file dialog.
  host_->On(147);
  host_->On(148);
  bool hidden = false;
  Press("bImgDiscover", {}, {}, {}, [this, &hidden](Record&) {
    for (const hosttest::HostCall* c : host_->CallsOf(232))
      if (c->Name() == "bImgDiscover" && c->in.longs[1] == 0) hidden = true;
  });
  Close(true);
  platform::test::ScriptedResponder responder;
  responder.Expect(platform::QuestionKind::kFileDialog, "FGET 9000", platform::CancelAnswer());
  CQR_DialHeadersFooters dialog(nullptr, document_.get());
  ASSERT_TRUE(dialog.Run());
  EXPECT_TRUE(hidden);
  ASSERT_NE(document_->headerPicture, nullptr);
  EXPECT_EQ(document_->headerPicture->GetHeight(), 10);
}

// The page miniature: the paper framed, grey lines at the bands' edges,
// the header's picture on the right and its three texts, the footer's page
// code as page 1; a dialog's edits show before they are accepted.
TEST_F(HeaderFooterDialogTest, ThePreviewMatchesTheGolden) {
  document_->headerPicture = SmallPicture(10);
  document_->headerPictureAlign = 2;
  document_->headerHeight = 22;
  document_->footerHeight = 16;
  document_->headerStyle.style = 0;
  document_->headerStyle.fontSize = 12;
  document_->footerStyle.fontSize = 12;
  Set(document_->headerTexts, {"ab", "cd", ""});
  Set(document_->footerTexts, {"", "#P", "dc"});
  CQR_DialHeadersFooters dialog(nullptr, document_.get());
  Close(false, [this, &dialog](Record&) {
    VPainter& painter = MakeWorld(160, 120);
    test::QRScreenTest::SetTestFont(painter, 12);
    dialog.DrawPreviewInto(painter, VRect(0, 0, 160, 120), VRect(8, 8, 144, 104));
  });
  EXPECT_FALSE(dialog.Run());
  platform::draw::test::ExpectPortMatchesGolden(world_, "header-footer-preview",
                                                test::kQRGoldenFolder);
}

// Only a printer output gets the miniature in "vPreview": a file output, or
// none, leaves it empty.
TEST_F(HeaderFooterDialogTest, OnlyAPrinterOutputFillsThePreview) {
  shell::taskuser process;
  process.slot = 2;
  process.processNumber = 2;
  platform::gProcessGlobals.processContext = &process;
  reports::ResetPrintJob();
  ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
  const std::string folder = platform::test::MakeTempFolder("q7qrhf.");
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(reports::test::PrintJobIntoPdf(folder + "/unused.pdf"));
  struct Case {
    const char* what;
    SInt32 kind;  // 0: no output
    bool preview;
  };
  const Case cases[] = {
      {"printer", kQROutputPrinter, true},
      {"file", kQROutputFile, false},
      {"none", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document_->SetOutput(c.kind != 0 ? MakeQuickReportOutput(document_.get(), c.kind) : nullptr);
    bool shown = false;
    Close(false, [&shown](Record& r) { shown = r.pictures.count("vPreview") != 0; });
    CQR_DialHeadersFooters dialog(nullptr, document_.get());
    EXPECT_FALSE(dialog.Run());
    EXPECT_EQ(shown, c.preview);
  }
  document_->SetOutput(nullptr);
  EXPECT_EQ(reports::PrintJob().printingProcess, 0) << "the geometry's session let go";
  reports::ReplaceJobPrintRecord(nullptr);
  reports::ResetPrintJob();
  ResetPrintingSessionForTests();
  platform::draw::ResetPrintingForTests();
  platform::gProcessGlobals.processContext = nullptr;
  platform::test::RemoveTempFolder(folder);
}

}  // namespace quickreport::header_footer_dialog_test
