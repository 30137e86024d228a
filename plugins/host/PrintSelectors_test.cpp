/*
 * Runs the print selectors through the host entry point, first with no print record and then with
 * one made as at start-up. The blocks are filled with marker values beforehand, so a value that
 * was cleared, changed or left alone can be told apart afterwards. The fixture's tests change the
 * shared print record and compare it with the block's answers, and the destination test also looks
 * at the files on disk. Each fixture test gets its own temporary folder, and the shared printing
 * state is reset after it.
 */
#include "plugins/host/PrintSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/system/PrintRecords.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Printing.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

// Without printing every print selector says so, and none leaves a value
// the caller could take for a print record, a session or a file.
TEST(PrintSelectorsTest, WithoutPrintingEachSelectorSaysPrintingIsNotSetUp) {
  // The bytes are never filled in: without a print record no selector gets as far as reading them.
  Handle given = NewHandle(80);
  struct Case {
    SInt32 selector;
    bool handleGiven;
    SInt16 error;
    // For example, 1 for selector 582 means the values end as 100, 0, 0, 0.
    int firstCleared;  // value1..value4 from this one (0-based) cleared; 4 none
    bool handleCleared;
    SInt32 ok;  // the OK value afterwards (-7 untouched)
  };
  // Selector 584 is listed twice because it checks for a handle before it checks the set-up: 0
  // with a handle, -1 without. Selectors 130, 583 and 563 do not write the error word themselves,
  // so their 0 shows that the entry point replaced the 55.
  const Case cases[] = {
      {130, true, 0, 0, true, -7},  {581, true, 0, 0, true, -7},  {582, true, 0, 1, false, -7},
      {583, true, 0, 4, false, -7}, {584, true, 0, 1, false, -7}, {584, false, -1, 1, false, -7},
      {563, true, 0, 4, false, 0},  {564, true, 1, 4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    HostParamBlock block;
    block.handleOrPtr = c.handleGiven ? given : nullptr;
    // Different numbers, so a value moved to the wrong place is noticed as well as one cleared.
    for (int i = 0; i < 4; ++i) block.longs[i] = 100 + i;
    block.text[0] = 3;
    block.error = 55;
    ProcessOKValue() = -7;
    HostEntryPoint(-c.selector, &block);
    EXPECT_EQ(block.error, c.error);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(block.longs[i], i >= c.firstCleared ? 0 : 100 + i) << i;
    // Null is expected when the selector clears the handle or none was given; otherwise the same
    // handle must still be there.
    EXPECT_EQ(block.handleOrPtr, c.handleCleared || !c.handleGiven ? nullptr : given);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    if (c.selector == 563) {
      EXPECT_EQ(block.text[0], 0) << "no printer: an empty identifier";
    }
  }
  DisposeHandle(given);
  // Empties the selector table so that later tests do not depend on this one.
  ResetHostSelectorsForTests();
}

}  // namespace
}  // namespace plugins

namespace plugins {
namespace {

// The selectors over the program's print record, made as start-up makes it.
class PrintSelectorsSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
    record_ = PrintingSession().defaultRecord;
    ASSERT_NE(record_, nullptr);
    folder_ = platform::test::MakeTempFolder("q7printsel.");
    ASSERT_FALSE(folder_.empty());
    // The database's own files, as the application protects them.
    platform::draw::PrintingPlaces().isProtectedFile = [](const FSRef& file) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // "Base.Q7S" is protected, "a.pdf" is not.
      return FSRefGetName(file).rfind("Base.", 0) == 0;
    };
  }
  // GoogleTest calls this even when an ASSERT in SetUp failed, so the record may be null and the
  // folder name empty here.
  void TearDown() override {
    ResetHostSelectorsForTests();
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    platform::test::RemoveTempFolder(folder_);
  }

  // The addresses are only non-null markers to compare against and must not be followed. The text
  // may be at most 255 bytes, as its length is stored in one byte.
  static HostParamBlock Block(void* handle = nullptr, std::string_view text = {}) {
    HostParamBlock block;
    block.handleOrPtr = handle;
    for (int i = 0; i < 4; ++i) {
      block.longs[i] = 100 + i;
      block.longAddresses[i] = &block;
    }
    block.text[0] = UInt8(text.size());
    text.copy(reinterpret_cast<char*>(block.text + 1), text.size());
    block.error = 55;
    return block;
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
  UInt32 Copies() {
    UInt32 n = 0;
    EXPECT_EQ(PMGetCopies(GetPrintRecordSettings(record_), &n), noErr);
    return n;
  }
  // A failed ASSERT leaves only this helper; the test that called it goes on.
  void SetCopies(UInt32 n) {
    ASSERT_EQ(PMSetCopies(GetPrintRecordSettings(record_), n, false), noErr);
    ASSERT_EQ(ValidatePrintRecordNow(record_), noErr);
  }
  // Takes names with colons between folders, such as "sub:b.ps", while Exists takes the same file
  // as "sub/b.ps".
  std::string Colon(const std::string& name) const {
    return platform::ColonPathFromPosix(folder_) + ":" + name;
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(folder_ + "/" + name);
  }

  // Borrowed from the printing session, so the tests do not dispose of it.
  PrintRecord record_ = nullptr;
  std::string folder_;
};

TEST_F(PrintSelectorsSetUpTest, PrintingObjectsAreTheRecordsOwnValidated) {
  // The settings must exist before the copies can be set in them. SetCopies is not used for the 0
  // because it validates the record, which has to be still invalid when the selector runs.
  EnsurePrintObjects(record_);
  // Settings that cannot print are replaced by the defaults first.
  ASSERT_EQ(PMSetCopies(GetPrintRecordSettings(record_), 0, false), noErr);
  HostParamBlock block = Block();
  HostEntryPoint(-130, &block);
  ASSERT_NE(block.handleOrPtr, nullptr);
  // The same handle, not an equal copy, so there is nothing here for the test to dispose of.
  EXPECT_EQ(block.handleOrPtr, GetOldPrintRecordHandle(record_)) << "the record keeps it";
  EXPECT_EQ(GetHandleSize(static_cast<Handle>(block.handleOrPtr)), kClassicPrintRecordSize);
  EXPECT_EQ(block.longAddresses[0], GetPrintRecordSettings(record_));
  EXPECT_EQ(block.longAddresses[1], GetPrintRecordPageFormat(record_));
  EXPECT_EQ(block.longAddresses[2], PrintingSession().session);
  // Only three addresses are filled in; the fourth must have lost its marker.
  EXPECT_EQ(block.longAddresses[3], nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(block.longs[i], 0) << i;
  // The 0 copies set above have become 1, which shows that validation ran before the settings were
  // handed out.
  EXPECT_EQ(Copies(), 1u);
}

// Settings saved by 581 come back through 582; a block too short for
// settings drops the record's saved ones.
TEST_F(PrintSelectorsSetUpTest, SettingsGoOutAndComeBackAsBlocks) {
  // The saved block holds 3 copies, a number neither the reset (1) nor the loop's own start value
  // (2) can produce.
  SetCopies(3);
  HostParamBlock out = Block();
  HostEntryPoint(-581, &out);
  ASSERT_EQ(out.error, 1);
  Handle saved = static_cast<Handle>(out.handleOrPtr);
  ASSERT_NE(saved, nullptr);
  EXPECT_GT(GetHandleSize(saved), 65);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.longAddresses[i], nullptr) << i;

  // One byte short of the 67 that settings need, so it tests the limit itself.
  Handle shortBlock = NewHandleClear(66);
  // The order matters: no block that applies follows the 66-byte one, so the check after the loop
  // still sees the stored data gone.
  const struct {
    const char* what;
    Handle handle;
    SInt32 resetRange;
    SInt16 error;
    UInt32 copies;  // afterwards
  } cases[] = {
      {"the saved settings", saved, 0, 1, 3},
      {"the saved settings with the job's range reset", saved, 1, 1, 1},
      {"the saved settings again", saved, 0, 1, 3},
      {"a block of 66 bytes", shortBlock, 0, -1, 3},
      {"no block", nullptr, 0, -1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No case that succeeds ends with 2 copies, so finding 2 afterwards means the settings were
    // left alone.
    SetCopies(2);
    HostParamBlock in = Block(c.handle);
    in.longs[0] = c.resetRange;
    HostEntryPoint(-582, &in);
    EXPECT_EQ(in.error, c.error);
    EXPECT_EQ(in.handleOrPtr, c.handle) << "the block stays the caller's";
    EXPECT_EQ(in.longs[0], c.resetRange);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(in.longs[i], 0) << i;
    // The `copies` column counts only when the error is 1; the 3 in the two refused rows is not
    // used.
    EXPECT_EQ(Copies(), c.error == 1 ? c.copies : 2u);
  }
  EXPECT_EQ(GetPrintRecordStoredData(record_), nullptr) << "dropped by the 66-byte block";
  DisposeHandle(shortBlock);
  // Block 581 gave this handle to the test, and 582 only read it, so it is freed here.
  DisposeHandle(saved);
}

TEST_F(PrintSelectorsSetUpTest, DestinationOfTheNextJob) {
  // Serves two cases: a folder to make a file in, and a folder wrongly named as the file.
  std::filesystem::create_directories(folder_ + "/sub");
  // Kind 7 is above the last kind, 6, and is refused before the path is read, so "c.pdf" is never
  // made. The preview needs no path and still counts as chosen.
  const struct {
    const char* what;
    SInt32 kind;
    std::string path;
    bool chosen;       // the record takes it
    const char* made;  // the file made, if any
  } cases[] = {
      {"a PDF file", 3, Colon("a.pdf"), true, "a.pdf"},
      {"PostScript in a folder", 2, Colon("sub:b.ps"), true, "sub/b.ps"},
      {"an unknown kind makes no file", 7, Colon("c.pdf"), false, nullptr},
      {"a file kind without a path", 3, "", false, nullptr},
      {"a missing folder", 3, Colon("none:d.pdf"), false, nullptr},
      {"a folder itself", 3, Colon("sub"), false, nullptr},
      {"the database's own file", 3, Colon("Base.Q7S"), false, nullptr},
      {"the preview", 5, "", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the plain printer before each case, so a refused request must end as the printer
    // with no path. The path goes first, as in the selector itself.
    IgnoreStatus(SetPrintDestinationPath(record_, nullptr), "a live record");
    IgnoreStatus(SetPrintDestinationKind(record_, kPrintDestinationPrinter), "a live record");
    HostParamBlock block = Block(nullptr, c.path);
    block.longs[0] = c.kind;
    block.longs[1] = 0;
    HostEntryPoint(-583, &block);
    EXPECT_EQ(GetPrintDestinationKind(record_), c.chosen ? c.kind : kPrintDestinationPrinter);
    CFStringRef path = GetPrintDestinationPath(record_);
    char text[512] = "";
    if (path) {
      CFStringGetCString(path, text, sizeof text, kCFStringEncodingUTF8);
      CFRelease(path);
    }
    // A chosen file must come back as the same colon path that went in; the preview is chosen too
    // but has no path.
    EXPECT_EQ(std::string(text), c.chosen && c.made ? c.path : "");
    if (c.made) {
      EXPECT_TRUE(Exists(c.made));
    }
  }
  // A refusal must also leave the disk alone, not just the record.
  EXPECT_FALSE(Exists("c.pdf"));
  EXPECT_FALSE(Exists("Base.Q7S"));

  // Settings named with 'PDST' are taken only when they are the record's.
  HostParamBlock foreign = Block(nullptr, Colon("e.pdf"));
  foreign.longs[0] = 3;
  foreign.longs[1] = SInt32('PDST');
  // The block's own address stands for settings that are not the record's.
  foreign.longAddresses[2] = &foreign;
  HostEntryPoint(-583, &foreign);
  // The preview was the loop's last case, so finding it here means the refused request changed
  // nothing.
  EXPECT_EQ(GetPrintDestinationKind(record_), kPrintDestinationPreview);
  EXPECT_FALSE(Exists("e.pdf"));
  // Differs from the refused block only in the settings address, so that address alone decides.
  HostParamBlock own = Block(nullptr, Colon("e.pdf"));
  own.longs[0] = 3;
  own.longs[1] = SInt32('PDST');
  own.longAddresses[2] = GetPrintRecordSettings(record_);
  HostEntryPoint(-583, &own);
  EXPECT_EQ(GetPrintDestinationKind(record_), kPrintDestinationPdf);
  EXPECT_TRUE(Exists("e.pdf"));
}

// A plug-in of the other byte order turns its block into ours (584) and
// sets the settings from it (582). A block already in our order does not
// read as one once turned: refused and left as it was.
TEST_F(PrintSelectorsSetUpTest, ConversionTurnsAForeignBlockAndRefusesOurs) {
  // A stored block of the other order that applies its classic copy (kind
  // 0): first page 2, last page 3, 4 copies.
  std::vector<UInt8> foreign(186, 0);
  // Writes the low byte first: 774 becomes the bytes 6 and 3, and -18 becomes 0xEE and 0xFF. The
  // block starts as zeros, so a small 32-bit value needs only its low half written.
  const auto le16 = [&](size_t at, UInt16 v) {
    foreign[at] = UInt8(v);
    foreign[at + 1] = UInt8(v >> 8);
  };
  // The classic copy starts at byte 66, which leaves 120 of the 186 bytes for it.
  le16(0, 66);  // the classic copy's offset, 32 bits
  le16(4, 1);   // the version
  le16(66, 3);  // the classic record: its version, its paper, pages and copies
  le16(66 + 16, UInt16(-18));
  le16(66 + 18, UInt16(-18));
  le16(66 + 20, 774);
  le16(66 + 22, 594);
  // Counted from the start of the block, the two page numbers lie at bytes 128 and 130 and the
  // copies at 132.
  le16(66 + 62, 2);
  le16(66 + 64, 3);
  le16(66 + 66, 4);
  Handle theirs = NewHandle(Size(foreign.size()));
  std::memcpy(*theirs, foreign.data(), foreign.size());
  HostParamBlock turn = Block(theirs);
  HostEntryPoint(-584, &turn);
  EXPECT_EQ(turn.error, 1);
  // The marker is still there: 584 clears from value2 on and leaves value1.
  EXPECT_EQ(turn.longs[0], 100);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(turn.longs[i], 0) << i;
  // The same handle goes on to 582, as the conversion works in place.
  HostParamBlock set = Block(theirs);
  // The marker 100 would count as a request to reset the range, and the pages and copies checked
  // below would be lost.
  set.longs[0] = 0;
  HostEntryPoint(-582, &set);
  EXPECT_EQ(set.error, 1);
  UInt32 first = 0, last = 0;
  EXPECT_EQ(PMGetFirstPage(GetPrintRecordSettings(record_), &first), noErr);
  EXPECT_EQ(PMGetLastPage(GetPrintRecordSettings(record_), &last), noErr);
  EXPECT_EQ(Copies(), 4u);
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(last, 3u);
  DisposeHandle(theirs);

  HostParamBlock out = Block();
  HostEntryPoint(-581, &out);
  Handle ours = static_cast<Handle>(out.handleOrPtr);
  ASSERT_NE(ours, nullptr);
  // Copied with an explicit length, since the block may hold zero bytes, to compare after the
  // refused conversion.
  const std::string before(*ours, size_t(GetHandleSize(ours)));
  HostParamBlock block = Block(ours);
  HostEntryPoint(-584, &block);
  EXPECT_EQ(block.error, -1);
  EXPECT_EQ(std::string(*ours, size_t(GetHandleSize(ours))), before);
  // Printing is set up this time, so the -1 can only come from the missing handle.
  HostParamBlock none = Block();
  HostEntryPoint(-584, &none);
  EXPECT_EQ(none.error, -1);
  DisposeHandle(ours);
}

TEST_F(PrintSelectorsSetUpTest, CurrentPrinterIsReadAndChosen) {
  // Old text in the block shows whether both the length and the characters are replaced.
  HostParamBlock current = Block(nullptr, "stale");
  // Neither of the two answers, 0 and 1, so the selector must have written the value checked
  // below.
  ProcessOKValue() = 7;
  HostEntryPoint(-563, &current);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(current.text + 1), current.text[0]),
            kQ7PrinterName);
  EXPECT_EQ(ProcessOKValue(), 1);
  // A printer is found by its name or its id; an unknown name and an empty one are both refused
  // with error 1 and OK 0.
  const struct {
    const char* name;
    SInt16 error;
  } cases[] = {{kQ7PrinterName, 0}, {kQ7PrinterId, 0}, {"Office Laser", 1}, {"", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostParamBlock block = Block(nullptr, c.name);
    ProcessOKValue() = 7;
    HostEntryPoint(-564, &block);
    EXPECT_EQ(block.error, c.error);
    EXPECT_EQ(ProcessOKValue(), c.error == 0 ? 1 : 0);
  }
}

}  // namespace
}  // namespace plugins
