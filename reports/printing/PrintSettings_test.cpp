/*
 * Checks the printable rectangle, job names, form settings and plug-in blocks by driving real
 * print records and reading back what they would print. Blocks come from two sources: one exported
 * from a customised record, one written by hand in little-endian order. Tests cut, patch or mutate
 * these as byte vectors, then wrap them in handles for import or swapping. The print job, the
 * printing session, the current process and the memory hooks are shared state, so each fixture
 * sets up what it needs and resets it afterwards. Most tables of cases run against a single
 * record, so what one case leaves behind is there for the next. The last fixture prints a page and
 * looks for the PDF file by name.
 */
#include "reports/printing/PrintSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/PrintRecords.h"
#include "platform/CFString.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Printing.h"
#include "reports/printing/PrintJob.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace reports {
namespace {

// What a record prints with, to compare records.
struct Printed {
  UInt32 copies = 0, first = 0, last = 0;
  PMOrientation orientation = 0;
  // Compares all four fields, which lets one EXPECT_EQ check a record's copies, page range and
  // orientation together.
  bool operator==(const Printed&) const = default;
};

// Reads the settings through the record's print objects. EnsurePrintObjects comes first because a
// record not yet validated may have no settings or page format to ask.
Printed PrintedBy(PrintRecord record) {
  Printed p;
  EnsurePrintObjects(record);
  PMGetCopies(GetPrintRecordSettings(record), &p.copies);
  PMGetFirstPage(GetPrintRecordSettings(record), &p.first);
  PMGetLastPage(GetPrintRecordSettings(record), &p.last);
  PMGetOrientation(GetPrintRecordPageFormat(record), &p.orientation);
  return p;
}

// Gives the settings' job name as UTF-8, or "(none)" when the call fails or there is no name, so
// an expectation can compare plain text in either case.
std::string JobNameOf(PrintRecord record) {
  CFStringRef name = nullptr;
  if (PMPrintSettingsGetJobName(GetPrintRecordSettings(record), &name) != noErr || !name)
    return "(none)";
  char text[300] = {};
  CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8);
  // The name is this function's to release, and only after its characters have been copied into
  // `text`.
  CFRelease(name);
  return text;
}

// Copies the bytes out, so the result outlives the handle and can be compared after the block was
// changed or disposed. A null handle gives an empty vector, the same as a block of size 0.
std::vector<UInt8> BytesOf(Handle h) {
  return h ? std::vector<UInt8>(*h, *h + GetHandleSize(h)) : std::vector<UInt8>{};
}

// The caller owns the new handle. An empty vector makes a handle of size 0 and skips the copy,
// since data() may then be null.
Handle HandleOf(const std::vector<UInt8>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// A settings block as a plug-in of the other byte order writes it: every
// number little-endian. Its classic copy prints pages 2 to 3, 4 copies,
// landscape; `extra` bytes of flattened objects follow as they stand.
std::vector<UInt8> OtherOrderBlock(const std::vector<UInt8>& extra = {},
                                   UInt32 settingsLength = 0) {
  // 66 bytes before the classic record and 120 for the record itself make 186, the length that
  // both flattened lengths are counted from.
  std::vector<UInt8> b(186, 0);
  UInt8* p = b.data();
  platform::WriteLE32(p, 66);
  platform::WriteLE16(p + 4, 1);
  platform::WriteLE32(p + 6, settingsLength);
  // The two lengths share out `extra`, so settingsLength must not exceed its size or the unsigned
  // subtraction wraps. With 8 extra bytes and settingsLength 8 the format length is 0.
  platform::WriteLE32(p + 10, UInt32(extra.size()) - settingsLength);
  platform::WriteLE16(p + 14, 0);
  platform::WriteLE32(p + 16, 4);
  platform::WriteLE32(p + 20, 2);
  platform::WriteLE32(p + 24, 3);
  platform::WriteLE16(p + 28, kPMLandscape);
  platform::WriteLE64(p + 30, std::bit_cast<UInt64>(75.0));
  platform::WriteLE16(p + 38, kPMGray);
  platform::WriteLE64(p + 40, std::bit_cast<UInt64>(300.0));
  platform::WriteLE64(p + 48, std::bit_cast<UInt64>(300.0));
  // Offsets from here on are the classic record's own: c + 62 is byte 128 of the block.
  UInt8* c = p + 66;
  platform::WriteLE16(c, 3);
  platform::WriteLE16(c + 4, 72);
  platform::WriteLE16(c + 6, 72);
  // Top, left, bottom, right: 594 + 18 = 612 high and 774 + 18 = 792 wide.
  const SInt16 paper[4] = {-18, -18, 594, 774};  // wider than tall: landscape
  for (int i = 0; i < 4; ++i) platform::WriteLE16(c + 16 + 2 * i, UInt16(paper[i]));
  c[30] = 0x5A;  // a byte between the fields: never moved
  platform::WriteLE16(c + 62, 2);
  platform::WriteLE16(c + 64, 3);
  platform::WriteLE16(c + 66, 4);
  // Four different bytes tell a turned long from two turned words, which would read 0x03040102.
  platform::WriteLE32(c + 70, 0x01020304);
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

class PrintSettingsTest : public pseudorestest::PseudoResTest {
 protected:
  // The process context must be in place before ResetPrintMargins, which does nothing without a
  // current process. The session is retained before the first record is made, and the record is
  // validated so that tests can use its settings and page format at once.
  void SetUp() override {
    PseudoResTest::SetUp();
    platform::sim::ResetMemoryHooks();
    ResetPrintJob();
    platform::gProcessGlobals.processContext = &process_;
    ResetPrintMargins();
    RetainPrintSession();
    record_ = NewPrintRecord();
    ASSERT_NE(record_, nullptr);
    ASSERT_EQ(ValidatePrintRecordNow(record_), noErr);
  }
  // Undoes SetUp from the record outwards: the record goes while the session is still retained.
  // The process context is set to null because it points at process_, which is destroyed with the
  // fixture.
  void TearDown() override {
    DisposePrintHandle(&record_);
    ReleasePrintSession();
    ResetPrintingSessionForTests();
    ResetPrintJob();
    platform::gProcessGlobals.processContext = nullptr;
    platform::sim::ResetMemoryHooks();
    PseudoResTest::TearDown();
  }

  // record_ printing 3 copies of pages 2 to 5 in landscape, and its block.
  std::vector<UInt8> CustomisedBlock() {
    // The changes stay in record_ after the export, so tests can compare another record with it. A
    // refused export gives an empty vector, which the callers' size checks catch.
    PMSetCopies(GetPrintRecordSettings(record_), 3, false);
    PMSetFirstPage(GetPrintRecordSettings(record_), 2, false);
    PMSetLastPage(GetPrintRecordSettings(record_), 5, false);
    PMSetOrientation(GetPrintRecordPageFormat(record_), kPMLandscape, false);
    Handle block = ExportPrintSettingsBlock(record_);
    std::vector<UInt8> bytes = BytesOf(block);
    // Export hands the block over, so it has to be disposed here once its bytes are copied.
    if (block) DisposeHandle(block);
    return bytes;
  }

  // Stands in as the current process, so a test sets margins simply by writing to its
  // printMargins.
  shell::taskuser process_;
  PrintRecord record_ = nullptr;
};

// ---- Margins ----

TEST_F(PrintSettingsTest, MarginsCutThePrintableRectangleOutOfThePaper) {
  // Portrait: page (0, 0, 756, 576), paper (-18, -18, 774, 594).
  struct Case {
    const char* what;
    SInt16 margins[4];
    PMOrientation orientation;
    Rect expected;
  };
  // Margins are in the order top, left, bottom, right. For {-1, 0, 36, -1}, top and right come
  // from the page (0 and 576), left is -18 + 0 and bottom is 774 - 36 = 738. In the last case, top
  // would be -18 - 32768 = -32786 and bottom 774 + 32768 = 33542, so both are held at the limits
  // of a signed word.
  const Case cases[] = {
      {"-1 everywhere: the printer's edge", {-1, -1, -1, -1}, kPMPortrait, {0, 0, 756, 576}},
      {"0 everywhere: the paper's edge", {0, 0, 0, 0}, kPMPortrait, {-18, -18, 774, 594}},
      {"each side on its own", {-1, 0, 36, -1}, kPMPortrait, {0, -18, 738, 576}},
      {"an inch all round", {72, 72, 72, 72}, kPMPortrait, {54, 54, 702, 522}},
      {"landscape turns the page", {-1, -1, 0, 0}, kPMLandscape, {0, 0, 594, 774}},
      {"margins beyond a word are kept to one",
       {-32768, -32768, -32768, -32768},
       kPMPortrait,
       {-32768, -32768, 32767, 32767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(std::begin(c.margins), std::end(c.margins), process_.printMargins);
    // Set in every case because the record is shared: the landscape case would otherwise turn the
    // page for the one after it.
    PMSetOrientation(GetPrintRecordPageFormat(record_), c.orientation, false);
    // Starts from values that no case expects, so a side that was never written shows up.
    Rect r{1, 1, 1, 1};
    GetPrintablePageRect(&r, record_);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(r.right, c.expected.right);
  }
}

TEST_F(PrintSettingsTest, ResetMarginsTakeThePrinterEdgeAndNoRecordGivesNothing) {
  for (SInt16& m : process_.printMargins) m = 5;
  ResetPrintMargins();
  for (SInt16 m : process_.printMargins) EXPECT_EQ(m, -1);
  Rect r{1, 1, 1, 1};
  // Without a record the rectangle is still written, as zeros, and the ones put in above must be
  // gone.
  GetPrintablePageRect(&r, nullptr);
  EXPECT_EQ(r.bottom - r.top, 0);
  EXPECT_EQ(r.right - r.left, 0);
  // The main fiber has no margins of its own: the printer's edge.
  platform::gProcessGlobals.processContext = nullptr;
  GetPrintablePageRect(&r, record_);
  EXPECT_EQ(r.bottom, 756);
  EXPECT_EQ(r.right, 576);
  // A record never validated, or one still holding a classic record, is
  // measured with the session's page format, not as an empty page.
  PrintRecord unvalidated = NewPrintRecord();
  UInt8 classic[120];
  GetClassicPrintRecord(record_, classic);
  // A classic record is a bare 120-byte handle whose first word is not 0; that word is how the
  // code tells it from a converted record.
  Handle classicHandle = NewHandle(120);
  std::memcpy(*classicHandle, classic, 120);
  for (PrintRecord measured : {unvalidated, classicHandle}) {
    Rect m{1, 1, 1, 1};
    GetPrintablePageRect(&m, measured);
    EXPECT_EQ(m.bottom, 756);
    EXPECT_EQ(m.right, 576);
  }
  DisposePrintHandle(&unvalidated);
  // Measuring has put this handle through EnsurePrintObjects, so it is released as a print record
  // and not as a plain handle.
  DisposePrintHandle(&classicHandle);
}

// ---- The job's name ----

TEST_F(PrintSettingsTest, TheLanguagesJobNameWinsAndAProposedNameServesOneDocument) {
  static const unsigned char kLanguage[] =
      "\x08"
      "Invoices";
  // The length byte stands in a literal of its own because a hex escape takes in every hex digit
  // that follows, and the C of "Customers" is one.
  static const unsigned char kTable[] =
      "\x09"
      "Customers";
  static const unsigned char kLabels[] =
      "\x06"
      "Labels";
  struct Step {
    const char* what;
    const unsigned char* override;
    const unsigned char* proposed;  // SetPrintJobNameBuffer before
    const unsigned char* name;      // ApplyPrintJobName's argument
    const char* expected;
  };
  // The steps share one record and must run in this order: the second expects "Customers" only
  // because the first left that name in the settings and emptied the buffer.
  const Step steps[] = {
      {"the table's name", nullptr, nullptr, kTable, "Customers"},
      {"used once: the next document keeps it", nullptr, nullptr, nullptr, "Customers"},
      {"a proposed name", nullptr, kLabels, nullptr, "Labels"},
      {"the argument replaces the proposal", nullptr, kLabels, kTable, "Customers"},
      {"the language's name wins over both", kLanguage, kLabels, kTable, "Invoices"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Only the pointer is stored, so the name must stay in place while the job may use it; the
    // literals are static.
    PrintJob().jobNameOverride = s.override;
    if (s.proposed) SetPrintJobNameBuffer(s.proposed);
    ApplyPrintJobName(record_, s.name);
    EXPECT_EQ(JobNameOf(record_), s.expected);
    // Holds in the last step too, where the language's name was used and the proposal was not.
    EXPECT_EQ(PrintJob().jobNameBuffer[0], 0) << "emptied every time";
  }
  PrintJob().jobNameOverride = nullptr;
}

// ---- Classic records of forms ----

TEST_F(PrintSettingsTest, AClassicRecordNeverSetIsClearedAndMarked) {
  UInt8 unset[120];
  std::memset(unset, 0xEE, sizeof unset);
  platform::WriteBE16(unset, 0);
  ClearClassicPrintRecord(unset);
  EXPECT_EQ(platform::ReadBE16(unset), 1);
  // All 118 bytes after the first word must be 0, so none of the 0xEE filling survives.
  EXPECT_EQ(std::count(unset + 2, unset + 120, 0), 118);

  UInt8 set[120];
  std::memset(set, 0xEE, sizeof set);
  platform::WriteBE16(set, 3);
  ClearClassicPrintRecord(set);
  EXPECT_EQ(platform::ReadBE16(set), 3);
  EXPECT_EQ(std::count(set + 2, set + 120, 0xEE), 118) << "a set record is left";
}

TEST_F(PrintSettingsTest, AFormsStoredSettingsReplaceTheJobsRecord) {
  const std::vector<UInt8> stored = CustomisedBlock();
  // More than 186 bytes means that flattened objects follow the classic copy, so the import has
  // more than the classic fields to work from.
  ASSERT_GT(stored.size(), 186u);
  // The form's classic record prints one copy, portrait.
  PrintRecord plain = NewPrintRecord();
  ASSERT_EQ(ValidatePrintRecordNow(plain), noErr);
  UInt8 classic[120];
  GetClassicPrintRecord(plain, classic);
  DisposePrintHandle(&plain);

  const SInt16 file = CreatePseudoResFile("Disk:Forms.Q7S", 'Q706', 'BAS5');
  ASSERT_GT(file, 0);
  UsePseudoResFile(file);
  AddPseudoResource(HandleOf(stored), 'PSQ7', 9);
  // 66 bytes is one short of the least an import accepts, so this resource is found but refused.
  AddPseudoResource(HandleOf(std::vector<UInt8>(stored.begin(), stored.begin() + 66)), 'PSQ7', 10);
  ASSERT_EQ(PseudoResError(), 0);

  // One copy from page 1 with no last page set: the values a record has when nothing was imported
  // over the classic one.
  const Printed fromClassic{1, 1, kPMPrintAllPages, kPMPortrait};
  const Printed fromStored{3, 2, 5, kPMLandscape};
  struct Case {
    const char* what;
    SInt16 id;
    Printed printed;
    SInt16 idAfter;
  };
  // The id is kept only when the import succeeded. Id 0 skips the lookup, 12 finds nothing, and 10
  // is found but refused; all three end with id 0 and the classic record's settings.
  const Case cases[] = {
      {"the 'PSQ7' settings", 9, fromStored, 9},
      {"no 'PSQ7' (word 0): the classic record", 0, fromClassic, 0},
      {"a missing 'PSQ7': the classic record", 12, fromClassic, 0},
      {"a 'PSQ7' too short: the classic record", 10, fromClassic, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept only to compare handle values: the record may be gone once another has replaced it.
    const PrintRecord before = PrintingSession().defaultRecord;
    LoadFormPrintSettings(classic, c.id);
    PrintRecord now = PrintingSession().defaultRecord;
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, before) << "a new record took the old one's place";
    EXPECT_EQ(PrintedBy(now), c.printed);
    EXPECT_EQ(GetPrintRecordResourceId(now), c.idAfter);
  }
  // With no memory for a new record the job keeps the one it has.
  const PrintRecord kept = PrintingSession().defaultRecord;
  // A budget equal to the bytes already in use leaves no room for a new block, so no record can be
  // made and the load returns before it replaces anything. -1 lifts the limit again.
  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes());
  LoadFormPrintSettings(classic, 9);
  platform::sim::SetMemoryBudget(-1);
  EXPECT_EQ(PrintingSession().defaultRecord, kept);
}

// ---- Blocks exchanged with plug-ins ----

TEST_F(PrintSettingsTest, AnExportedBlockLeavesTheRecordAndImportsAlike) {
  const std::vector<UInt8> block = CustomisedBlock();
  ASSERT_GT(block.size(), 65u);
  // Export moves the handle out of the record, so record and plug-in never hold the same block.
  EXPECT_EQ(GetPrintRecordStoredData(record_), nullptr) << "the plug-in owns it now";

  PrintRecord other = NewPrintRecord();
  Handle h = HandleOf(block);
  EXPECT_TRUE(ImportPrintSettingsBlock(other, h));
  EXPECT_EQ(BytesOf(h), block) << "the caller's block is copied, not taken";
  DisposeHandle(h);
  // record_ still has the customised settings although its block was given away, so it serves as
  // the expected value.
  EXPECT_EQ(PrintedBy(other), PrintedBy(record_));
  DisposePrintHandle(&other);

  // A record still holding a classic record has no block to give.
  UInt8 classic[120];
  GetClassicPrintRecord(record_, classic);
  Handle classicHandle = HandleOf(std::vector<UInt8>(classic, classic + 120));
  EXPECT_EQ(ExportPrintSettingsBlock(classicHandle), nullptr);
  // Export refuses a classic record before touching it, so this is still a plain handle.
  DisposeHandle(classicHandle);
  // No memory for the block: nothing, and nothing left behind.
  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes());
  EXPECT_EQ(ExportPrintSettingsBlock(record_), nullptr);
  platform::sim::SetMemoryBudget(-1);
  EXPECT_EQ(GetPrintRecordStoredData(record_), nullptr);
}

TEST_F(PrintSettingsTest, ImportRefusesBlocksThatAreTooShortOrDoNotApply) {
  const std::vector<UInt8> good = CustomisedBlock();
  struct Case {
    const char* what;
    std::vector<UInt8> block;
  };
  std::vector<UInt8> pastItsEnd = good;
  // The settings length at offset 6 is so close to the largest signed 32-bit number that adding
  // the 186 bytes before it would overflow one.
  platform::WriteBE32(pastItsEnd.data() + 6, 0x7FFFFFF0);
  std::vector<UInt8> unknownKind = good;
  platform::WriteBE16(unknownKind.data() + 14, 9);
  // The first two blocks fail the import's own size test. The others are long enough to be copied
  // into the record and are refused only by ApplyStoredPrintSettings, after which the record must
  // drop the copy.
  const Case cases[] = {
      {"65 bytes", std::vector<UInt8>(good.begin(), good.begin() + 65)},
      {"66 bytes", std::vector<UInt8>(good.begin(), good.begin() + 66)},
      {"67 bytes, too short for its classic copy",
       std::vector<UInt8>(good.begin(), good.begin() + 67)},
      {"lengths past its end", pastItsEnd},
      {"an unknown kind", unknownKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record held a good block before: a refused one leaves none.
    Handle before = HandleOf(good);
    ASSERT_TRUE(ImportPrintSettingsBlock(record_, before));
    DisposeHandle(before);
    Handle h = HandleOf(c.block);
    EXPECT_FALSE(ImportPrintSettingsBlock(record_, h));
    DisposeHandle(h);
    EXPECT_EQ(GetPrintRecordStoredData(record_), nullptr);
  }
  // A null block counts as size 0 and takes the same path as one that is too short.
  EXPECT_FALSE(ImportPrintSettingsBlock(record_, nullptr));
}

TEST_F(PrintSettingsTest, ABlockThatCannotBeCopiedInIsNotAppliedStale) {
  const std::vector<UInt8> held = CustomisedBlock();
  // A larger block: the classic copy's settings, with room after it.
  std::vector<UInt8> larger = held;
  // Offset 14 is the kind word.
  platform::WriteBE16(larger.data() + 14, 0);
  // The extra 512 bytes force the record's existing block to grow, which is the step that has to
  // fail in the first pass.
  larger.resize(held.size() + 512, 0);
  for (bool memoryShort : {true, false}) {
    SCOPED_TRACE(memoryShort ? "no memory to grow the record's block" : "memory enough");
    Handle before = HandleOf(held);
    ASSERT_TRUE(ImportPrintSettingsBlock(record_, before));
    DisposeHandle(before);
    Handle h = HandleOf(larger);
    // Armed only after `h` has been made, so the failure hits the import and not the test's own
    // block.
    if (memoryShort) platform::sim::FailAllocationAfter(1);
    EXPECT_EQ(ImportPrintSettingsBlock(record_, h), !memoryShort);
    // Disarmed before anything else asks for memory; the next pass needs its allocations to
    // succeed.
    platform::sim::FailAllocationAfter(0);
    DisposeHandle(h);
    Handle now = GetPrintRecordStoredData(record_);
    if (memoryShort)
      EXPECT_EQ(now, nullptr) << "the old block is not taken for the new one";
    else
      EXPECT_EQ(BytesOf(now), larger);
  }
}

TEST_F(PrintSettingsTest, ABlockOfTheOtherOrderIsTurnedInPlace) {
  const std::vector<UInt8> flattened = {'Q', '7', 'P', 'S', 0, 1, 2, 3};
  // 186 + 8 + 0 = 194 is exactly the block's size, so the length check passes with nothing to
  // spare.
  std::vector<UInt8> bytes = OtherOrderBlock(flattened, 8);
  Handle block = HandleOf(bytes);
  ASSERT_EQ(SwapPrintSettingsBlock(block), noErr);
  const UInt8* b = reinterpret_cast<const UInt8*>(*block);
  EXPECT_EQ(platform::ReadBE32(b), 66u);
  EXPECT_EQ(platform::ReadBE16(b + 4), 1u);
  EXPECT_EQ(platform::ReadBE32(b + 6), 8u);
  EXPECT_EQ(platform::ReadBE32(b + 10), 0u);
  EXPECT_EQ(platform::ReadBE32(b + 16), 4u);
  EXPECT_EQ(platform::ReadBE32(b + 20), 2u);
  EXPECT_EQ(platform::ReadBE32(b + 24), 3u);
  EXPECT_EQ(platform::ReadBE16(b + 28), kPMLandscape);
  EXPECT_EQ(platform::ReadBEDouble(b + 30), 75.0);
  EXPECT_EQ(platform::ReadBE16(b + 38), kPMGray);
  EXPECT_EQ(platform::ReadBEDouble(b + 40), 300.0);
  EXPECT_EQ(platform::ReadBEDouble(b + 48), 300.0);
  const UInt8* c = b + 66;
  EXPECT_EQ(platform::ReadBE16(c), 3u);
  EXPECT_EQ(SInt16(platform::ReadBE16(c + 16)), -18);
  // The last word of the paper rectangle, its right side, shows that the swap covers the rectangle
  // to its end.
  EXPECT_EQ(platform::ReadBE16(c + 22), 774u);
  EXPECT_EQ(c[30], 0x5A) << "bytes between the fields stay";
  EXPECT_EQ(platform::ReadBE16(c + 62), 2u);
  EXPECT_EQ(platform::ReadBE16(c + 66), 4u);
  EXPECT_EQ(platform::ReadBE32(c + 70), 0x01020304u);
  EXPECT_EQ(std::memcmp(b + 186, flattened.data(), flattened.size()), 0)
      << "the flattened objects are ours already";

  // Turned, it is one of ours: the classic copy applies (the flattened
  // objects here are not whole ones).
  SetHandleSize(block, 186);
  // The length must follow the cut: 186 + 8 would now reach past the end of a 186-byte block.
  platform::WriteBE32(*block + 6, 0);
  EXPECT_TRUE(ImportPrintSettingsBlock(record_, block));
  EXPECT_EQ(PrintedBy(record_), (Printed{4, 2, 3, kPMLandscape}));
  // Turning it again would make it the other order's: refused.
  const std::vector<UInt8> ours = BytesOf(block);
  // Read as little-endian, our 66 becomes 0x42000000, which is not the classic offset, so the
  // block is refused before a byte is moved.
  EXPECT_EQ(SwapPrintSettingsBlock(block), paramErr);
  EXPECT_EQ(BytesOf(block), ours);
  DisposeHandle(block);
}

TEST_F(PrintSettingsTest, ASwappedBlockOfAnotherOriginIsRefusedAndLeftAsItWas) {
  // Builds an acceptable block and applies one change to it, so each refusal has a single cause.
  // The parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
  auto with = [](void (*alter)(std::vector<UInt8>&)) {
    std::vector<UInt8> b = OtherOrderBlock();
    alter(b);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<UInt8> block;
  };
  // In the lengths case the sum has to be taken in 64 bits: in 32 bits, 186 + 0xFFFFFFFF would
  // wrap to 185 and seem to fit into the 186 bytes.
  const Case cases[] = {
      {"shorter than its header", with([](std::vector<UInt8>& b) { b.resize(185); })},
      {"another classic offset",
       with([](std::vector<UInt8>& b) { platform::WriteLE32(b.data(), 70); })},
      {"another version",
       with([](std::vector<UInt8>& b) { platform::WriteLE16(b.data() + 4, 2); })},
      {"flattened lengths past its end",
       with([](std::vector<UInt8>& b) { platform::WriteLE32(b.data() + 10, 0xFFFFFFFF); })},
      {"already in our order", with([](std::vector<UInt8>& b) {
         platform::WriteBE32(b.data(), 66);
         platform::WriteBE16(b.data() + 4, 1);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle block = HandleOf(c.block);
    EXPECT_EQ(SwapPrintSettingsBlock(block), paramErr);
    EXPECT_EQ(BytesOf(block), c.block);
    DisposeHandle(block);
  }
  EXPECT_EQ(SwapPrintSettingsBlock(nullptr), paramErr);
}

// Blocks from plug-ins and structures, mutated at random (seeded): a block
// is either taken whole or refused without a trace, never read past its end.
TEST_F(PrintSettingsTest, MutatedBlocksAreTakenWholeOrRefusedWithoutATrace) {
  const std::vector<UInt8> ours = CustomisedBlock();
  const std::vector<UInt8> theirs = OtherOrderBlock();
  // The fixed seed repeats the same sequence, so a failing case number can be looked up again.
  std::mt19937 random(20261221);
  // Takes its argument by value, so the original blocks stay whole for every round. It needs a
  // block that is not empty, as the sizes are used as divisors.
  auto mutate = [&](std::vector<UInt8> b) {
    switch (random() % 3) {
      case 0:  // a few bytes of the header changed
        // Changes one to four bytes. The first 90 bytes take in the header fields and the first 24
        // of the classic copy.
        for (int n = 1 + int(random() % 4); n > 0; --n)
          b[random() % std::min<size_t>(b.size(), 90)] = UInt8(random());
        break;
      case 1:  // cut short
        // The remainder is always less than the size, so at least one byte goes, and the result
        // may be empty.
        b.resize(random() % b.size());
        break;
      default:  // a length word anywhere in 0 to 0xFFFFFFFF
        platform::WriteBE32(b.data() + (random() % 2 ? 6 : 10), UInt32(random()));
        break;
    }
    return b;
  };
  int taken = 0, refused = 0;
  for (int i = 0; i < 300; ++i) {
    const std::vector<UInt8> imported = mutate(ours);
    Handle h = HandleOf(imported);
    if (ImportPrintSettingsBlock(record_, h)) {
      ++taken;
      EXPECT_NE(GetPrintRecordStoredData(record_), nullptr);
      // A block that was taken must not leave a record that validates and yet prints zero copies.
      EXPECT_FALSE(ValidatePrintRecord(record_) && PrintedBy(record_).copies == 0);
    } else {
      ++refused;
      // A block taken in an earlier round may still be in the record, so null here also shows that
      // a refusal drops the old one.
      EXPECT_EQ(GetPrintRecordStoredData(record_), nullptr) << "case " << i;
    }
    DisposeHandle(h);

    const std::vector<UInt8> swapped = mutate(theirs);
    Handle s = HandleOf(swapped);
    if (SwapPrintSettingsBlock(s) == noErr) {
      (void)ImportPrintSettingsBlock(record_, s);
    } else {
      EXPECT_EQ(BytesOf(s), swapped) << "case " << i;
    }
    DisposeHandle(s);
  }
  // Without both counts the loop could pass while every block went the same way.
  EXPECT_GT(taken, 0);
  EXPECT_GT(refused, 0);
}

// ---- The job's name on paper ----

// A process prints one page to the printer; the file it lands in, in the
// printer's folder, is named after the document's job name.
class PrintedJobNameTest : public shell::test::SchedulerFixture {
 protected:
  // The folder must exist before printing is pointed at it, and both come before the default
  // record that the job prints with.
  void SetUp() override {
    SchedulerFixture::SetUp();
    ResetPrintJob();
    folder_ = platform::test::MakeTempFolder("q7jobname.");
    ASSERT_FALSE(folder_.empty());
    platform::draw::PrintingPlaces().printedFolder = [](FSRef* folder) {
      return FSMakeRefFromColonPath(platform::ColonPathFromPosix(folder_), folder) == noErr;
    };
    ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
  }
  void TearDown() override {
    ResetPrintJob();
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    // Removed only after printing has been reset, so nothing is still directed into it.
    platform::test::RemoveTempFolder(folder_);
    SchedulerFixture::TearDown();
  }

  // One page through the job in a process of its own, named as `step` says.
  bool PrintOnePage(std::function<void()> step) {
    // `step` runs inside the new process just before the job begins, because a name has to be
    // proposed by then to reach the document. It is captured by value, so the process has its own
    // copy.
    static const unsigned char kName[] = "\007Printer";
    return RunToEnd(kName, [step] {
      step();
      // The lambda returns nothing, so a job that fails to begin is noticed only by the file that
      // is not there.
      if (BeginPrintJob() != noErr) return;
      StartPrintPage();
      FinishPrintPage();
      EndPrintDocument();
      EndPrintJob();
    });
  }
  static bool Printed(const std::string& name) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the PDF signature.
    return platform::test::ReadWholeFile(folder_ + "/" + name).rfind("%PDF", 0) == 0;
  }

  // Static because the printedFolder lambda captures nothing and still has to reach it.
  static inline std::string folder_;
};

TEST_F(PrintedJobNameTest, TheDocumentIsNamedAfterTheLanguagesNameElseTheProposedOne) {
  // Static storage lets the lambdas below use the names without capturing them, and keeps them in
  // place while the process runs. An octal escape takes at most three digits, so \011 is 9, the
  // length of "Customers".
  static const unsigned char kTable[] =
      "\011"
      "Customers";
  static const unsigned char kLanguage[] =
      "\010"
      "Invoices";
  ASSERT_TRUE(PrintOnePage([] { SetPrintJobNameBuffer(kTable); }));
  EXPECT_TRUE(Printed("Customers 1.pdf"));
  ASSERT_TRUE(PrintOnePage([] {
    // The job state is shared with the test body, so the override outlives the process and is
    // taken back at the end.
    PrintJob().jobNameOverride = kLanguage;
    SetPrintJobNameBuffer(kTable);
  }));
  EXPECT_TRUE(Printed("Invoices 1.pdf"));
  // "Customers 1.pdf" is there from the first run, so a second document of that name is looked for
  // under number 2.
  EXPECT_FALSE(Printed("Customers 2.pdf"));
  PrintJob().jobNameOverride = nullptr;
}

}  // namespace
}  // namespace reports
