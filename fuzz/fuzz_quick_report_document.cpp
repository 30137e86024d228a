// Quick report documents from outside (files, and BLOBs from methods):
// the bytes are loaded into a document over a structure of one table.
// Whatever the reading leaves must be a consistent document (every column
// with one break line per sort entry plus the grand total, three in a cross
// table; every sort entry naming a column) that saves and loads again with
// result 0 and the same columns. No read outside the bytes, no crash,
// nothing leaked.
//
// The seeds are documents of the program's own writer in both byte orders
// (a field, a formula and a variable column, two sort levels, break texts,
// aggregates, borders, a header picture and an output with its settings)
// and files of versions 0 and 1 from the tests' writer of the older
// records; the checked-in corpus was made from them by running this target
// on an empty folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPicture.h"
#include "language/core/TokenizedCode.h"
#include "platform/Memory.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QRDocumentFile.h"
#include "reports/quickreport/QROldDocumentsForTests.h"
#include "reports/quickreport/QRWordOutputForTests.h"

namespace {

using namespace quickreport;

// vPrice * 2, the name a process variable.
Handle FormulaCode() {
  Handle line = language::NewTokenizedLine();
  if (line == nullptr) return nullptr;
  language::CodeToken tok;
  const unsigned char name[] = "\x06vPrice";
  language::MakeNameToken(&tok, language::kTokProcessVar, name);
  if (language::AppendToken(line, tok) != noErr) std::abort();
  language::MakeOperatorToken(&tok, 3);
  if (language::AppendToken(line, tok) != noErr) std::abort();
  language::MakeRealConstantToken(&tok, 2);
  if (language::AppendToken(line, tok) != noErr) std::abort();
  return line;
}

std::vector<uint8_t> HandleBytes(Handle h) {
  std::vector<uint8_t> bytes;
  if (h) bytes.assign(*h, *h + GetHandleSize(h));
  return bytes;
}

std::vector<uint8_t> Written(CQR_Document& d, bool swapped) {
  Handle h = nullptr;
  std::vector<uint8_t> bytes;
  {
    VHandleStream stream(&h);
    if (stream.DoOpenWriting() != 0) std::abort();
    if (WriteQuickReportDocument(d, stream, swapped) != 0) std::abort();
    (void)stream.DoCloseWriting(true);
  }
  bytes = HandleBytes(h);
  DisposeHandle(h);
  return bytes;
}

void BuildSeedDocument(CQR_Document& d, bool withFormula) {
  auto add = [&](std::unique_ptr<CQR_Data_Ref> ref) {
    auto column = std::make_unique<CQR_Column>(&d);
    column->dataRef = std::move(ref);
    d.Append(std::move(column));
  };
  add(std::make_unique<CQR_Data_Field_Ref>(1, 1));
  add(std::make_unique<CQR_Data_Field_Ref>(1, 2));
  if (withFormula) {
    auto formula = std::make_unique<CQR_Data_Formula_Ref>(FormulaCode());
    formula->SetFormulaNumber(3);
    add(std::move(formula));
  }
  add(std::make_unique<CQR_Data_Var_Ref>());
  d.SetSortOrder({1, -2});
  d.SetBreakFunctions(1, 0, kQRAggregateSum | kQRAggregateAverage);
  d.SetBreakSpacing(1, -50);
  d.SetLineHidden(kQRLineDetail, true);
  QRBorderSet set;
  set.borders[kQRBorderTop] = {kQRBorderTwo, 0x10, 0x20, 0x30};
  d.SetBorders(0, kQRLineTitle, set);
  d.marginLeft = 36;
  std::vector<UInt8> picture(40);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = UInt8(i);
  d.headerPicture = std::make_unique<VPicture>(picture.data(), SInt32(picture.size()), 1);
  auto output = std::make_unique<test::WordOutput>(&d);
  output->setting = 0x01020304;
  d.SetOutput(std::move(output));
}

void StartFramework() {
  static const bool started = [] {
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    if (InitFramework(&FakeHost::Callback, 0) != noErr) return false;
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    table->AddField("Price", kFieldReal);
    table->AddField("Made", kFieldDate);
    if (OpenTableStructures().Append(std::move(table), "Products") != 1) return false;
    CurrentQROutputHooks().makeOutput = test::MakeWordOutput;
    return true;
  }();
  if (!started) std::abort();
}

fuzz::NamedSeeds Seeds() {
  StartFramework();
  fuzz::NamedSeeds seeds;
  {
    CQR_Document d(nullptr, 1);
    BuildSeedDocument(d, true);
    seeds.emplace_back("current", Written(d, false));
  }
  {
    // Formulas of the other order are refused: that seed has none.
    CQR_Document d(nullptr, 1);
    BuildSeedDocument(d, false);
    seeds.emplace_back("current-other-order", Written(d, true));
  }
  {
    CQR_Document d(nullptr, 1);
    d.SetReportKind(kQRCrossTable);
    seeds.emplace_back("cross-table", Written(d, false));
  }
  for (SInt16 version : {0, 1}) {
    test::OldDocument old;
    old.version = version;
    old.breakLevelCount = 2;
    old.sortEntries = {1, -2, 1};
    old.hiddenBits = {0, 3};
    old.headerTexts[1] = "Stock";
    old.columns.resize(3);
    old.columns[0].breaks = {{"Sub", 4, 9, 0, 1, 0x1F}, {"Total"}};
    old.columns[1].field = 2;
    old.columns[2].isField = false;
    old.columns[2].formulaName = "C4";
    Handle code = FormulaCode();
    old.columns[2].code = HandleBytes(code);
    DisposeHandle(code);
    seeds.emplace_back("version-" + std::to_string(version), test::WriteOldDocument(old));
  }
  return seeds;
}

SInt32 Load(CQR_Document& d, const uint8_t* data, size_t size) {
  Handle h = NewHandle(Size(size));
  if (h == nullptr) return memFullErr;
  if (size != 0) std::memcpy(*h, data, size);
  SInt32 result = 0;
  {
    VHandleStream stream(&h);
    result = d.Load(stream);
  }
  DisposeHandle(h);
  return result;
}

void CheckConsistent(const CQR_Document& d) {
  const SInt32 levels = d.reportKind == kQRCrossTable ? 3 : SInt32(d.sortList.size()) + 1;
  if (d.breakLevelCount != levels) std::abort();
  for (SInt32 c = 0; c < d.Count(); ++c)
    if (d.Column(c)->GetBreakLineCount() != levels) std::abort();
  for (SInt16 e : d.sortList) {
    const SInt32 m = e < 0 ? -SInt32(e) : e;
    if (m < 1 || m > d.Count()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFramework();
  CQR_Document d(nullptr, 1);
  (void)Load(d, data, size);
  CheckConsistent(d);
  const std::vector<uint8_t> saved = Written(d, false);
  CQR_Document again(nullptr, 1);
  if (SInt32 r = Load(again, saved.data(), saved.size()); r != 0) {
    std::fprintf(stderr, "reload %d\n", int(r));
    std::abort();
  }
  if (again.Count() != d.Count()) std::abort();
  CheckConsistent(again);
  return 0;
}
