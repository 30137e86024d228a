/*
 * Compares the bytes of both settings writers with sequences built by hand. SmallSettings fills a
 * settings value, RecordMembers spells out the bytes its shared members should give, and each test
 * appends the tail of its own form before comparing. Written runs the real writer on a
 * little-endian stream over a memory handle and returns what arrived there. The expected bytes are
 * literals and not derived from the settings, so a value changed in SmallSettings has to be
 * changed in the expectations too.
 */
#include "backup/engine/BackupSettingsRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"

namespace {

using RecordBytes = std::vector<UInt8>;

// Least significant byte first, as request 197 answers.
struct LittleEndianWriter {
  RecordBytes bytes;
  void B(UInt8 v) { bytes.push_back(v); }
  void W(UInt16 v) {
    B(UInt8(v));
    B(UInt8(v >> 8));
  }
  // The low half goes first, and W does the same with its bytes: 0x01020304 becomes 04 03 02 01.
  void L(UInt32 v) {
    W(UInt16(v));
    W(UInt16(v >> 16));
  }
  // A text value: its length, then (when not empty) its set, UTF-16 (2),
  // and its units with a closing zero. ASCII only here.
  void Text(const std::string& s) {
    L(UInt32(s.size()));
    // An empty text is its zero length alone, 4 bytes, with neither set nor closing zero.
    // "D:B[1].QBK" takes 4 + 4 + 20 + 2 = 30.
    if (s.empty()) return;
    L(2);
    for (char c : s) W(UInt16(c));
    W(0);
  }
  // Year, month, day is the reverse of DateRecord's order: 1 March 2026 gives EA 07 03 00 01 00.
  void Date(SInt16 day, SInt16 month, SInt16 year) {
    W(UInt16(year));
    W(UInt16(month));
    W(UInt16(day));
  }
};

class SettingsRecord : public FrameworkTest {
 protected:
  // What the writer put in a little-endian handle stream.
  template <typename Write>
  RecordBytes Written(Write write) {
    Handle block = nullptr;
    RecordBytes out;
    {
      // The stream lives in a block of its own so that it is closed and destroyed before the
      // handle is read.
      VHandleStream stream(&block);
      stream.SetByteOrder(VStream::kLittleEndian, -3);
      EXPECT_EQ(stream.DoOpenWriting(), 0);
      EXPECT_EQ(write(&stream), noErr);
      EXPECT_EQ(stream.DoCloseWriting(true), 0);
    }
    VMemoryMgr* memory = Framework().memoryMgr;
    // A handle that was never made gives empty bytes, which then fail the comparison in the test.
    if (!block) return out;
    const SInt32 size = memory->GetHandleSize(block);
    const UInt8* p = static_cast<const UInt8*>(memory->LockHandle(block));
    // The bytes are copied while the handle is locked, since the pointer is of no use once the
    // handle is disposed of.
    out.assign(p, p + size);
    memory->UnlockHandle(block);
    memory->DisposeHandle(block);
    return out;
  }
};

BackupSettings SmallSettings() {
  BackupSettings s;
  s.LastBackupPath = "D:B[1].QBK";
  s.LastBackupLogPath = "";
  s.LastBackupDate = DateRecord{1, 3, 2026};
  s.LastBackupTime = 7200;
  s.CurrentBackupSet = 4;
  s.IncludeStructureFile = true;
  s.IncludeDataFile = false;
  s.IncludeAltStructFile = true;
  s.IncludesFiles = {"./X/"};
  s.DestinationFolder = "D:Bk:";
  s.SetNumberEnable = true;
  s.SetNumberValue = 3;
  s.AutomaticRestore = false;
  s.AutomaticLogIntegration = true;
  s.CompressionRate = 2;
  s.WaitForEndOfTransaction = true;
  s.TransactionTimeout = 180;
  s.TryBackupAtTheNextScheduledDate = false;
  s.TryToBackupAfter = 60;
  s.Frequency = 3;
  s.HourlyEvery = 12;
  s.HourlyStartingAt = 0x0102;
  s.DailyEvery = 7;
  s.DailyHour = 3600;
  s.WeeklyEvery = 1;
  // Only Sunday is ticked and each day has its own hour, 0 to 60 in steps of 10, so days written
  // in the wrong order would show.
  for (size_t d = 0; d < 7; ++d) s.Weekly[d] = {d == 6, SInt32(d) * 10};
  s.MonthlyEvery = 1;
  s.MonthlyHour = 0x010203;
  s.MonthlyDay = 29;
  s.AbortIfBackupFail = true;
  // Four different bytes make a wrong byte order or a wrong width visible, which a small number
  // such as 5 would do less clearly.
  s.RetryCountBeforeAbort = 0x01020304;
  s.AutomaticRestart = false;
  s.BackupIfDataChange = true;
  s.Redundancy = 8;
  s.Interlacing = 64;
  s.FileSegmentationDefaultSize = 650;
  s.EraseOldBackupBefore = true;
  s.CheckArchiveFileDuringBackup = false;
  s.BackupJournalVerboseMode = true;
  return s;
}

// The members of the record for SmallSettings, written by hand.
LittleEndianWriter RecordMembers() {
  LittleEndianWriter w;
  w.Text("D:B[1].QBK");
  w.Text("");
  w.Date(1, 3, 2026);
  w.L(7200);
  w.L(4);
  w.B(1), w.B(0), w.B(1);
  w.L(1);  // one attached path: its class (text, 2), then the text
  w.L(2);
  w.Text("./X/");
  w.Text("D:Bk:");
  w.B(1), w.L(3);
  w.B(0), w.B(1), w.L(2);
  w.B(1), w.L(180);
  w.B(0), w.L(60);
  w.L(3), w.L(12), w.L(0x0102), w.L(7), w.L(3600), w.L(1);
  for (UInt32 d = 0; d < 7; ++d) w.L(d * 10);
  for (int d = 0; d < 7; ++d) w.B(d == 6 ? 1 : 0);
  w.L(1), w.L(0x010203), w.L(29);
  return w;
}

TEST_F(SettingsRecord, RequestRecordBytes) {
  const BackupSettings s = SmallSettings();
  // The record is checked without and with a running backup; the second must differ only by the
  // four bytes of the progress at its end.
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running);
    LittleEndianWriter expected = RecordMembers();
    // The result keeps its sign as a 16-bit pattern: -1406 is 0xFA82, written 82 FA.
    expected.W(UInt16(SInt16(-1406)));
    expected.B(1);
    expected.L(0x01020304);
    if (running) expected.L(37);
    const SInt32 progress = 37;
    EXPECT_EQ(Written([&](VStream* stream) {
                return WriteBackupSettingsRecord(stream, s, -1406, running ? &progress : nullptr);
              }),
              expected.bytes);
  }
}

TEST_F(SettingsRecord, SettingsObjectBytes) {
  LittleEndianWriter expected = RecordMembers();
  // The retry block follows the members directly, with no result word between them as in the
  // request's record.
  expected.B(1), expected.L(0x01020304);
  expected.B(0), expected.B(1);
  expected.L(8), expected.L(64), expected.L(650);
  expected.B(1), expected.B(0), expected.B(1);
  const BackupSettings s = SmallSettings();
  EXPECT_EQ(Written([&](VStream* stream) { return WriteBackupSettingsObject(stream, s); }),
            expected.bytes);
}

}  // namespace
