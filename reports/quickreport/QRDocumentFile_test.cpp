/*
 * Checks that a quick report document survives being written and read back, by running documents
 * through in-memory handle streams and scratch files. The fixture builds a one-table structure and
 * a document, turns documents into byte vectors and back, and tests a loaded document for
 * consistency. The tests compare bytes as well as fields, build small IFF files chunk by chunk to
 * reach single reading errors, convert records of the older versions, and damage sound files with
 * a seeded generator. The last group saves, reverts and loads through real files and scripted
 * dialogs. The output hooks, the file hooks and the table structures are shared by the process, so
 * the fixture sets them up and puts them back around each test.
 */
#include "reports/quickreport/QRDocumentFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/layout/CIFF_File.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/system/VSystem.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/TokenizedCode.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Printing.h"
#include "reports/quickreport/QRChunksForTests.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QROldDocument.h"
#include "reports/quickreport/QROldDocumentsForTests.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/QRWordOutputForTests.h"
#include "shell/ApplicationTestFiles.h"

namespace quickreport {
namespace {

using platform::Answer;
using platform::QuestionKind;
using test::DocText;
using test::MakeWordOutput;
using test::Text;
using test::WordOutput;

using Bytes = std::vector<UInt8>;

// Widths of 5 points a character, lines of the font size + 3 points.
class FileMeasure : public QRTextMeasure {
 public:
  // Fixed arithmetic in place of real font metrics keeps layout results the same on every machine:
  // a seven-character word is 35 points wide whatever its font.
  SInt32 TextWidth(const CQR_FontInfo& /*style*/, const VString& text) const override {
    return 5 * text.GetLength();
  }
  // Size 14 gives 17 points and size 12 gives 15. The title height expected after loading a
  // document is worked out from this rule, so the two have to change together.
  SInt16 LineHeight(const CQR_FontInfo& style) const override { return SInt16(style.fontSize + 3); }
  SInt16 AggregateIconWidth() const override { return 16; }
  SInt16 AggregateIconHeight() const override { return 20; }
};

// A picture of 40 bytes whose first 20 are the size word and frame.
Bytes PictureBytes() {
  // The values run 1, 8, 15 and so on, taken modulo 256. As 7 is odd, no value comes twice within
  // 40 bytes, so a picture that was shifted, cut or partly overwritten cannot compare equal.
  Bytes b(40);
  for (size_t i = 0; i < b.size(); ++i) b[i] = UInt8(i * 7 + 1);
  return b;
}

// [Products]: Name (alpha), Price (real), Made (date), Qty (long).
class QRDocumentFileTest : public language::test::ProcessLanguageFixture {
 protected:
  // The fake host is reset before InitFramework is given its callback, so no handler of an earlier
  // test answers. The table must be number 1, because the documents and the hand-written chunks
  // below name it by that number. It has four fields, which puts the fields 9 and 99 used further
  // down outside the structure.
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    table->AddField("Price", kFieldReal);
    table->AddField("Made", kFieldDate);
    table->AddField("Qty", 9);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Products"), 1);
    // The hooks are one set for the whole process. The copy taken here is what TearDown puts back,
    // also after a test that cleared makeOutput.
    savedHooks_ = CurrentQROutputHooks();
    CurrentQROutputHooks().makeOutput = MakeWordOutput;
    doc_ = NewDocument();
  }
  // The document goes first, while the hooks and the table structures it was built with still
  // stand. Resetting the file hooks here covers a test that stopped at a failed assertion with a
  // full disk still simulated.
  void TearDown() override {
    doc_.reset();
    CurrentQROutputHooks() = savedHooks_;
    platform::sim::ResetFileHooks();
    OpenTableStructures().Clear();
    ProcessLanguageFixture::TearDown();
  }

  // Makes an empty document for table 1. The document is given only the address of measure_, so it
  // has to be destroyed before the fixture is.
  std::unique_ptr<CQR_Document> NewDocument() {
    auto d = std::make_unique<CQR_Document>(nullptr, 1);
    d->SetMeasure(&measure_);
    return d;
  }

  // Four columns: a field, a formula, a field sorted on and a variable,
  // with something other than its default in every stored field.
  void BuildRich(CQR_Document& d, bool withFormula = true) {
    d.InsertColumn(0, DocText("[Products]Name"));
    // Both variants have four columns in the same places, so the settings below apply to either
    // one. The variant without a formula is for files in the other byte order and for tests that
    // tell a loaded document from an untouched one.
    d.InsertColumn(1, withFormula ? DocText("[Products]Price * 2") : DocText("[Products]Qty"));
    d.InsertColumn(2, DocText("[Products]Price"));
    d.InsertColumn(3, DocText("[Products]Made"));
    ASSERT_EQ(d.Count(), 4);
    // The data reference is replaced directly, so the field given at the insertion only serves to
    // get the column made.
    d.Column(3)->dataRef = std::make_unique<CQR_Data_Var_Ref>(DocText("vTotal"));
    // Entries are column numbers counted from 1, with a sign: the first column, then the third
    // with its sign reversed. Two entries and the grand total make three break lines, numbered 0
    // to 2 in each column, and the calls below rely on these lines being there.
    d.SetSortOrder({1, -3});
    d.SetColumnTitle(0, DocText("Product\rname"));
    d.SetColumnWidth(2, 90);
    d.SetColumnFormat(2, DocText("###,##0.00"));
    d.SetRepeatValues(0, false);
    d.SetColumnHidden(3, true);
    d.SetBreakText(0, 0, DocText("Group total"));
    d.SetBreakFunctions(2, 0, kQRAggregateSum | kQRAggregateCount);
    d.SetBreakFunctions(2, 2, kQRAggregateDeviation);
    d.SetBreakSpacing(1, -50);
    d.SetLineHidden(2, true);
    d.SetLineHidden(kQRLineTitle, true);
    CQR_FontInfo style;
    // The three colours differ from one another, so a reader that swapped two of them would be
    // noticed.
    style.textColor = 0x000000FF;
    style.backColor = 0x00CCDDEE;
    style.altBackColor = 0x00F0F0F0;
    style.fontSize = 14;
    style.justification = kQRJustifyCentre;
    style.style = 1;
    d.SetFontInfo(0, kQRStyleTitle, style);
    d.SetFontInfo(2, kQRStyleBreakFirst + 1, style);
    QRBorderSet set;
    set.borders[kQRBorderLeft] = {kQRBorderTwo, 1, 2, 3};
    set.borders[kQRBorderBottom] = {kQRBorderOne, 0x10, 0x20, 0x30};
    set.borders[kQRBorderInnerVertical] = {kQRBorderNone, 0, 0, 0};
    d.SetBorders(1, kQRLineDetail, set);
    d.SetBorders(2, 1, set);
    d.SetBorders(0, kQRLineTitle, set);
    d.marginLeft = 36;
    d.marginTop = 18;
    d.marginRight = -2;
    d.marginBottom = 20;
    d.headerHeight = 40;
    d.footerHeight = 30;
    d.SetHeaderFooterText(true, 0, DocText("Page #p"));
    d.SetHeaderFooterText(false, 2, DocText("#d"));
    const Bytes picture = PictureBytes();
    // Only the header gets a picture. The footer stays without one, so that the absence of a
    // picture is also shown to survive the file.
    d.headerPicture = std::make_unique<VPicture>(picture.data(), SInt32(picture.size()), 1);
    d.headerPictureAlign = 2;
    d.withFrame = 0;
    auto out = std::make_unique<WordOutput>(&d);
    // Four different bytes: read in the wrong order the value would be 0x78563412, so this also
    // checks the output's settings in a file of the other byte order.
    out->setting = 0x12345678;
    d.SetOutput(std::move(out));
    // This has to come last. The insertions, the sort order and SetFontInfo above all bring styles
    // into the document, and a style added after this call would keep a number that its name need
    // not give back.
    CanonicalFonts(d);
  }

  // A style's number is read back from its name, and font 1 (the
  // application font) is another family's name: every style takes the
  // number its name gives, so that a file read back writes the same bytes.
  static void CanonicalFonts(CQR_Document& d) {
    auto canonical = [](CQR_FontInfo& style) {
      style.fontNumber = VSystem::GetFontNumber(style.fontName);
    };
    canonical(d.headerStyle);
    canonical(d.footerStyle);
    for (SInt32 c = 0; c < d.Count(); ++c) {
      CQR_Column* column = d.Column(c);
      canonical(column->titleStyle);
      canonical(column->dataStyle);
      for (SInt32 i = 0; i < column->breakLines.Count(); ++i)
        canonical(column->breakLines.At(i)->cellStyle);
    }
  }

  // Where two files part, for a failure's message.
  static std::string FirstDifference(const Bytes& a, const Bytes& b) {
    // When one file is the beginning of the other, the loop stops at the shorter length: 100 and
    // 90 bytes with the same start give position 90, and the sizes in the message explain it.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::string around;
    // Shows up to eight bytes of the first file on either side of the position, with unprintable
    // ones as dots, so that a nearby chunk name can be read. The test for 8 keeps the unsigned
    // subtraction from wrapping near the start of the file.
    for (size_t j = i >= 8 ? i - 8 : 0; j < i + 8 && j < a.size(); ++j)
      around += (a[j] >= 32 && a[j] < 127) ? char(a[j]) : '.';
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i) + " near \"" + around + "\"";
  }

  // Copies the bytes out and leaves the handle with the caller. A null handle gives an empty
  // vector, so a picture or code that is absent compares unequal to any real content instead of
  // being dereferenced.
  static Bytes HandleBytes(Handle h) {
    if (h == nullptr) return {};
    const auto* p = reinterpret_cast<const UInt8*>(*h);
    return Bytes(p, p + GetHandleSize(h));
  }

  // Save opens and closes the stream itself. The handle starts as null and is filled through its
  // address, and the inner braces end the stream before the handle is read and disposed of. A
  // failure is reported with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  static Bytes SaveBytes(CQR_Document& d) {
    Handle h = nullptr;
    Bytes bytes;
    {
      VHandleStream stream(&h);
      EXPECT_EQ(d.Save(stream), 0);
    }
    bytes = HandleBytes(h);
    DisposeHandle(h);
    return bytes;
  }

  // WriteQuickReportDocument works on a stream that is already open, so the opening and closing
  // that Save does for itself are done by hand here, in the same order.
  static Bytes SwappedBytes(CQR_Document& d) {
    Handle h = nullptr;
    Bytes bytes;
    {
      VHandleStream stream(&h);
      EXPECT_EQ(stream.DoOpenWriting(), 0);
      EXPECT_EQ(WriteQuickReportDocument(d, stream, true), 0);
      EXPECT_EQ(stream.DoCloseWriting(true), 0);
    }
    bytes = HandleBytes(h);
    DisposeHandle(h);
    return bytes;
  }

  // Returns Load's own code. The bytes are copied into a new handle, so the caller's vector stays
  // as it was and can be loaded again. An empty vector is passed on as a handle of size 0, since
  // an empty file is one of the cases tested.
  static SInt32 LoadBytes(CQR_Document& d, const Bytes& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    // The code is not 0, so running out of memory cannot pass for a successful load.
    if (h == nullptr) return memFullErr;
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), reinterpret_cast<UInt8*>(*h));
    SInt32 result = 0;
    {
      VHandleStream stream(&h);
      result = d.Load(stream);
    }
    DisposeHandle(h);
    return result;
  }

  // Every column has one break line per sort entry plus the grand total
  // (three in a cross table), and every sort entry names a column.
  static ::testing::AssertionResult Consistent(const CQR_Document& d) {
    // A list sorted on {1, -3} must have 3 levels, and one without sorting has 1, the grand total.
    // A cross table has 3 whatever its sort list holds. Repeated entries and the limit of twenty
    // are left to the sort test, which compares whole lists.
    const SInt32 levels = d.reportKind == kQRCrossTable ? 3 : SInt32(d.sortList.size()) + 1;
    if (d.breakLevelCount != levels)
      return ::testing::AssertionFailure() << "levels " << d.breakLevelCount;
    for (SInt32 c = 0; c < d.Count(); ++c)
      if (d.Column(c)->GetBreakLineCount() != levels)
        return ::testing::AssertionFailure() << "column " << c;
    for (SInt16 e : d.sortList) {
      // The entry is widened before its sign is dropped: a damaged file can hold -32768, whose
      // opposite, 32768, does not fit in 16 bits. It then fails the range test as it must.
      const SInt32 m = e < 0 ? -e : e;
      if (m < 1 || m > d.Count()) return ::testing::AssertionFailure() << "entry " << e;
    }
    return ::testing::AssertionSuccess();
  }

  // Declared before doc_ and so destroyed after it, since members go in reverse order; the
  // document holds a pointer to this one.
  FileMeasure measure_;
  QROutputHooks savedHooks_;
  std::unique_ptr<CQR_Document> doc_;
};

// ---- The current form.

TEST_F(QRDocumentFileTest, ASavedDocumentLoadsBackWithEverythingItStores) {
  BuildRich(*doc_);
  const Bytes saved = SaveBytes(*doc_);
  auto loaded = NewDocument();
  ASSERT_EQ(LoadBytes(*loaded, saved), 0);
  // Everything written is read: the loaded document writes the same bytes.
  const Bytes again = SaveBytes(*loaded);
  EXPECT_TRUE(again == saved) << FirstDifference(again, saved);

  // Equal bytes show that whatever was written was also read, but a field that is neither written
  // nor read would not be missed. The checks that follow look at the fields themselves for that
  // reason.
  const CQR_Document& d = *loaded;
  ASSERT_EQ(d.Count(), 4);
  EXPECT_EQ(d.sortList, (std::vector<SInt16>{1, -3}));
  EXPECT_EQ(d.breakLevelCount, 3);
  EXPECT_EQ(Text(d.Column(0)->title), "Product\rname");
  EXPECT_EQ(d.Column(2)->width, 90);
  // Setting a width by hand switched the automatic width off, and the file has to keep both:
  // otherwise the column could be measured again and lose its 90 points.
  EXPECT_EQ(d.Column(2)->autoWidth, 0);
  EXPECT_EQ(Text(d.Column(2)->format), "###,##0.00");
  EXPECT_EQ(d.Column(0)->repeatValues, 0);
  EXPECT_EQ(d.Column(3)->hidden, 1);
  // Hiding a line applies to the whole row of the report, so the flag is found in a column that
  // was not named when it was set.
  EXPECT_EQ(d.Column(0)->titleHidden, 1);
  EXPECT_EQ(Text(d.Column(0)->breakLines.At(0)->breakText), "Group total");
  EXPECT_EQ(d.Column(2)->breakLines.At(0)->aggregates, kQRAggregateSum | kQRAggregateCount);
  EXPECT_EQ(d.Column(2)->breakLines.At(2)->aggregates, kQRAggregateDeviation);
  EXPECT_EQ(d.Column(1)->breakLines.At(0)->spacing, -50);
  EXPECT_EQ(d.Column(1)->breakLines.At(1)->hidden, 1);
  const CQR_FontInfo& title = d.Column(0)->titleStyle;
  EXPECT_EQ(title.textColor, 0x000000FF);
  EXPECT_EQ(title.backColor, 0x00CCDDEE);
  EXPECT_EQ(title.altBackColor, 0x00F0F0F0);
  EXPECT_EQ(title.fontSize, 14);
  EXPECT_EQ(title.justification, kQRJustifyCentre);
  EXPECT_EQ(d.Column(2)->breakLines.At(1)->cellStyle.fontSize, 14);
  // The default colour's bytes 1, 2, 3 are stored as -1 and come back.
  const QRBorder left = d.Column(1)->detailBorders.borders[kQRBorderLeft];
  EXPECT_EQ(left.kind, kQRBorderTwo);
  EXPECT_EQ(GetBorderColor(left), kQRDefaultColor);
  EXPECT_EQ(left.red, 1);
  EXPECT_EQ(left.blue, 3);
  // Red is the lowest byte of the colour: 0x10, 0x20 and 0x30 for red, green and blue give
  // 0x00302010.
  EXPECT_EQ(GetBorderColor(d.Column(2)->breakLines.At(0)->borders.borders[kQRBorderBottom]),
            0x00302010);
  EXPECT_EQ(d.Column(0)->titleBorders.borders[kQRBorderInnerVertical].kind, kQRBorderNone);
  EXPECT_EQ(d.marginLeft, 36);
  EXPECT_EQ(d.marginRight, -2);
  EXPECT_EQ(d.marginBottom, 20);
  EXPECT_EQ(d.headerHeight, 40);
  EXPECT_EQ(d.footerHeight, 30);
  EXPECT_EQ(Text(d.headerTexts[0]), "Page #p");
  EXPECT_EQ(Text(d.footerTexts[2]), "#d");
  EXPECT_EQ(d.withFrame, 0);
  ASSERT_NE(d.headerPicture, nullptr);
  EXPECT_EQ(HandleBytes(d.headerPicture->GetImageData()->GetHandle()), PictureBytes());
  EXPECT_EQ(d.headerPictureAlign, 2);
  EXPECT_EQ(d.footerPicture, nullptr);
  ASSERT_NE(d.output, nullptr);
  EXPECT_EQ(d.output->GetKind(), kQROutputFile);
  EXPECT_EQ(static_cast<WordOutput*>(d.output.get())->setting, 0x12345678);
  EXPECT_NE(dynamic_cast<CQR_Data_Field_Ref*>(d.Column(0)->dataRef.get()), nullptr);
  auto* formula = dynamic_cast<CQR_Data_Formula_Ref*>(d.Column(1)->dataRef.get());
  ASSERT_NE(formula, nullptr);
  // The name is the letter C and the formula's number. This is the document's first formula, so it
  // has number 1, although it stands in the second column.
  EXPECT_EQ(Text(formula->formulaName), "C1");
  auto* variable = dynamic_cast<CQR_Data_Var_Ref*>(d.Column(3)->dataRef.get());
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(Text(variable->variableName), "vTotal");
  // Run-time fields start empty; every title has the highest title's height.
  for (SInt32 c = 0; c < d.Count(); ++c) {
    EXPECT_EQ(d.Column(c)->currentValue, nullptr);
    EXPECT_EQ(d.Column(c)->breakLines.At(0)->accumulator.count, 0);
    // The title of column 0 has two lines of 17 points, and 3 more points make 37. The other
    // columns must have the same height although their titles were not given a second line.
    EXPECT_EQ(d.Column(c)->titleHeight, 2 * (14 + 3) + 3) << c;
  }
  EXPECT_EQ(d.modified, 0);
  EXPECT_EQ(d.loading, 0);
}

// The prefix, then FORM 'REPT' at offset 4, chunk by chunk as the format
// gives it (sizes patched, odd chunks padded).
TEST_F(QRDocumentFileTest, AnEmptyDocumentIsWrittenByteForByte) {
  // The font's number and name are fixed here because the defaults depend on the fonts of the
  // machine, and both are stored in the file.
  for (CQR_FontInfo* style : {&doc_->headerStyle, &doc_->footerStyle}) {
    style->fontNumber = 3;
    style->fontName.AssignString(DocText("F"));
  }
  doc_->marginLeft = 1;
  doc_->marginTop = 2;
  doc_->marginRight = 3;
  doc_->marginBottom = -4;
  doc_->SetHeaderFooterText(true, 0, DocText("L"));
  Bytes expected;
  auto be32 = [](Bytes& b, UInt32 v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(UInt8(v >> s));
  };
  auto be16 = [](Bytes& b, UInt16 v) {
    b.push_back(UInt8(v >> 8));
    b.push_back(UInt8(v));
  };
  auto id = [&](Bytes& b, const char* s) { b.insert(b.end(), s, s + 4); };
  // The size field gives the length without the pad byte, while the enclosing group's size
  // includes it. The 13 bytes of Info are written with size 13 but take 8 + 13 + 1 = 22 bytes.
  auto chunk = [&](Bytes& b, const char* name, const Bytes& data) {
    id(b, name);
    be32(b, UInt32(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);
  };
  auto string = [&](Bytes& b, const std::string& s) {  // UTF-16 string field
    be32(b, UInt32(2 * s.size()));
    be32(b, 2);
    // Going through UInt8 keeps a character above 127 from being widened with its sign. "F"
    // becomes the two bytes 00 46, which is why the length in front counts two bytes a character.
    for (char c : s) be16(b, UInt8(c));
  };
  auto band = [&](const char* type, const std::string& left) {
    Bytes content;
    id(content, type);
    chunk(content, "Heit", {0x00, 25});
    Bytes strs;
    string(strs, left);
    string(strs, "");
    string(strs, "");
    chunk(content, "Strs", strs);
    Bytes font;
    be32(font, 0);      // text colour
    be16(font, 3);      // font number
    be16(font, 12);     // size
    be16(font, 0);      // justification
    be16(font, 0);      // face
    string(font, "F");  // font name
    be32(font, 0x00FFFFFF);
    be32(font, 0xFFFFFFFF);
    chunk(content, "Font", font);
    return content;
  };
  Bytes report;
  id(report, "REPT");
  chunk(report, "Vers", {0x00, 0x01, 0x00, 0x00});
  Bytes margins;
  // The last value is -4 as a 32-bit two's complement number, which shows that negative margins
  // are stored with their sign.
  for (UInt32 m : {1u, 2u, 3u, 0xFFFFFFFCu}) be32(margins, m);
  chunk(report, "Mrgn", margins);
  chunk(report, "FORM", band("Head", "L"));
  chunk(report, "FORM", band("Futr", ""));
  Bytes info;
  be32(info, 0);  // a list
  be32(info, 1);  // [Products]
  be32(info, 1);  // the grand total only
  info.push_back(1);
  chunk(report, "Info", info);
  expected = {0x80, 0x1A, 0x00, 0x02};
  // The group's contents are 248 bytes: 4 for the type, 12 for Vers, 24 for Mrgn, 94 and 92 for
  // the two bands and 22 for Info. With the group's header and the prefix the file has 260 bytes.
  chunk(expected, "FORM", report);
  EXPECT_EQ(SaveBytes(*doc_), expected);
}

TEST_F(QRDocumentFileTest, AFileOfTheOtherByteOrderReadsTheSame) {
  // Formulas of the other order are refused by their chunk's reader, so
  // this document has none.
  BuildRich(*doc_, false);
  const Bytes swapped = SwappedBytes(*doc_);
  // The first four bytes are the prefix and are passed over. Behind them FORM appears reversed,
  // because its id is written as a number with the least significant byte first.
  EXPECT_EQ(Bytes(swapped.begin() + 4, swapped.begin() + 8), (Bytes{'M', 'R', 'O', 'F'}));
  auto loaded = NewDocument();
  ASSERT_EQ(LoadBytes(*loaded, swapped), 0);
  // Both documents are written in the usual order here. The bytes can only agree if each number of
  // the swapped file was turned round once while reading.
  const Bytes mine = SaveBytes(*loaded), theirs = SaveBytes(*doc_);
  EXPECT_TRUE(mine == theirs) << FirstDifference(mine, theirs);
}

TEST_F(QRDocumentFileTest, FormulasWithoutNumbersAreNumberedFromTheLastColumn) {
  for (int i = 0; i < 3; ++i)
    doc_->InsertColumn(i, DocText("[Products]Price * " + std::to_string(i + 2)));
  // Here -1 stands for no number. The expected values fit a walk from the last column with a
  // running highest number: column 2 gets 1, column 1 raises it to the stored 5, and column 0 gets
  // 6, where the counter stays.
  const SInt16 stored[] = {-1, 5, -1};
  for (int i = 0; i < 3; ++i) doc_->Column(i)->dataRef->SetFormulaNumber(stored[i]);
  auto loaded = NewDocument();
  ASSERT_EQ(LoadBytes(*loaded, SaveBytes(*doc_)), 0);
  const SInt16 expected[] = {6, 5, 1};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(loaded->Column(i)->dataRef->GetFormulaNumber(), expected[i]) << i;
  EXPECT_EQ(loaded->formulaCounter, 6);
}

TEST_F(QRDocumentFileTest, ACrossTableComesBackWithItsThreeLevels) {
  // Choosing the cross table gives the document its three columns, so the sources are set on
  // existing columns instead of being inserted. Nothing is sorted on, yet each column must have
  // three break lines.
  doc_->SetReportKind(kQRCrossTable);
  doc_->SetColumnSource(0, DocText("[Products]Name"));
  doc_->SetColumnSource(1, DocText("[Products]Made"));
  doc_->SetColumnSource(2, DocText("[Products]Price"));
  CanonicalFonts(*doc_);
  auto loaded = NewDocument();
  ASSERT_EQ(LoadBytes(*loaded, SaveBytes(*doc_)), 0);
  EXPECT_EQ(loaded->reportKind, kQRCrossTable);
  EXPECT_EQ(loaded->Count(), 3);
  EXPECT_TRUE(Consistent(*loaded));
  EXPECT_EQ(SaveBytes(*loaded), SaveBytes(*doc_));
}

// The Info, Brek and Outp failures, each in a file written chunk by chunk.
TEST_F(QRDocumentFileTest, StoredDataThatCannotStandEndsTheReadingWithItsCode) {
  struct Case {
    const char* what;
    std::function<SInt32(forms::CIFF_File&)> body;
    SInt32 result;
  };
  // Returns a writer for an Info chunk with the layout of a real one, three longs and a byte, in
  // which only the table number varies. Each step runs only while the result is 0, so the first
  // failure is the one returned.
  auto info = [](SInt32 table) {
    return [table](forms::CIFF_File& f) {
      SInt32 r = f.PushChunk(test::Id("Info"), forms::kIFFPendingSize);
      for (SInt32 v : {0, table, 1})
        if (r == 0) r = f.WriteLong(v);
      if (r == 0) r = f.WriteByte(1);
      return r == 0 ? f.PopChunk() : r;
    };
  };
  // Wraps another writer in a group, and can be given its own result to nest groups. The inner
  // writer is captured by value because the returned function is called after this one has ended;
  // a null one leaves the group empty.
  auto group = [](const char* type, std::function<SInt32(forms::CIFF_File&)> inner) {
    return [type, inner](forms::CIFF_File& f) {
      forms::IFFGroupContext g;
      SInt32 r = f.PushGroup(forms::kIFFFormId, forms::kIFFPendingSize,
                             SInt32(UInt32(UInt8(type[0])) << 24 | UInt32(UInt8(type[1])) << 16 |
                                    UInt32(UInt8(type[2])) << 8 | UInt8(type[3])),
                             &g);
      if (r == 0 && inner) r = inner(f);
      // The group is closed even when its contents failed, and the earlier error is the one
      // returned.
      const SInt32 p = f.PopGroup();
      return r == 0 ? p : r;
    };
  };
  // Without the settings the chunk ends right after the kind, so an output of a known kind finds
  // nothing to read.
  auto outp = [](SInt32 kind, bool settings) {
    return [kind, settings](forms::CIFF_File& f) {
      SInt32 r = f.PushChunk(test::Id("Outp"), forms::kIFFPendingSize);
      if (r == 0) r = f.WriteLong(kind);
      if (r == 0 && settings) r = f.WriteLong(7);
      return r == 0 ? f.PopChunk() : r;
    };
  };
  auto fild = [](SInt32 table, SInt32 field) {
    return [table, field](forms::CIFF_File& f) {
      SInt32 r = f.PushChunk(test::Id("Fild"), forms::kIFFPendingSize);
      for (SInt32 v : {table, field, 0})
        if (r == 0) r = f.WriteLong(v);
      return r == 0 ? f.PopChunk() : r;
    };
  };
  // A table that Info cannot use gives -1, a group out of place or a field outside the structure
  // -7, and an output that cannot be made or read -9. The unknown group holds the same field that
  // gives -7 inside a column, so its result of 0 shows that its contents are skipped.
  const Case cases[] = {
      {"a table inside the structure", info(1), 0},
      {"table 0", info(0), -1},
      {"table 2 of 1", info(2), -1},
      {"a break group before any column", group("Brek", nullptr), -7},
      {"a column's break group", group("Col ", group("Brek", nullptr)), 0},
      {"an output of kind 2501", outp(kQROutputFile, true), 0},
      {"an output of an unknown kind", outp(2599, true), -9},
      {"an output whose settings are missing", outp(kQROutputFile, false), -9},
      {"a field of the structure", group("Col ", fild(1, 2)), 0},
      {"a field outside the structure", group("Col ", fild(1, 9)), -7},
      {"a table outside the structure", group("Col ", fild(3, 1)), -7},
      {"an unknown group", group("Zzzz", fild(3, 1)), 0},
  };
  for (const Case& c : cases) {
    const Bytes form = test::WriteInForm(c.body);
    // WriteInForm's FORM 'TEST' becomes the report, behind the prefix.
    Bytes file = {0x80, 0x1A, 0x00, 0x02};
    file.insert(file.end(), form.begin(), form.end());
    // Offset 12 is the group's type: 4 bytes of prefix, 4 of the FORM id and 4 of its size come
    // before it.
    std::copy_n("REPT", 4, file.begin() + 12);
    auto d = NewDocument();
    EXPECT_EQ(LoadBytes(*d, file), c.result) << c.what;
    EXPECT_TRUE(Consistent(*d)) << c.what;
  }
  // Without the outputs' maker no output can be read.
  CurrentQROutputHooks().makeOutput = nullptr;
  Bytes file = {0x80, 0x1A, 0x00, 0x02};
  const Bytes form = test::WriteInForm(outp(kQROutputFile, true));
  file.insert(file.end(), form.begin(), form.end());
  std::copy_n("REPT", 4, file.begin() + 12);
  auto d = NewDocument();
  EXPECT_EQ(LoadBytes(*d, file), -9);
  EXPECT_EQ(d->output, nullptr);
}

// Each sort level is a break line in every column: entries naming no
// column, a column already sorted on, or past the twentieth are dropped.
TEST_F(QRDocumentFileTest, SortEntriesAreKeptOncePerColumnAndAtMostTwenty) {
  // With three columns, 0, 4 and -7 name nothing and only 3 is left. In {1, -1, 2, 1} the first
  // mention of a column decides, its sign included, which leaves {1, 2}.
  struct Case {
    const char* what;
    SInt32 columns;
    std::vector<SInt16> stored, kept;
  } cases[] = {
      {"in order", 3, {2, -1}, {2, -1}},
      {"no such column", 3, {0, 4, -7, 3}, {3}},
      {"a column twice", 3, {1, -1, 2, 1}, {1, 2}},
      {"more than twenty", 30, {}, {}},
  };
  // All 25 entries name existing columns among the 30, and none comes twice, so the limit alone
  // accounts for the loss of the last five.
  for (SInt16 i = 1; i <= 25; ++i) cases[3].stored.push_back(i);
  for (SInt16 i = 1; i <= 20; ++i) cases[3].kept.push_back(i);
  for (const Case& c : cases) {
    const Bytes form = test::WriteInForm([&](forms::CIFF_File& f) {
      // The sort entries stand in front of the columns in this file, so the reader cannot judge
      // them as they arrive: at that point no column exists yet. They have to be checked after the
      // last column was read.
      SInt32 r = f.PushChunk(test::Id("Sort"), forms::kIFFPendingSize);
      for (SInt16 e : c.stored)
        if (r == 0) r = f.WriteShort(e);
      if (r == 0) r = f.PopChunk();
      for (SInt32 i = 0; i < c.columns && r == 0; ++i) {
        forms::IFFGroupContext g;
        r = f.PushGroup(forms::kIFFFormId, forms::kIFFPendingSize, test::Id("Col "), &g);
        if (r == 0) r = f.PopGroup();
      }
      return r;
    });
    Bytes file = {0x80, 0x1A, 0x00, 0x02};
    file.insert(file.end(), form.begin(), form.end());
    std::copy_n("REPT", 4, file.begin() + 12);
    auto d = NewDocument();
    ASSERT_EQ(LoadBytes(*d, file), 0) << c.what;
    EXPECT_EQ(d->sortList, c.kept) << c.what;
    EXPECT_TRUE(Consistent(*d)) << c.what;
  }
}

TEST_F(QRDocumentFileTest, StreamsThatCannotBeUsedAreMinusThree) {
  auto d = NewDocument();
  // Both the empty stream and the one of two bytes end before the prefix is complete.
  EXPECT_EQ(LoadBytes(*d, {}), -3);
  EXPECT_EQ(LoadBytes(*d, {0x80, 0x1A}), -3);
  // A version 2 prefix with nothing behind it is no IFF file.
  EXPECT_EQ(LoadBytes(*d, {0x80, 0x1A, 0x00, 0x02}), forms::kIFFNotIFF);
  // An empty handle that is locked serves as a destination that cannot take the document. Save has
  // to report this with the same code as an unusable source.
  Handle locked = NewHandle(0);
  HLock(locked);
  {
    VHandleStream stream(&locked);
    EXPECT_EQ(d->Save(stream), -3);
  }
  DisposeHandle(locked);
}

TEST_F(QRDocumentFileTest, ThePrintRecordTravelsInItsThreeChunks) {
  BuildRich(*doc_);
  auto* out = static_cast<WordOutput*>(doc_->output.get());
  // The session is held from before the first print record is made until both documents, whose
  // outputs keep records, are gone.
  RetainPrintSession();
  out->record = NewPrintRecord();
  ASSERT_NE(out->record, nullptr);
  ASSERT_EQ(ValidatePrintRecordNow(out->record), noErr);
  ASSERT_EQ(PMSetCopies(GetPrintRecordSettings(out->record), 3, false), noErr);
  const Bytes saved = SaveBytes(*doc_);
  // Built from a range, the string keeps its zero bytes, so the searches cover the whole file and
  // do not stop at the first zero.
  const std::string text(saved.begin(), saved.end());
  const size_t settings = text.find("PRPS"), format = text.find("PRPF"),
               classic = text.find("PRNT");
  ASSERT_NE(settings, std::string::npos);
  ASSERT_NE(format, std::string::npos);
  ASSERT_NE(classic, std::string::npos);
  // The order matters to the reader: a classic record is used only when no record was made before
  // it, so it has to stand behind the two flattened chunks.
  EXPECT_LT(settings, format);
  EXPECT_LT(format, classic);
  EXPECT_GT(settings, text.find("Outp"));
  auto loaded = NewDocument();
  ASSERT_EQ(LoadBytes(*loaded, saved), 0);
  auto* back = static_cast<WordOutput*>(loaded->output.get());
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->record, nullptr);
  UInt32 copies = 0;
  EXPECT_EQ(PMGetCopies(GetPrintRecordSettings(back->record), &copies), noErr);
  EXPECT_EQ(copies, 3u);
  // Destroying the documents disposes of their outputs and the print records in them, which must
  // happen before the session is released.
  loaded.reset();
  doc_.reset();
  ReleasePrintSession();
}

// A 'PRNT' counts only when no print record was made before it.
TEST_F(QRDocumentFileTest, AClassicRecordAfterTheFlattenedOnesIsIgnored) {
  RetainPrintSession();
  // Makes a record whose number of copies tells it apart later. The copies are set on the settings
  // first and then carried into the classic form by SyncClassicRecord; in the other order the
  // classic record would not have them.
  auto recordWithCopies = [](UInt32 copies) {
    PrintRecord r = NewPrintRecord();
    EXPECT_EQ(ValidatePrintRecordNow(r), noErr);
    EXPECT_EQ(PMSetCopies(GetPrintRecordSettings(r), copies, false), noErr);
    SyncClassicRecord(r, true);
    return r;
  };
  PrintRecord three = recordWithCopies(3), five = recordWithCopies(5);
  Handle flat = FlattenPrintSettings(three);
  Handle classic = CopyOldPrintRecordHandle(five);
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(classic, nullptr);
  const Bytes flatBytes = HandleBytes(flat), classicBytes = HandleBytes(classic);
  DisposeHandle(flat);
  DisposeHandle(classic);
  DisposePrintHandle(&three);
  DisposePrintHandle(&five);
  auto put = [](const char* id, const Bytes& data) {
    return [id, data](forms::CIFF_File& f) {
      return f.PutChunk(SInt32(UInt32(UInt8(id[0])) << 24 | UInt32(UInt8(id[1])) << 16 |
                               UInt32(UInt8(id[2])) << 8 | UInt8(id[3])),
                        SInt32(data.size()), data.data());
    };
  };
  // Loads a report with one output followed by the given chunks and returns the copies its print
  // record asks for. The result is 0 when no output or no record was made, which cannot be
  // confused with the 3 and 5 used here.
  auto copiesAfterLoading = [&](std::vector<std::function<SInt32(forms::CIFF_File&)>> chunks) {
    const Bytes form = test::WriteInForm([&](forms::CIFF_File& f) {
      SInt32 r = f.PushChunk(test::Id("Outp"), forms::kIFFPendingSize);
      if (r == 0) r = f.WriteLong(kQROutputFile);
      if (r == 0) r = f.WriteLong(1);
      if (r == 0) r = f.PopChunk();
      for (const auto& chunk : chunks)
        if (r == 0) r = chunk(f);
      return r;
    });
    Bytes file = {0x80, 0x1A, 0x00, 0x02};
    file.insert(file.end(), form.begin(), form.end());
    std::copy_n("REPT", 4, file.begin() + 12);
    auto d = NewDocument();
    EXPECT_EQ(LoadBytes(*d, file), 0);
    auto* out = static_cast<WordOutput*>(d->output.get());
    UInt32 copies = 0;
    if (out != nullptr && out->record != nullptr) {
      EXPECT_EQ(PMGetCopies(GetPrintRecordSettings(out->record), &copies), noErr);
    }
    return copies;
  };
  // The two chunks disagree on purpose, and 3 shows that the flattened settings won. The second
  // line proves that the classic bytes can be read by themselves, so they were passed over in the
  // first and did not merely fail.
  EXPECT_EQ(copiesAfterLoading({put("PRPS", flatBytes), put("PRNT", classicBytes)}), 3u);
  EXPECT_EQ(copiesAfterLoading({put("PRNT", classicBytes)}), 5u);
  ReleasePrintSession();
}

// ---- The older forms.

class QROldDocumentTest : public QRDocumentFileTest {
 protected:
  // The tokens of a formula of the structure, as version 1 stored them.
  Bytes FormulaCode(const std::string& text) {
    // The document compiles the text itself, so the tokens are those of the current language. They
    // are copied out before the reference that owns them goes away.
    std::unique_ptr<CQR_Data_Ref> ref = doc_->NewDataRef(DocText(text), 1);
    auto* formula = dynamic_cast<CQR_Data_Formula_Ref*>(ref.get());
    EXPECT_NE(formula, nullptr);
    return formula != nullptr ? HandleBytes(formula->code) : Bytes{};
  }
};

TEST_F(QROldDocumentTest, ADocumentRecordGivesTheDocumentItsSettings) {
  // Fields not set here keep the values that OldDocument starts with, and the expected heights and
  // margins come from there. The frame of 7 has to become 1, and the text of 90 characters is cut
  // to the 81 that are read. With no sort entries, the one break line is the grand total.
  test::OldDocument old;
  old.headerTexts[1] = "Inventory";
  old.footerTexts[0] = std::string(90, 'x');  // a length byte past its field
  old.frame = 7;
  old.breakLevelCount = 1;
  old.columns.resize(1);
  old.columns[0].breaks = {{"Total", 4, 10, 9, 1, 0xFF}};
  auto d = NewDocument();
  ASSERT_EQ(LoadBytes(*d, test::WriteOldDocument(old)), 0);
  EXPECT_EQ(d->headerHeight, 30);
  EXPECT_EQ(d->footerHeight, 20);
  EXPECT_EQ(d->marginLeft, 10);
  EXPECT_EQ(d->marginRight, 12);
  EXPECT_EQ(d->marginTop, 0);
  EXPECT_EQ(d->headerStyle.fontSize, 12);
  EXPECT_EQ(d->headerStyle.style, 1);
  EXPECT_EQ(d->footerStyle.style, 2);
  EXPECT_EQ(d->withFrame, 1);
  EXPECT_EQ(Text(d->headerTexts[1]), "Inventory");
  EXPECT_EQ(Text(d->footerTexts[0]), std::string(81, 'x'));
  ASSERT_EQ(d->Count(), 1);
  const CQR_BreakLine* total = d->Column(0)->breakLines.At(0);
  EXPECT_EQ(Text(total->breakText), "Total");
  EXPECT_EQ(total->cellStyle.justification, 9);
  // Only sum, average, minimum, maximum and count were ever stored.
  EXPECT_EQ(total->aggregates, 0x1F);
  EXPECT_EQ(total->cellStyle.backColor, 0x00FFFFFF);
  EXPECT_EQ(d->reportKind, kQRListReport);
}

TEST_F(QROldDocumentTest, ColumnRecordsOfBothVersionsAreConverted) {
  // The marker decides whether a version 1 record's flag bytes count: with -1 they are taken over,
  // and with 0 both flags come out as 0 even though both were stored as 1. Version 7 must give the
  // same result as version 1.
  struct Case {
    const char* what;
    SInt16 version;
    SInt16 marker;
    UInt8 repeat, hidden;  // as stored
    UInt8 wantRepeat, wantHidden;
  } cases[] = {
      {"version 1, flags valid", 1, -1, 0, 1, 0, 1},
      {"version 1, flags not valid", 1, 0, 1, 1, 0, 0},
      {"version 0 (no prefix, 174 bytes)", 0, -1, 0, 1, 0, 0},
      {"a later version read as version 1", 7, -1, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    test::OldDocument old;
    old.version = c.version;
    old.flagsMarker = c.marker;
    old.columns.resize(2);
    old.columns[0].title = "Qty";
    old.columns[0].field = 4;
    old.columns[0].width = 77;
    old.columns[0].autoWidth = 1;
    old.columns[0].format = "###";
    old.columns[0].titleJustification = 11;
    old.columns[0].dataSize = 14;
    old.columns[0].repeatValues = c.repeat;
    old.columns[0].hidden = c.hidden;
    // This column names its table, while the first leaves it out, so both ways of giving the table
    // are converted in one file.
    old.columns[1].table = 1;
    old.columns[1].field = 2;
    if (c.version == 0) {
      // Version 0's record ends at what became byte 194: its flags bytes
      // are not there to be set.
      old.columns[0].repeatValues = 0;
      old.columns[0].hidden = 0;
    }
    auto d = NewDocument();
    ASSERT_EQ(LoadBytes(*d, test::WriteOldDocument(old)), 0) << c.what;
    ASSERT_EQ(d->Count(), 2) << c.what;
    const CQR_Column& q = *d->Column(0);
    EXPECT_EQ(Text(q.title), "Qty") << c.what;
    EXPECT_EQ(q.width, 77) << c.what;
    EXPECT_EQ(q.autoWidth, 1) << c.what;
    EXPECT_EQ(Text(q.format), "###") << c.what;
    EXPECT_EQ(q.titleStyle.justification, 11) << c.what;
    EXPECT_EQ(q.dataStyle.fontSize, 14) << c.what;
    EXPECT_EQ(q.repeatValues, c.wantRepeat) << c.what;
    EXPECT_EQ(q.hidden, c.wantHidden) << c.what;
    auto* field = dynamic_cast<CQR_Data_Field_Ref*>(q.dataRef.get());
    ASSERT_NE(field, nullptr) << c.what;
    EXPECT_EQ(field->tableNumber, 1) << c.what;  // 0 stood for the document's table
    EXPECT_EQ(field->fieldNumber, 4) << c.what;
    EXPECT_EQ(static_cast<CQR_Data_Field_Ref*>(d->Column(1)->dataRef.get())->fieldNumber, 2);
  }
}

TEST_F(QROldDocumentTest, MissingInnerLevelsAreAddedInFrontAndHiddenBitsApply) {
  test::OldDocument old;
  // Three sort entries need four break lines and the file has two, so two blank ones go in front.
  // The stored lines move from 0 and 1 to 2 and 3. The hidden bits are numbered by the stored
  // lines and have to move with them: bit 2 ends at index 2 and bit 3 at index 3.
  old.breakLevelCount = 2;
  old.sortEntries = {1, 2, -3};
  // Bit 0 the title, bit 2 level 1, bit n + 1 = 3 the grand total.
  old.hiddenBits = {0, 2, 3};
  old.columns.resize(3);
  for (auto& c : old.columns) c.breaks = {{"Level one"}, {"Grand"}};
  auto d = NewDocument();
  ASSERT_EQ(LoadBytes(*d, test::WriteOldDocument(old)), 0);
  EXPECT_EQ(d->breakLevelCount, 4);
  EXPECT_TRUE(Consistent(*d));
  for (SInt32 c = 0; c < 3; ++c) {
    const CQR_Column& col = *d->Column(c);
    ASSERT_EQ(col.GetBreakLineCount(), 4);
    EXPECT_EQ(Text(col.breakLines.At(0)->breakText), "");
    EXPECT_EQ(Text(col.breakLines.At(1)->breakText), "");
    EXPECT_EQ(Text(col.breakLines.At(2)->breakText), "Level one");
    EXPECT_EQ(Text(col.breakLines.At(3)->breakText), "Grand");
    EXPECT_EQ(col.titleHidden, 1);
    EXPECT_EQ(col.detailHidden, 0);
    EXPECT_EQ(col.breakLines.At(2)->hidden, 1);
    EXPECT_EQ(col.breakLines.At(3)->hidden, 1);
    EXPECT_EQ(col.breakLines.At(0)->hidden, 0);
  }
}

TEST_F(QROldDocumentTest, FormulaColumnsKeepCodeThatValidatesAndNothingElse) {
  test::OldDocument old;
  old.columns.resize(3);
  old.columns[0].isField = false;
  old.columns[0].formulaName = "C5";
  old.columns[0].code = FormulaCode("[Products]Price * 2");
  // FormulaCode gives an empty vector when the text is not a formula. This stops the test before
  // it could pass with a column that had no code at all.
  ASSERT_GE(old.columns[0].code.size(), 16u);
  old.columns[1].isField = false;
  old.columns[1].formulaName = "C2";
  old.columns[1].code = Bytes(40, 0xEE);  // no tokens of any version
  old.columns[2].isField = false;
  old.columns[2].formulaName = "C";
  auto d = NewDocument();
  ASSERT_EQ(LoadBytes(*d, test::WriteOldDocument(old)), 0);
  ASSERT_EQ(d->Count(), 3);
  auto* kept = dynamic_cast<CQR_Data_Formula_Ref*>(d->Column(0)->dataRef.get());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->formulaNumber, 5);
  EXPECT_EQ(HandleBytes(kept->code), old.columns[0].code);
  // Nothing ran while loading: the type is found at the first use.
  EXPECT_EQ(kept->valueType, QRValueTypeUnknown);
  // The column with unreadable code stays in the report, like the one that had none. Each has an
  // empty token line instead of a null handle, so the column count and the positions that sort
  // entries refer to do not change.
  for (SInt32 c : {1, 2}) {
    auto* empty = dynamic_cast<CQR_Data_Formula_Ref*>(d->Column(c)->dataRef.get());
    ASSERT_NE(empty, nullptr) << c;
    ASSERT_NE(empty->code, nullptr) << c;
    EXPECT_EQ(language::LineLength(empty->code), 0) << c;
  }
  // "C" has no number: the last column is numbered first.
  EXPECT_EQ(d->Column(2)->dataRef->GetFormulaNumber(), 1);
  EXPECT_EQ(d->formulaCounter, 5);
  // What was converted is stored in the current form and read back.
  auto again = NewDocument();
  EXPECT_EQ(LoadBytes(*again, SaveBytes(*d)), 0);
  EXPECT_EQ(again->Count(), 3);
}

TEST_F(QROldDocumentTest, AShortFileKeepsTheColumnsReadBeforeIt) {
  test::OldDocument old;
  old.columns.resize(3);
  old.columns[1].field = 99;  // outside the structure: ends the columns
  const Bytes whole = test::WriteOldDocument(old);
  // The file is a 4-byte prefix, a record of 834 bytes, then for each column a record of 194 bytes
  // and its breaks, 112 bytes for the first. One byte short of the document record is an error; a
  // cut behind it is not, and loses only the columns that are not whole. The cut at 200 falls 6
  // bytes into the first column's breaks, so that column is dropped.
  struct Case {
    const char* what;
    Bytes bytes;
    SInt32 result;
    SInt32 columns;
  } cases[] = {
      {"a record of 833 bytes", Bytes(whole.begin(), whole.begin() + 4 + 833), -3, 0},
      {"the record alone", Bytes(whole.begin(), whole.begin() + 4 + 834), 0, 0},
      {"inside the first column's breaks", Bytes(whole.begin(), whole.begin() + 4 + 834 + 200), 0,
       0},
      {"the first column whole", Bytes(whole.begin(), whole.begin() + 4 + 834 + 194 + 112), 0, 1},
      {"a field outside the structure", whole, 0, 1},
      {"a version 0 record of 100 bytes", Bytes(whole.begin() + 4, whole.begin() + 104), -3, 0},
  };
  for (const Case& c : cases) {
    auto d = NewDocument();
    EXPECT_EQ(LoadBytes(*d, c.bytes), c.result) << c.what;
    EXPECT_EQ(d->Count(), c.columns) << c.what;
    EXPECT_TRUE(Consistent(*d)) << c.what;
  }
}

// ---- Damaged files: whatever a reading of damaged bytes leaves is a
// consistent document that saves and loads again.

void Mutate(Bytes& b, std::mt19937& random) {
  // There is nothing to damage in an empty vector, and size() - 1 in the next line would wrap to a
  // huge upper limit.
  if (b.empty()) return;
  std::uniform_int_distribution<size_t> at(0, b.size() - 1);
  switch (random() % 4) {
    case 0:
      // The bound is drawn again at each test of the loop. An index of 0 always passes and 4
      // cannot, so one to four bits are flipped.
      for (int i = 0; i < 1 + int(random() % 4); ++i) b[at(random)] ^= UInt8(1u << (random() % 8));
      break;
    // The new length is always smaller than the old one and may be 0, so files cut inside the
    // prefix are tried as well.
    case 1: b.resize(at(random)); break;
    case 2: {
      // A word of a size or count made huge, negative or zero.
      const size_t p = at(random) & ~size_t(1);
      static const UInt32 kWords[] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0, 0x0000FFFF, 0x7FFF};
      const UInt32 w = kWords[random() % 6];
      for (size_t i = 0; i < 4 && p + i < b.size(); ++i) b[p + i] = UInt8(w >> (24 - 8 * i));
      break;
    }
    default: {
      const size_t from = at(random), to = at(random);
      b.insert(b.begin() + SInt32(to), b.begin() + SInt32(std::min(from, to)),
               b.begin() + SInt32(std::min(from, to) + std::min<size_t>(12, b.size() - to)));
      break;
    }
  }
}

// Takes a sound file, damages a fresh copy in each run and checks what is left. It builds on the
// older forms' fixture because one of its tests needs formula tokens.
class QRDamagedDocumentTest : public QROldDocumentTest {
 protected:
  void Run(const char* what, const Bytes& sound, int runs) {
    // A fixed seed repeats the same damage each time with the same standard library, so the run
    // number in a failure's message is enough to find the case again.
    std::mt19937 random(0x5EED);
    for (int run = 0; run < runs; ++run) {
      Bytes bytes = sound;
      Mutate(bytes, random);
      auto d = NewDocument();
      (void)LoadBytes(*d, bytes);
      // The code that loading returned is ignored, since damaged bytes may be refused or read in
      // part. What counts is that the document left behind is consistent, can be saved, and loads
      // again without an error and with as many columns.
      ASSERT_TRUE(Consistent(*d)) << what << " run " << run;
      auto again = NewDocument();
      ASSERT_EQ(LoadBytes(*again, SaveBytes(*d)), 0) << what << " run " << run;
      ASSERT_EQ(again->Count(), d->Count()) << what << " run " << run;
    }
  }
};

TEST_F(QRDamagedDocumentTest, DamagedCurrentFormsInBothOrders) {
  BuildRich(*doc_);
  Run("current form", SaveBytes(*doc_), 400);
  auto plain = NewDocument();
  BuildRich(*plain, false);
  Run("other order", SwappedBytes(*plain), 300);
}

TEST_F(QRDamagedDocumentTest, DamagedOlderForms) {
  for (SInt16 version : {0, 1}) {
    test::OldDocument old;
    old.version = version;
    old.breakLevelCount = 2;
    old.sortEntries = {1, -2};
    old.hiddenBits = {1, 3};
    old.columns.resize(3);
    old.columns[0].breaks = {{"Sub", 4, 9, 0, 0, 3}, {"All"}};
    old.columns[2].isField = false;
    old.columns[2].formulaName = "C3";
    // Real tokens are used so that the damage also falls inside a formula's code and has to be
    // caught when the code is validated.
    old.columns[2].code = FormulaCode("[Products]Price * 2");
    Run(version == 0 ? "version 0" : "version 1", test::WriteOldDocument(old), 300);
  }
}

// ---- Files.

class QRDocumentFilesTest : public QRDocumentFileTest {
 protected:
  std::string Colon(const std::string& name) const {
    return platform::ColonPathFromPosix(folder_.Path(name));
  }
  // The files a save writes before they take the old file's place (hidden
  // ones too): none is left after a save.
  std::vector<std::string> WrittenFilesLeft() const {
    // Lists the scratch folder itself and not the folders in it. The size test demands a name in
    // front of the seven-character ending and keeps the subtraction from wrapping on shorter
    // names.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 7 && name.compare(name.size() - 7, 7, ".saving") == 0)
        names.push_back(name);
    }
    return names;
  }
  static Bytes FileBytes(const std::string& posix) {
    // A file that cannot be opened gives an empty vector, so tests that compare with an earlier
    // content first make sure that it was not empty.
    std::ifstream in(posix, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static OSType TypeOf(const std::string& colon, OSType* creator) {
    // On failure the result is 0 and the creator is left untouched, which is why the caller gives
    // it a value beforehand.
    FSRef ref;
    FSCatalogInfo info;
    if (FSMakeRefFromColonPath(colon, &ref) != noErr || FSGetCatalogInfo(ref, &info) != noErr)
      return 0;
    *creator = info.fileCreator;
    return info.fileType;
  }

  shell::test::ScratchFolder folder_;
};

TEST_F(QRDocumentFilesTest, SavingWritesATypedFileInOneStep) {
  BuildRich(*doc_);
  doc_->documentFile = std::make_unique<VFile>(Colon("Sales.q7qr"));
  // Marks the document first, so that finding modified at 0 after the save proves that the save
  // cleared it.
  doc_->MarkChanged();
  doc_->SaveFile();
  EXPECT_EQ(doc_->modified, 0);
  EXPECT_EQ(FileBytes(folder_.Path("Sales.q7qr")), SaveBytes(*doc_));
  OSType creator = 0;
  EXPECT_EQ(TypeOf(Colon("Sales.q7qr"), &creator), kQRDocumentFileType);
  EXPECT_EQ(creator, OSType('Q706'));
  EXPECT_EQ(WrittenFilesLeft(), std::vector<std::string>{});
  // The extension types a file that has no Finder information.
  EXPECT_EQ(Framework().system->GetTypeForExtension(kQRDocumentExtension), kQRDocumentFileType);
}

TEST_F(QRDocumentFilesTest, ASaveThatFailsLeavesTheOldFile) {
  BuildRich(*doc_);
  doc_->documentFile = std::make_unique<VFile>(Colon("Sales.q7qr"));
  doc_->SaveFile();
  const Bytes before = FileBytes(folder_.Path("Sales.q7qr"));
  ASSERT_FALSE(before.empty());
  doc_->SetColumnTitle(0, DocText("Renamed"));
  ASSERT_EQ(doc_->modified, 1);
  // The document is far longer than 64 bytes, so the writing starts and then fails partway. Had
  // the old file been overwritten in place, its contents would be lost at this point.
  platform::sim::DiskFullAfterBytes(64);
  doc_->SaveFile();
  platform::sim::ResetFileHooks();
  EXPECT_EQ(FileBytes(folder_.Path("Sales.q7qr")), before);
  // The change is still unsaved, so the mark has to stay for a later save to pick up.
  EXPECT_EQ(doc_->modified, 1);
  EXPECT_EQ(WrittenFilesLeft(), std::vector<std::string>{});
}

TEST_F(QRDocumentFilesTest, SaveAsAsksAndKeepsTheOldFileWhenNoneIsChosen) {
  BuildRich(*doc_);
  doc_->documentFile = std::make_unique<VFile>(Colon("Sales.q7qr"));
  doc_->SaveFile();
  const Bytes before = FileBytes(folder_.Path("Sales.q7qr"));
  doc_->SetColumnTitle(0, DocText("Renamed"));
  {
    // The braces end each script with the one dialog it expects, so the answer for the first
    // SaveAs cannot serve the second.
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "Save the report as:", platform::CancelAnswer());
    doc_->SaveAs();
  }
  ASSERT_NE(doc_->documentFile, nullptr);
  EXPECT_EQ(doc_->documentFile->GetPath(), Colon("Sales.q7qr"));
  EXPECT_EQ(FileBytes(folder_.Path("Sales.q7qr")), before);
  EXPECT_EQ(doc_->modified, 1);
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog,
                  "Save the report as:", Answer{noErr, 0, Colon("Copy.q7qr")});
    doc_->SaveAs();
  }
  EXPECT_EQ(doc_->documentFile->GetPath(), Colon("Copy.q7qr"));
  EXPECT_EQ(FileBytes(folder_.Path("Copy.q7qr")), SaveBytes(*doc_));
  // The renamed title went into the copy only. The document now belongs to the new file, and the
  // old one keeps what it last held.
  EXPECT_EQ(FileBytes(folder_.Path("Sales.q7qr")), before);
  EXPECT_EQ(language::test::TextOf(Get("DOCUMENT")), Colon("Copy.q7qr"));
}

TEST_F(QRDocumentFilesTest, RevertAndLoadReadTheFile) {
  BuildRich(*doc_);
  doc_->documentFile = std::make_unique<VFile>(Colon("Sales.q7qr"));
  doc_->SaveFile();
  doc_->SetColumnTitle(0, DocText("Renamed"));
  // Reads the document's own file again, which brings the old title back and leaves nothing marked
  // as changed.
  doc_->Revert();
  EXPECT_EQ(Text(doc_->Column(0)->title), "Product\rname");
  EXPECT_EQ(doc_->modified, 0);

  std::ofstream(folder_.Path("Damaged.q7qr"), std::ios::binary) << "\x80\x1A\x00\x02FORM";
  // A file that cannot be found leaves the document as it was, with its four columns. One that is
  // found but cannot be read leaves an empty document, because the old contents are gone by the
  // time the reading fails.
  struct Case {
    const char* what;
    std::string path;
    SInt32 columns;  // afterwards, from a document of 4
  } cases[] = {
      {"a document", Colon("Sales.q7qr"), 4},
      {"a missing file", Colon("None.q7qr"), 4},
      {"a damaged file", Colon("Damaged.q7qr"), 0},
      {"a missing folder", Colon("Nowhere:Sales.q7qr"), 4},
  };
  for (const Case& c : cases) {
    auto d = NewDocument();
    BuildRich(*d, false);
    d->LoadFile(DocText(c.path));
    EXPECT_EQ(d->Count(), c.columns) << c.what;
    EXPECT_TRUE(Consistent(*d)) << c.what;
  }
  // An empty path asks; the daemon's answer is a cancel.
  auto d = NewDocument();
  BuildRich(*d, false);
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "Open a report:", platform::CancelAnswer());
    d->LoadFile(DocText(""));
  }
  EXPECT_EQ(d->Count(), 4);
}

// A name that is not where the path says is looked for in the
// application's folder of reports; without that folder nothing loads.
TEST_F(QRDocumentFilesTest, AMissingFileIsLookedForInTheReportsFolder) {
  BuildRich(*doc_);
  std::filesystem::create_directory(folder_.Path("Reports"));
  doc_->documentFile = std::make_unique<VFile>(Colon("Reports/Stock.q7qr"));
  doc_->SaveFile();
  const std::string reports = Colon("Reports") + ":";
  // Stands in for the host and answers only the request for folder 3, the one with the reports;
  // other folders are refused with -1.
  FakeHost::Instance().handlers[kHostSelSpecialFolder] = [reports](HostParamBlock* block) {
    block->error = block->longs[0] == 3 ? 0 : -1;
    block->handleOrPtr = block->longs[0] == 3 ? new VFolder(reports) : nullptr;
  };
  auto d = NewDocument();
  // The path names the scratch folder, where there is no such file. The document has to take over
  // the path where the file was found, so that a later save goes to that file.
  d->LoadFile(DocText(Colon("Stock.q7qr")));
  EXPECT_EQ(d->Count(), 4);
  ASSERT_NE(d->documentFile, nullptr);
  EXPECT_EQ(d->documentFile->GetPath(), Colon("Reports/Stock.q7qr"));
  FakeHost::Instance().handlers.erase(kHostSelSpecialFolder);
  auto none = NewDocument();
  // Built without the formula so that a load that did happen would show in the second column.
  BuildRich(*none, false);
  none->LoadFile(DocText(Colon("Stock.q7qr")));
  // Unchanged: its second column is still a field, the file's a formula.
  EXPECT_NE(dynamic_cast<CQR_Data_Field_Ref*>(none->Column(1)->dataRef.get()), nullptr);
  // Even though nothing was loaded, the document now carries the path that was asked for.
  ASSERT_NE(none->documentFile, nullptr);
  EXPECT_EQ(none->documentFile->GetPath(), Colon("Stock.q7qr"));
}

}  // namespace
}  // namespace quickreport
