/*
 * Checks the print-record layer from new records and stored blocks through to finished jobs and
 * dialogs. The fixture retains the shared session, makes one record, and undoes both in reverse
 * order after the test. Most tests set values directly on the Printing Manager objects a record
 * hands out, then compare a snapshot of printed values, the fields at the start of the handle, or
 * big-endian bytes of a block. The session state is program-wide, so a test that drops its last
 * user must retain it again before it ends. A block given to a record belongs to that record,
 * which is why stored blocks are copied before they are handed over.
 */
#include "framework/system/PrintRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"

namespace {

// Returns a new string that the caller must release with CFRelease.
CFStringRef RecordText(const std::string& utf8) {
  return CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
}

// Null gives an empty string, so a missing id or path can be compared like any other text. The
// buffer takes 511 bytes of UTF-8 and a terminator. The string passed in is not released.
std::string RecordUtf8(CFStringRef text) {
  char buffer[512] = {};
  if (text) CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// What a record prints with, to compare two records.
struct PrintedValues {
  UInt32 copies = 0, first = 0, last = 0;
  PMColorMode color = 0;
  PMOrientation orientation = 0;
  double scale = 0;
  // The scale is compared exactly, so a percentage must survive being stored and read back as a
  // double without any rounding.
  bool operator==(const PrintedValues&) const = default;
};

// Reads through the record's accessors, so it sees the live settings and page format rather than
// the classic copy. A getter that writes nothing leaves its field at zero.
PrintedValues PrintedValuesOf(PrintRecord record) {
  PrintedValues p;
  PMPrintSettings s = GetPrintRecordSettings(record);
  PMPageFormat f = GetPrintRecordPageFormat(record);
  PMGetCopies(s, &p.copies);
  PMGetFirstPage(s, &p.first);
  PMGetLastPage(s, &p.last);
  PMGetColorMode(s, &p.color);
  PMGetOrientation(f, &p.orientation);
  PMGetScale(f, &p.scale);
  return p;
}

class PrintRecordsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    dir_ = platform::test::MakeTempFolder("q7print.");
    ASSERT_FALSE(dir_.empty());
    // The session is retained before the record is made, and TearDown disposes of the record while
    // that user still holds the session.
    RetainPrintSession();
    record_ = NewPrintRecord();
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    DisposePrintHandle(&record_);
    ReleasePrintSession();
    // A retain without its release, or the reverse, shows up here: the fixture's own release must
    // take the count from 1 to 0.
    EXPECT_EQ(PrintingSession().users, 0);
    platform::sim::EndResponderScript();
    platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
  }

  // A validated record printing 3 copies of pages 2 to 5, landscape at 80 %.
  void Customise(PrintRecord record) {
    // Validation gives the record its settings and page format; the setters below write straight
    // into those objects and need them to exist.
    ASSERT_EQ(ValidatePrintRecordNow(record), noErr);
    PMSetCopies(GetPrintRecordSettings(record), 3, false);
    PMSetFirstPage(GetPrintRecordSettings(record), 2, false);
    PMSetLastPage(GetPrintRecordSettings(record), 5, false);
    PMSetColorMode(GetPrintRecordSettings(record), kPMGray);
    PMSetOrientation(GetPrintRecordPageFormat(record), kPMLandscape, false);
    PMSetScale(GetPrintRecordPageFormat(record), 80.0);
  }

  // The stored block of the customised record_, which the record owns.
  Handle StoreCustomised() {
    Customise(record_);
    // EXPECT is needed because a fatal assertion cannot be used in a function that returns a
    // value. After a failed store the caller may get null, which AlteredCopy accepts.
    EXPECT_EQ(StorePrintSettings(record_), noErr);
    return GetPrintRecordStoredData(record_);
  }

  // A copy of a stored block, changed by alter; null when the copy could not be made.
  static Handle AlteredCopy(Handle stored, void (*alter)(Handle block)) {
    // HandToHand replaces the handle variable it is given with a handle to the copy, so it starts
    // as the original and ends as the duplicate. The record's own block stays as it was and each
    // case can start from it again.
    Handle block = stored;
    if (!stored || HandToHand(&block) != noErr) return nullptr;
    alter(block);
    return block;
  }

  // Destinations are given as colon paths, while the tests look at the same files through POSIX
  // paths under dir_.
  std::string Colon(const std::string& name) const {
    return platform::ColonPathFromPosix(dir_ + "/" + name);
  }

  std::string dir_;
  PrintRecord record_ = nullptr;
};

TEST_F(PrintRecordsTest, ANewRecordIsZeroFilledWithItsStartValues) {
  ASSERT_EQ(GetHandleSize(record_), 120);
  // This reference points into a relocatable block, so it is good only while the handle is neither
  // moved, resized nor disposed of.
  const PrintRecordFields& f = *reinterpret_cast<PrintRecordFields*>(*record_);
  EXPECT_EQ(f.classicMarker, 0);
  // Starting as changed makes the first request for the classic record build one.
  EXPECT_EQ(f.changed, 1);
  EXPECT_EQ(f.fresh, 1);
  EXPECT_EQ(f.destinationKind, kPrintDestinationPrinter);
  EXPECT_EQ(f.settings, nullptr);
  const auto* bytes = reinterpret_cast<const UInt8*>(*record_);
  // Counts the zero bytes after the fields and expects the whole tail. With 8-byte pointers and
  // natural alignment the fields take 88 bytes, which leaves 32 zeros.
  EXPECT_EQ(std::count(bytes + sizeof(PrintRecordFields), bytes + 120, 0),
            SInt64(120 - sizeof(PrintRecordFields)));
}

TEST_F(PrintRecordsTest, TheSessionLivesWhileItHasUsers) {
  EXPECT_EQ(PrintingSession().users, 1);
  PMPrintSession session = PrintingSession().session;
  // The count goes 1, 2, 1, 0. The second retain must reuse the session, the first release must
  // leave it alone, and the last one forgets both the session and its resource file.
  RetainPrintSession();
  EXPECT_EQ(PrintingSession().session, session);
  EXPECT_EQ(PrintingSession().users, 2);
  ReleasePrintSession();
  EXPECT_NE(GetPrinterResFile(), -1);
  ReleasePrintSession();
  EXPECT_EQ(PrintingSession().session, nullptr);
  EXPECT_EQ(GetPrinterResFile(), -1);
  RetainPrintSession();  // for the fixture's release
}

TEST_F(PrintRecordsTest, StoredSettingsAppliedToAFreshRecordPrintTheSame) {
  Customise(record_);
  ASSERT_EQ(StorePrintSettings(record_), noErr);
  Handle block = GetPrintRecordStoredData(record_);
  ASSERT_NE(block, nullptr);
  const auto* b = reinterpret_cast<const UInt8*>(*block);
  // The lengths of the two flattened objects, which follow the classic copy from byte 186 to the
  // end of the block.
  const UInt32 l1 = platform::ReadBE32(b + 6), l2 = platform::ReadBE32(b + 10);
  EXPECT_EQ(platform::ReadBE32(b), 66u);
  EXPECT_EQ(platform::ReadBE16(b + 4), 1u);
  EXPECT_EQ(platform::ReadBE16(b + 14), 1u) << "always stored as kind 1";
  EXPECT_EQ(platform::ReadBE32(b + 16), 3u);
  EXPECT_EQ(platform::ReadBE32(b + 20), 2u);
  EXPECT_EQ(platform::ReadBE32(b + 24), 5u);
  EXPECT_EQ(platform::ReadBE16(b + 28), kPMLandscape);
  EXPECT_EQ(platform::ReadBEDouble(b + 30), 80.0);
  EXPECT_EQ(platform::ReadBE16(b + 38), kPMGray);
  EXPECT_EQ(platform::ReadBEDouble(b + 40), 300.0);
  EXPECT_EQ(platform::ReadBEDouble(b + 48), 300.0);
  EXPECT_EQ(std::count(b + 56, b + 66, 0), 10);
  // Nothing may follow the two objects: with lengths of 1000 and 500, for example, the block would
  // be exactly 1686 bytes.
  EXPECT_EQ(GetHandleSize(block), Size(186 + l1 + l2));
  // The copy at 66 must be the same 120 bytes the record answers as its classic record, because
  // applying the block compares classic copies to decide which source wins.
  EXPECT_EQ(std::memcmp(b + 66, *GetOldPrintRecordHandle(record_), 120), 0);

  PrintRecord fresh = NewPrintRecord();
  Handle copy = block;
  // The fresh record will own the block it is given. Without a copy, both records would dispose of
  // the same handle.
  ASSERT_EQ(HandToHand(&copy), noErr);
  SetPrintRecordStoredData(fresh, copy);
  ASSERT_EQ(ApplyStoredPrintSettings(fresh), noErr);
  EXPECT_EQ(PrintedValuesOf(fresh), PrintedValuesOf(record_));
  // The handle now belongs to the fresh record but can still be read here. The kind word would
  // have become 0 had the classic copy been used instead of the flattened objects.
  EXPECT_EQ(platform::ReadBE16(*copy + 14), 1u) << "the classic copies agreed";
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*fresh)->fresh, 0);
  DisposePrintHandle(&fresh);
}

// Blocks as a form or report holds them, altered the ways that matter.
TEST_F(PrintRecordsTest, AStoredBlockIsAppliedByItsKind) {
  const Handle stored = StoreCustomised();
  struct Case {
    const char* what;
    void (*alter)(Handle block);
    // The kind word that applying leaves in the block: 0 when it fell back to the classic copy,
    // otherwise the kind it found.
    UInt16 kindAfter;
    PMOrientation orientation;
    UInt32 copies;
  };
  // Each case starts from a kind 1 block for 3 copies of pages 2 to 5 in landscape, so a different
  // result comes from what alter touched. The third case spoils byte 186, the first byte of the
  // flattened objects.
  const Case cases[] = {
      // The classic copy says portrait now: it wins over the flattened objects.
      {"an edited classic copy wins",
       [](Handle b) {
         // The classic record's paper rectangle is at its byte 16, as top, left, bottom and right
         // of two bytes each, so +4 is the bottom and +6 the right. With top and left at -18, 774
         // and 594 make a sheet 792 high and 612 wide, which is portrait.
         UInt8* paper = reinterpret_cast<UInt8*>(*b) + 66 + 16;
         platform::WriteBE16(paper + 4, 774);
         platform::WriteBE16(paper + 6, 594);
       },
       0, kPMPortrait, 3},
      {"no flattened objects: the classic copy",
       [](Handle b) {
         // Both lengths must go to zero along with the cut to 186 bytes; otherwise they would run
         // past the end and the block would be refused.
         platform::WriteBE32(*b + 6, 0);
         platform::WriteBE32(*b + 10, 0);
         SetHandleSize(b, 186);
       },
       0, kPMLandscape, 3},
      {"flattened objects of another origin: the classic copy", [](Handle b) { (*b)[186] = 'X'; },
       0, kPMLandscape, 3},
      {"kind 2: the values",
       [](Handle b) {
         // The classic copy and the flattened objects still say 3 copies in landscape, so 7 and
         // portrait can only come from the header's own values.
         platform::WriteBE16(*b + 14, 2);
         platform::WriteBE32(*b + 16, 7);
         platform::WriteBE16(*b + 28, kPMPortrait);
       },
       2, kPMPortrait, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle block = AlteredCopy(stored, c.alter);
    ASSERT_NE(block, nullptr);
    PrintRecord fresh = NewPrintRecord();
    // The record owns the block from here on. The block variable may be read until the record is
    // disposed of, and must not be disposed of separately.
    SetPrintRecordStoredData(fresh, block);
    ASSERT_EQ(ApplyStoredPrintSettings(fresh), noErr);
    EXPECT_EQ(platform::ReadBE16(*block + 14), c.kindAfter);
    const PrintedValues p = PrintedValuesOf(fresh);
    EXPECT_EQ(p.orientation, c.orientation);
    EXPECT_EQ(p.copies, c.copies);
    EXPECT_EQ(p.first, 2u);
    DisposePrintHandle(&fresh);
  }
}

TEST_F(PrintRecordsTest, ADamagedStoredBlockChangesNothing) {
  const Handle stored = StoreCustomised();
  struct Case {
    const char* what;
    void (*alter)(Handle block);
  };
  // Each block breaks one rule of the format. The huge lengths also test the arithmetic:
  // 0x7FFFFFF0 plus 186 passes the largest signed 32-bit value, and 0xFFFFFFFF plus 186 wraps to
  // 185 in 32 bits, so a plain 32-bit sum could look as if it fitted.
  const Case cases[] = {
      {"shorter than 67 bytes", [](Handle b) { SetHandleSize(b, 66); }},
      {"L1 past the block", [](Handle b) { platform::WriteBE32(*b + 6, 0x7FFFFFF0); }},
      {"L2 past the block", [](Handle b) { platform::WriteBE32(*b + 10, 0xFFFFFFFF); }},
      {"kind 3", [](Handle b) { platform::WriteBE16(*b + 14, 3); }},
      {"kind -1", [](Handle b) { platform::WriteBE16(*b + 14, 0xFFFF); }},
      {"kind 1 with bytes after the objects",
       [](Handle b) { SetHandleSize(b, GetHandleSize(b) + 4); }},
      {"kind 0 without its classic copy",
       [](Handle b) {
         // Without flattened objects only the classic copy is left to use, and it needs bytes 66
         // to 185. A block of 120 bytes passes the minimum of 67 but holds just 54 bytes of that
         // copy.
         platform::WriteBE32(*b + 6, 0);
         platform::WriteBE32(*b + 10, 0);
         SetHandleSize(b, 120);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle block = AlteredCopy(stored, c.alter);
    ASSERT_NE(block, nullptr);
    PrintRecord target = NewPrintRecord();
    // The target gets its default objects first, so a block that was applied in part would show as
    // a difference from the snapshot, such as 3 copies where there was 1.
    ASSERT_EQ(ValidatePrintRecordNow(target), noErr);
    const PrintedValues before = PrintedValuesOf(target);
    SetPrintRecordStoredData(target, block);
    EXPECT_EQ(ApplyStoredPrintSettings(target), paramErr);
    EXPECT_EQ(PrintedValuesOf(target), before);
    // The flag falls only when stored settings were really loaded, so a refused block must leave
    // it at 1.
    EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*target)->fresh, 1);
    DisposePrintHandle(&target);
  }
}

TEST_F(PrintRecordsTest, AClassicRecordIsConvertedAtItsFirstUse) {
  struct Case {
    const char* what;
    UInt16 version;
    bool keepsTail;  // bytes from 82
  };
  const Case cases[] = {
      {"an early record keeps its driver data", 3, true},
      {"a later driver's record loses it", 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UInt8 classic[120] = {};
    // The first word is what marks the bytes as a classic record: any nonzero version does, while
    // a PrintRecord has 0 there.
    platform::WriteBE16(classic, c.version);
    platform::WriteBE16(classic + 16, UInt16(-18));  // paper: landscape
    platform::WriteBE16(classic + 18, UInt16(-18));
    // From -18 to 594 the paper is 612 high, and from -18 to 774 it is 792 wide; conversion takes
    // the orientation from this shape.
    platform::WriteBE16(classic + 20, 594);
    platform::WriteBE16(classic + 22, 774);
    platform::WriteBE16(classic + 66, 2);  // copies
    // Fills bytes 82 to 119, the rest of the record. Byte 100 is sampled below to see whether the
    // tail was kept or cleared.
    std::memset(classic + 82, 0xAB, 38);
    PrintRecord record = NewPrintRecordFromOld(classic);
    ASSERT_NE(record, nullptr);
    const PrintRecordFields& f = *reinterpret_cast<PrintRecordFields*>(*record);
    EXPECT_EQ(f.classicMarker, 0);
    EXPECT_EQ(f.objectsValid, 1);
    EXPECT_EQ(PrintedValuesOf(record).orientation, kPMLandscape);
    EXPECT_EQ(PrintedValuesOf(record).copies, 2u);
    EXPECT_EQ(UInt8((*f.classicRecord)[100]), c.keepsTail ? 0xAB : 0);
    DisposePrintHandle(&record);
  }
  // A handle that holds a classic record is converted in place when it is
  // first validated.
  PrintRecord inPlace = NewHandleClear(120);
  // Only the version and the copies are set; the zeros elsewhere must still convert to a record
  // that can be printed.
  platform::WriteBE16(*inPlace, 3);
  platform::WriteBE16(*inPlace + 66, 4);
  // Conversion in place does not count as a change made by validation, so the answer is false even
  // though the handle's contents were replaced.
  EXPECT_FALSE(ValidatePrintRecord(inPlace));
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*inPlace)->classicMarker, 0);
  EXPECT_EQ(PrintedValuesOf(inPlace).copies, 4u);
  // The converted handle now owns print objects, so it must go through DisposePrintHandle;
  // DisposeHandle alone would leave them behind.
  DisposePrintHandle(&inPlace);
}

TEST_F(PrintRecordsTest, ValidationReplacesWhatCannotBePrintedWithTheDefaults) {
  // Objects made from the defaults mark the record changed; they need no change.
  EXPECT_FALSE(ValidatePrintRecord(record_));
  EXPECT_NE(GetPrintRecordSettings(record_), nullptr);
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*record_)->changed, 1);
  // Cleared by hand to show that validating good objects a second time does not raise the flag
  // again.
  reinterpret_cast<PrintRecordFields*>(*record_)->changed = 0;
  EXPECT_FALSE(ValidatePrintRecord(record_));
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*record_)->changed, 0);
  // Zero copies and orientation 9 cannot be printed. Validation puts back 1 and portrait, and
  // marks the record changed so that its classic record is remade from the corrected values.
  PMSetCopies(GetPrintRecordSettings(record_), 0, false);
  PMSetOrientation(GetPrintRecordPageFormat(record_), 9, false);
  EXPECT_TRUE(ValidatePrintRecord(record_));
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*record_)->changed, 1);
  EXPECT_EQ(PrintedValuesOf(record_).copies, 1u);
  EXPECT_EQ(PrintedValuesOf(record_).orientation, kPMPortrait);
}

TEST_F(PrintRecordsTest, TheClassicRecordIsRemadeOnlyAfterAChange) {
  ASSERT_EQ(ValidatePrintRecordNow(record_), noErr);
  Handle first = GetOldPrintRecordHandle(record_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*record_)->changed, 0);
  // Asking again without a change must give the very same handle, which the record keeps owning;
  // callers must not dispose of it.
  EXPECT_EQ(GetOldPrintRecordHandle(record_), first);
  PMSetCopies(GetPrintRecordSettings(record_), 6, false);
  // PMSetCopies sees only the settings object and cannot mark the record. Whoever changes the
  // objects directly must raise this flag, or the classic record may keep the earlier count.
  reinterpret_cast<PrintRecordFields*>(*record_)->changed = 1;
  UInt8 classic[120] = {};
  GetClassicPrintRecord(record_, classic);
  EXPECT_EQ(platform::ReadBE16(classic + 66), 6u);
  Handle copy = CopyOldPrintRecordHandle(record_);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, GetOldPrintRecordHandle(record_));
  EXPECT_EQ(std::memcmp(*copy, classic, 120), 0);
  DisposeHandle(copy);
  Rect page, paper;
  GetPrintPageRect(record_, &page);
  GetPrintPaperRect(record_, &paper);
  // The page starts at 0 inside a margin of 18, so the paper begins at -18. A page bottom of 756
  // plus 18 gives 774, the paper bottom used in the portrait case above.
  EXPECT_EQ(page.bottom, 756);
  EXPECT_EQ(paper.left, -18);
  // A null record still writes the rectangle: the bottom goes from 756 to 0 instead of keeping the
  // last answer.
  GetPrintPageRect(nullptr, &page);
  EXPECT_EQ(page.bottom, 0);
}

TEST_F(PrintRecordsTest, AClonePrintsTheSameAndOwnsItsCopies) {
  Customise(record_);
  CFStringRef path = RecordText(Colon("out.pdf"));
  ASSERT_EQ(SetPrintDestinationKind(record_, kPrintDestinationPdf), noErr);
  ASSERT_EQ(SetPrintDestinationPath(record_, path), noErr);
  CFStringRef id = RecordText("q7-printer");
  ASSERT_EQ(SetPrintRecordPrinter(record_, id), noErr);
  ASSERT_EQ(StorePrintSettings(record_), noErr);
  PrintRecord clone = ClonePrintRecord(record_);
  ASSERT_NE(clone, nullptr);
  const PrintRecordFields& c = *reinterpret_cast<PrintRecordFields*>(*clone);
  EXPECT_EQ(PrintedValuesOf(clone), PrintedValuesOf(record_));
  // The clone needs settings of its own, or a change to one record would alter what the other
  // prints.
  EXPECT_NE(c.settings, GetPrintRecordSettings(record_));
  EXPECT_EQ(c.destinationKind, kPrintDestinationPdf);
  EXPECT_EQ(c.destinationSet, 1);
  EXPECT_EQ(c.printerChosen, 1);
  EXPECT_EQ(RecordUtf8(c.destinationPath), Colon("out.pdf"));
  EXPECT_EQ(c.storedDataCopied, 1);
  ASSERT_NE(c.storedData, nullptr);
  EXPECT_NE(c.storedData, GetPrintRecordStoredData(record_));
  // Disposing of the clone ends the use of c, which points into it. The fixture later disposes of
  // record_, so anything the two shared without its own copy or retain would be released twice.
  DisposePrintHandle(&clone);
  EXPECT_EQ(clone, nullptr);
  // The records hold their own references to the path and the id, so the test gives up only the
  // ones it created.
  CFRelease(path);
  CFRelease(id);
}

TEST_F(PrintRecordsTest, APrinterIdThatNamesNoPrinterLeavesNoneChosen) {
  struct Case {
    const char* id;  // null: none
    OSStatus result;
    UInt8 chosen;
  };
  // The order matters: the valid id comes first, so the two refused ones must also clear a printer
  // that was already chosen.
  const Case cases[] = {{"q7-printer", noErr, 1}, {"lpt-2", paramErr, 0}, {nullptr, paramErr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id ? c.id : "none");
    CFStringRef id = c.id ? RecordText(c.id) : nullptr;
    EXPECT_EQ(SetPrintRecordPrinter(record_, id), c.result);
    const PrintRecordFields& f = *reinterpret_cast<PrintRecordFields*>(*record_);
    EXPECT_EQ(f.printerChosen, c.chosen);
    EXPECT_EQ(RecordUtf8(f.printerId), c.chosen ? c.id : "");
    if (id) CFRelease(id);
  }
  // Without a choice the session's printer is read into the record.
  CFStringRef current = GetPrintRecordPrinterId(record_);
  EXPECT_EQ(RecordUtf8(current), "q7-printer");
  // The id comes back retained, and so does the printer below; each needs its own release by the
  // caller.
  CFRelease(current);
  PMPrinter printer = GetPrintRecordPrinter(record_);
  EXPECT_NE(printer, nullptr);
  PMRelease(printer);
  std::vector<CFStringRef> ids, names;
  ASSERT_EQ(GetPrinterLists(record_, &ids, &names), noErr);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(RecordUtf8(names[0]), "Q7 Server Printer");
  ReleaseBoth(&ids, &names);
  EXPECT_TRUE(ids.empty());
}

TEST_F(PrintRecordsTest, NullRecordsAreRefusedWithParamErr) {
  // The error stays in the session until it is set again, so it is cleared before each group to
  // prove that the next call is the one that sets it.
  SetPrintSessionError(noErr);
  EXPECT_FALSE(ValidatePrintRecord(nullptr));
  EXPECT_EQ(GetPrintSessionError(), paramErr);
  SetPrintSessionError(noErr);
  EXPECT_EQ(ValidatePrintRecordNow(nullptr), paramErr);
  EXPECT_EQ(BeginPrintSessionDocument(nullptr), nullptr);
  EXPECT_EQ(GetPrintSessionError(), paramErr);
  SetPrintSessionError(noErr);
  EndPrintSessionPage(nullptr);
  EXPECT_EQ(GetPrintSessionError(), paramErr);
  EXPECT_FALSE(PrintDialog(nullptr));
  EXPECT_EQ(GetPrintGraphicsContext(nullptr), nullptr);
  // Accessors answer without touching the session.
  SetPrintSessionError(noErr);
  EXPECT_EQ(SetPrintDestinationKind(nullptr, 3), paramErr);
  EXPECT_EQ(SetPrintDestinationPath(nullptr, nullptr), paramErr);
  EXPECT_EQ(GetPrintDestinationKind(nullptr), 0);
  EXPECT_EQ(GetPrintRecordSettings(nullptr), nullptr);
  EXPECT_EQ(SetPrintRecordPrinter(nullptr, nullptr), paramErr);
  EXPECT_EQ(GetPrintSessionError(), noErr);
}

TEST_F(PrintRecordsTest, AJobPrintsPageByPageAndTheContextExistsOnlyInsideAPage) {
  ASSERT_EQ(ValidatePrintRecordNow(record_), noErr);
  CFStringRef path = RecordText(Colon("job.pdf"));
  ASSERT_EQ(SetPrintDestinationKind(record_, kPrintDestinationPdf), noErr);
  ASSERT_EQ(SetPrintDestinationPath(record_, path), noErr);
  // The record retains the path, so it is still there when the document begins and the destination
  // is applied.
  CFRelease(path);
  SetPrintNoDialogMode(true);
  PrintPortRecord* port = BeginPrintSessionDocument(record_);
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(GetPrintSessionError(), noErr);
  EXPECT_EQ(PrintingSession().documentOpen, 1);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/job.pdf")) << "made when the document begins";
  for (int page = 1; page <= 2; ++page) {
    EXPECT_EQ(GetPrintGraphicsContext(port), nullptr) << "between pages";
    BeginPrintSessionPage(port, nullptr);
    CGrafPtr context = GetPrintGraphicsContext(port);
    ASSERT_NE(context, nullptr);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(context);
    const Rect r = {10, 10, 60, 60};
    PaintRect(&r);
    // The page's context is gone once the page ends, so the earlier port is made current again
    // before that.
    SetPort(saved);
    EndPrintSessionPage(port);
  }
  EXPECT_EQ(GetPrintGraphicsContext(port), nullptr);
  EndPrintSessionDocument(port);
  EXPECT_EQ(GetPrintSessionError(), noErr);
  // A PDF file begins with this signature, so the job wrote a real document rather than only
  // creating the file.
  EXPECT_EQ(platform::test::ReadWholeFile(dir_ + "/job.pdf").substr(0, 4), "%PDF");
  // A record's own port is the context whether a page is open or not.
  CreatePrintPort(&port);
  ASSERT_NE(port->port, nullptr);
  EXPECT_EQ(GetPrintGraphicsContext(port), port->port);
  DisposePrintPort(&port);
  EXPECT_EQ(port, nullptr);
  // The mode belongs to the program's session state, not to the record, so it is put back for the
  // tests that follow.
  SetPrintNoDialogMode(false);
}

TEST_F(PrintRecordsTest, APrintJobNeverWritesOverTheDatabase) {
  // Static, so that the lambda below can read it without a capture and the text outlives this
  // function for as long as the callback may be called.
  static std::string guarded;
  guarded = dir_ + "/Base.4DD";
  std::filesystem::create_directories(dir_);
  platform::test::RemoveTempFolder(guarded);
  {
    FILE* f = fopen(guarded.c_str(), "w");
    fputs("records", f);
    fclose(f);
  }
  platform::draw::PrintingPlaces().isProtectedFile = [](const FSRef& f) {
    return f.posixPath == guarded;
  };
  ASSERT_EQ(ValidatePrintRecordNow(record_), noErr);
  CFStringRef path = RecordText(Colon("Base.4DD"));
  ASSERT_EQ(SetPrintDestinationKind(record_, kPrintDestinationPostScript), noErr);
  ASSERT_EQ(SetPrintDestinationPath(record_, path), noErr);
  CFRelease(path);
  PrintPortRecord* port = BeginPrintSessionDocument(record_);
  // The refusal comes when the document begins, before a page is opened, and no document is left
  // open.
  EXPECT_EQ(GetPrintSessionError(), paramErr);
  EXPECT_EQ(PrintingSession().documentOpen, 0);
  DisposePrintPort(&port);
  // Even opening the file for writing would have emptied it, so the old contents show that it was
  // never opened as a destination.
  EXPECT_EQ(platform::test::ReadWholeFile(guarded), "records");
}

TEST_F(PrintRecordsTest, ADestinationReadFromTheDialogIsNotAppliedAgain) {
  ASSERT_EQ(ValidatePrintRecordNow(record_), noErr);
  platform::sim::BeginResponderScript();
  // The scripted answer takes the place of a person accepting the dialog; without one the dialog
  // would be cancelled.
  platform::sim::ExpectQuestion(platform::QuestionKind::kPicker, "PMSessionPrintDialog",
                                platform::Answer{noErr, 3, Colon("chosen.pdf")});
  ASSERT_TRUE(PrintDialog(record_));
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  EXPECT_EQ(GetPrintDestinationKind(record_), kPrintDestinationPdf);
  CFStringRef path = GetPrintDestinationPath(record_);
  EXPECT_EQ(RecordUtf8(path), Colon("chosen.pdf"));
  CFRelease(path);
  // The dialog has already put the destination into the settings, so the record only reads it back
  // and has nothing to apply when a document begins.
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*record_)->destinationSet, 0);
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*record_)->printerChosen, 1);

  // The settings go to a preview meanwhile; the record does not redirect them.
  PMSessionSetDestination(PrintingSession().session, GetPrintRecordSettings(record_),
                          kPMDestinationPreview, nullptr, nullptr);
  // No page is needed: a PDF destination has its file made as the document begins, so a missing
  // chosen.pdf shows that the record did not redirect the job.
  PrintPortRecord* port = BeginPrintSessionDocument(record_);
  EndPrintSessionDocument(port);
  DisposePrintPort(&port);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/chosen.pdf"));
  // Setting the kind again applies the destination at the next document.
  ASSERT_EQ(SetPrintDestinationKind(record_, kPrintDestinationPdf), noErr);
  // Setting the kind marked the destination to be applied again, and the path read from the dialog
  // is still in the record, so this job goes to chosen.pdf.
  port = BeginPrintSessionDocument(record_);
  BeginPrintSessionPage(port, nullptr);
  EndPrintSessionPage(port);
  EndPrintSessionDocument(port);
  DisposePrintPort(&port);
  EXPECT_EQ(platform::test::ReadWholeFile(dir_ + "/chosen.pdf").substr(0, 4), "%PDF");
}

TEST_F(PrintRecordsTest, DialogsTheDaemonCancelsLeaveTheRecordAsItWas) {
  Customise(record_);
  const PrintedValues before = PrintedValuesOf(record_);
  // Cleared so that a cancelled dialog that wrongly marked the record as changed would be noticed.
  reinterpret_cast<PrintRecordFields*>(*record_)->changed = 0;
  EXPECT_FALSE(PageSetupDialog(record_));
  EXPECT_FALSE(PrintDialog(record_));
  EXPECT_FALSE(PrintDialogMain(record_, nullptr));
  EXPECT_EQ(PrintedValuesOf(record_), before);
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*record_)->changed, 0);
  EXPECT_EQ(GetPrintDestinationKind(record_), kPrintDestinationPrinter);
}

TEST_F(PrintRecordsTest, ASheetDialogWaitsAndYieldsUntilTheSheetIsDone) {
  ASSERT_EQ(ValidatePrintRecordNow(record_), noErr);
  // A nonnull window is enough to make the dialogs run as sheets here; the test itself does
  // nothing with the window.
  SetPrintRecordSheetWindow(record_, reinterpret_cast<WindowRef>(0x40));
  // A held sheet stays open after it is shown, which forces the dialog call into its waiting loop.
  platform::sim::HoldPrintSheets(true);
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kPicker, "PMSessionPageSetupDialog",
                                platform::Answer{noErr, kPMLandscape, {}});
  // The host's third yield is when the person closes the sheet.
  static int yields = 0;
  // A static keeps its value when the test is repeated in one process, so the count starts over
  // here.
  yields = 0;
  FakeHost::Instance().handlers[kHostSelYieldOnce] = [](HostParamBlock*) {
    if (++yields == 3) platform::sim::CompleteHeldPrintSheet();
  };
  static std::vector<SInt32> delays;
  delays.clear();
  FakeHost::Instance().handlers[kHostSelDelayProcess] = [](HostParamBlock* block) {
    delays.push_back(block->longs[1]);
  };
  EXPECT_TRUE(PageSetupDialog(record_));
  EXPECT_EQ(yields, 3);
  // The loop waits 120 ticks, about two seconds, and then yields. The sheet closes during the
  // third yield, so there are three waits and no fourth.
  EXPECT_EQ(delays, (std::vector<SInt32>{120, 120, 120})) << "ticks of each wait";
  EXPECT_EQ(PrintedValuesOf(record_).orientation, kPMLandscape);
  platform::sim::HoldPrintSheets(false);
}

TEST_F(PrintRecordsTest, IdleProceduresAreSwappedBack) {
  static int calls = 0;
  calls = 0;
  // Adding 1 or 10 lets the total tell which procedure ran.
  PMIdleProcPtr first = NewPrintIdleProc([] { calls += 1; });
  PMIdleProcPtr second = NewPrintIdleProc([] { calls += 10; });
  SetPrintIdleProc(record_, first);
  SetPrintIdleProc(record_, second);
  EXPECT_EQ(PrintingSession().idleProc, second);
  // After the two calls above the second procedure is current and the first is the previous one.
  // Restoring exchanges them, so the second is remembered rather than dropped.
  RestorePrintIdleProc(record_);
  EXPECT_EQ(PrintingSession().idleProc, first);
  EXPECT_EQ(PrintingSession().previousIdleProc, second);
  PrintingSession().idleProc();
  EXPECT_EQ(calls, 1);
  // Mode 7 is not kept and reads back as 0, while mode 1 below is.
  SetPictPSDocumentFormat(7);
  EXPECT_EQ(GetPictPSDocumentFormat(), 0);
  SetPictPSDocumentFormat(1);
  EXPECT_EQ(GetPictPSDocumentFormat(), 1);
  static SInt16 invoked = 0;
  InvokePrintItemProc(nullptr, 4, NewPrintItemProc([](void*, SInt16 item) { invoked = item; }));
  EXPECT_EQ(invoked, 4);
}

TEST_F(PrintRecordsTest, TheDefaultPrintRecordIsMadeThroughAShortSession) {
  // Drops the fixture's user so that no session exists, and the call below has to make one and
  // release it itself.
  ReleasePrintSession();
  ASSERT_EQ(PrintingSession().session, nullptr);
  EXPECT_EQ(MakeDefaultPrintRecord(), noErr);
  PrintRecord made = PrintingSession().defaultRecord;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(reinterpret_cast<PrintRecordFields*>(*made)->objectsValid, 1);
  // The record's settings must outlive the session they were made through, because the default
  // record stays in the program's state after that session is gone.
  EXPECT_NE(GetPrintRecordSettings(made), nullptr);
  EXPECT_EQ(PrintingSession().session, nullptr) << "released again";
  EXPECT_EQ(PrintingSession().users, 0);
  RetainPrintSession();  // for the fixture's release
}

}  // namespace
