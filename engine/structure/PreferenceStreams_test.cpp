// Preference streams round-trip through the preferences file, failures are
// answered as the callers expect, and paths of any length resolve.
#include "engine/structure/PreferenceStreams.h"

#include <gtest/gtest.h>

#include "engine/structure/PreferenceSettingsTestSupport.h"
#include "framework/system/FrameworkGlobals.h"

using namespace prefsettingstest;

namespace {

// The streams take their blocks from the framework's memory manager.
class PreferenceStreamsTest : public PreferenceFrameworkTest {
 protected:
  // Answers the single byte EE when the preference cannot be read. That keeps an absent preference
  // apart from one stored with no bytes, which gives an empty vector.
  static std::vector<UInt8> PrefsBytes(ResType type, SInt16 id) {
    Handle h = nullptr;
    if (ReadPreferencesFileHandle(type, id, &h) != noErr || !h) return {0xEE};
    std::vector<UInt8> out(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return out;
  }
};

TEST_F(PreferenceStreamsTest, StreamsOfAnySizeRoundTrip) {
  // Size 0 takes the branch that reads no bytes, and 3000 needs two bytes of the length: 00 00 0B
  // B8.
  for (SInt32 size : {0, 5, 3000}) {
    SCOPED_TRACE(size);
    std::vector<UInt8> bytes(static_cast<size_t>(size));
    // The values wrap at 256, so byte 37 is 259 - 256 = 3. Any 256 bytes in a row are all
    // different, so shifted or swapped data shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = UInt8(i * 7);
    {
      // The writing stream is gone before the reading one is made, so the bytes read back can only
      // come from the preferences file.
      VDatabasePrefStream out('BKST');
      ASSERT_EQ(out.DoOpenWriting(), 0);
      if (size) {
        ASSERT_EQ(out.PutData(bytes.data(), size), 0);
      }
      ASSERT_EQ(out.DoCloseWriting(true), 0);
    }
    // The length is stored with its high byte first, whatever the byte order of the machine.
    EXPECT_EQ(PrefsBytes('BKST', 1), (std::vector<UInt8>{UInt8(size >> 24), UInt8(size >> 16),
                                                         UInt8(size >> 8), UInt8(size)}));
    EXPECT_EQ(PrefsBytes('BKST', 2), bytes);

    VDatabasePrefStream in('BKST');
    ASSERT_EQ(in.DoOpenReading(), 0);
    EXPECT_EQ(in.GetSize(), size);
    std::vector<UInt8> back(static_cast<size_t>(size));
    SInt32 count = size;
    if (size) {
      ASSERT_EQ(in.GetData(back.data(), &count), 0);
    }
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(in.DoCloseReading(), 0);
  }
}

TEST_F(PreferenceStreamsTest, AFailedReadIsNegatedAndAFailedWriteAnswersMinusOne) {
  // Promises 10 bytes while the next line stores 4, so the load fails with -3 and the stream
  // answers 3. The size is passed separately because the literal contains zero bytes.
  ASSERT_EQ(WritePreferencesFileResource('BKST', 1, "\x00\x00\x00\x0A", 4), noErr);
  ASSERT_EQ(WritePreferencesFileResource('BKST', 2, "four", 4), noErr);
  VDatabasePrefStream short_('BKST');
  EXPECT_EQ(short_.DoOpenReading(), 3);  // -3: shorter than the length
  // Still closed: once the bytes are there it opens.
  ASSERT_EQ(WritePreferencesFileResource('BKST', 2, "0123456789", 10), noErr);
  // Uses the same object again: a failed open must leave it able to load the bytes once they are
  // complete.
  EXPECT_EQ(short_.DoOpenReading(), 0);

  SetPreferencesFilePath("");
  VDatabasePrefStream out('BKST');
  ASSERT_EQ(out.DoOpenWriting(), 0);
  ASSERT_EQ(out.PutData("x", 1), 0);
  // Opening and putting data succeed because they work on the block in memory. The preferences
  // file is first needed at the close, so the failure appears only here.
  EXPECT_EQ(out.DoCloseWriting(true), -1);
}

TEST_F(PreferenceStreamsTest, BackupPathsLiveInTheStructure) {
  // The starting text shows that the getter empties the string when the structure has no such
  // record.
  std::string path = "unchanged";
  GetLastBackupPath(&path);
  EXPECT_EQ(path, "");
  SetLastBackupPath("Disk:Backups:Base[0001].qbk");
  SetBackupSettingsPath("Disk:Base:Backup.xml");
  GetLastBackupPath(&path);
  EXPECT_EQ(path, "Disk:Backups:Base[0001].qbk");
  GetBackupSettingsPath(&path);
  EXPECT_EQ(path, "Disk:Base:Backup.xml");
  std::vector<UInt8> stored = StructureBytes('LBKP', 1);
  // The record has its full 255 bytes although the path has only 27 characters, the value of its
  // first byte.
  ASSERT_EQ(stored.size(), 255u);
  EXPECT_EQ(stored[0], 27);
  EXPECT_EQ(PrefsBytes('LBKP', 1), std::vector<UInt8>{0xEE});  // not in the preferences file
}

TEST_F(PreferenceStreamsTest, LongAndShortPathsResolveAndPathTextsFitOrAreEmpty) {
  // A file deep enough that its colon path passes 254 bytes, and one at 254.
  const std::string deep = folder_ + "/" + std::string(120, 'a') + "/" + std::string(120, 'b');
  std::filesystem::create_directories(deep);
  const std::string base = platform::ColonPathFromPosix(folder_);
  // 254 is the longest text given to FSMakeFSSpec first; 300 is past that limit and is resolved
  // directly.
  for (size_t total : {size_t(300), size_t(254)}) {
    SCOPED_TRACE(total);
    // Cuts the path back to the folder named with 120 times 'a', where both files are made.
    std::string posix = deep.substr(0, folder_.size() + 1 + 120);
    const std::string prefix = platform::ColonPathFromPosix(posix) + ":";
    ASSERT_LT(prefix.size() + 1, total);
    // The name fills whatever the folder part leaves. With a prefix of 160 bytes it would have 140
    // characters for 300 and 94 for 254.
    const std::string name(total - prefix.size(), 'f');
    ASSERT_EQ(FSCreateFile(FSRef{posix + "/" + name}, 'Q706', 'TEXT'), noErr);
    const std::string text = prefix + name;
    ASSERT_EQ(text.size(), total);
    FSSpec spec;
    ASSERT_EQ(PathTextToFSSpec(text.c_str(), &spec, false), noErr);
    // The specification holds the last part of the path alone, so it is compared with the name and
    // not with the whole text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), name);
    FSRef back;
    ASSERT_EQ(FSpMakeFSRef(spec, &back), noErr);
    EXPECT_EQ(back.posixPath, posix + "/" + name);

    Str255 out;
    GetPathText(back, out, 256);
    // A size of 256 leaves room for 255 characters: the path of 254 is answered whole and the one
    // of 300 as an empty string.
    EXPECT_EQ(out[0], total <= 255 ? total : 0u);
    GetPathText(back, out, SInt32(total));  // one character short
    EXPECT_EQ(out[0], 0);
  }
  // A missing file answers fnfErr; with the convert flag its specification
  // is filled for a file to be made.
  FSSpec spec;
  const std::string missing = base + ":nothing here";
  // The folder exists and only the last name is missing. The error is still answered, so a caller
  // that means to create the file must accept fnfErr and use the filled specification.
  EXPECT_EQ(PathTextToFSSpec(missing.c_str(), &spec, true), fnfErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "nothing here");
}

}  // namespace
