// The application's preferences file: its nesting, the reads and writes,
// and the resource files below it in the chain.
#include "framework/system/ApplicationPreferencesFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "framework/system/FileTestFolder.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

// Each test starts with an empty preferences file in its own folder and with the module pointed at
// it. The path and the nesting count are global to the module, so both have to be put back between
// tests.
class ApplicationPreferencesFileTest : public FileTestFolder {
 protected:
  // The file is created before its path is set, because an open on a path with no file behind it
  // fails.
  void SetUp() override {
    FileTestFolder::SetUp();
    prefsPath_ = Posix("Q7 Server Prefs");
    ASSERT_EQ(platform::CreateResFileAtPath(prefsPath_), noErr);
    SetPreferencesFilePath(prefsPath_);
  }
  // An assertion that stops a test early can leave the file open, so the count is first brought
  // down to 0. The path is cleared and the remaining resource files are closed before the base
  // class finishes with the folder.
  void TearDown() override {
    while (AuxResFileNesting() > 0) CloseAuxResFile();
    SetPreferencesFilePath("");
    platform::CloseAllResFiles();
    FileTestFolder::TearDown();
  }
  std::string prefsPath_;
};

TEST_F(ApplicationPreferencesFileTest, NestedOpensKeepTheFileOpen) {
  const SInt16 before = CurResFile();
  ASSERT_TRUE(OpenAuxResFile(fsRdWrPerm));
  const SInt16 prefs = CurResFile();
  EXPECT_NE(prefs, before);
  const UInt8 eleven[2] = {0, 11};
  // The write and the read each open the file for themselves. Inside the outer open they only
  // raise the count from 1 to 2 and lower it again, so the file stays current throughout.
  EXPECT_EQ(WritePreferencesFileResource('nest', 1, eleven, 2), noErr);
  EXPECT_EQ(ReadPreferencesFileWord('nest', 1, 0), 11);
  EXPECT_EQ(AuxResFileNesting(), 1) << "the calls inside left the count as they found it";
  EXPECT_EQ(CurResFile(), prefs);
  EXPECT_TRUE(CloseAuxResFile());
  EXPECT_EQ(AuxResFileNesting(), 0);
  EXPECT_EQ(CurResFile(), before);
  // The count alone would not show that the file was really closed, so the platform is asked
  // whether it still has the path open.
  EXPECT_EQ(platform::ResFileRefAtPath(prefsPath_), -1);
}

TEST_F(ApplicationPreferencesFileTest, ValuesRoundTripAndAreResized) {
  const UInt8 text[] = {'H', 'e', 'l', 'l', 'o', '!'};
  ASSERT_EQ(WritePreferencesFileResource('STR ', 9, text, 6), noErr);
  // Six bytes are replaced by two under the same type and id, so four old bytes would remain if
  // the resource were overwritten without being resized.
  ASSERT_EQ(WritePreferencesFileResource('STR ', 9, text, 2), noErr);
  Handle copy = nullptr;
  ASSERT_EQ(ReadPreferencesFileHandle('STR ', 9, &copy), noErr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetHandleSize(copy), 2) << "a shorter value resizes the stored one";
  // The stored bytes 0x48 and 0x65 read big-endian as 0x4865, on a host of either byte order.
  EXPECT_EQ(ReadPreferencesFileWord('STR ', 9, 0), SInt16(('H' << 8) | 'e'));
  DisposeHandle(copy);
  EXPECT_EQ(AuxResFileNesting(), 0) << "closed again after each call";

  // On disk, where another run will find it.
  const SInt16 ref = platform::OpenResFileAtPath(prefsPath_, fsRdPerm);
  ASSERT_NE(ref, -1);
  // Get1Resource looks only in the current resource file, so a hit here cannot come from another
  // file in the chain.
  Handle stored = Get1Resource('STR ', 9);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(GetHandleSize(stored), 2);
  CloseResFile(ref);
}

TEST_F(ApplicationPreferencesFileTest, FailuresAnswerTheirCodesAndCopyNothing) {
  const UInt8 one[1] = {7};
  ASSERT_EQ(WritePreferencesFileResource('shrt', 1, one, 1), noErr);
  struct Case {
    const char* what;
    ResType type;
    SInt32 length;
    OSErr code;
  };
  // The 'shrt' resource holds one byte, so asking for two is too long by one. The negative length
  // is refused with paramErr although the resource exists.
  for (Case c : {Case{"absent", 'none', 2, -2}, Case{"too short", 'shrt', 2, -3},
                 Case{"a negative length", 'shrt', -1, paramErr}}) {
    SCOPED_TRACE(c.what);
    // The buffer is filled with 9 beforehand, so a partial copy of the stored 7 would show.
    UInt8 buffer[2] = {9, 9};
    EXPECT_EQ(ReadPreferencesFileResource(c.type, 1, buffer, c.length), c.code);
    EXPECT_EQ(buffer[0], 9);
    // The word read takes no length from the case. It needs two bytes, which neither the absent
    // nor the one-byte resource can give, so the default comes back in all three rounds.
    EXPECT_EQ(ReadPreferencesFileWord(c.type, 1, -77), -77);
  }
  // A pointer that is not null goes in, so the null found afterwards must have been written by the
  // call itself.
  Handle copy = reinterpret_cast<Handle>(1);
  EXPECT_EQ(ReadPreferencesFileHandle('none', 1, &copy), -2);
  EXPECT_EQ(copy, nullptr);

  // An empty path means that no file is set, while the second path names a file that does not
  // exist. Both must give the same answers.
  for (const std::string& path : {std::string(), Posix("missing")}) {
    SCOPED_TRACE(path);
    SetPreferencesFilePath(path);
    EXPECT_FALSE(OpenAuxResFile(fsCurPerm));
    EXPECT_EQ(AuxResFileNesting(), 0);
    EXPECT_EQ(WritePreferencesFileResource('shrt', 1, one, 1), -1);
    EXPECT_EQ(ReadPreferencesFileWord('shrt', 1, 5), 5);
  }
}

TEST_F(ApplicationPreferencesFileTest, ReadsReachBelowWritesStayInTheFile) {
  // An application file below the preferences file in the chain.
  const std::string appPath = Posix("app.rsrc");
  ASSERT_EQ(platform::CreateResFileAtPath(appPath), noErr);
  const SInt16 app = platform::OpenResFileAtPath(appPath, fsRdWrPerm);
  ASSERT_GT(app, 0);
  Handle shipped = NewHandleClear(2);
  platform::WriteBE16(*shipped, 3);
  // AddResource puts the handle into the current file, here the application file, and the resource
  // map owns it from then on. It must therefore not be disposed here.
  AddResource(shipped, 'dflt', 1, reinterpret_cast<ConstStringPtr>("\0"));
  ASSERT_EQ(ResError(), noErr);

  EXPECT_EQ(ReadPreferencesFileWord('dflt', 1, 0), 3) << "the shipped value shows through";
  const UInt8 four[2] = {0, 4};
  ASSERT_EQ(WritePreferencesFileResource('dflt', 1, four, 2), noErr);
  EXPECT_EQ(ReadPreferencesFileWord('dflt', 1, 0), 4);
  // The application file is made current again so that Get1Resource looks there and not at the
  // value just written to the preferences file.
  UseResFile(app);
  Handle own = Get1Resource('dflt', 1);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(platform::ReadBE16(*own), 3u) << "the application's own copy is not changed";
}

// A rewrite of the preferences file at every crash point: a child writes
// three values one after another (each a rewrite of the whole file) and is
// ended at its n-th file write. The file it leaves opens and holds the values
// of the last rewrite it saw succeed, or of the one after it.
TEST_F(ApplicationPreferencesFileTest, EveryWriteOfARewriteLeavesTheOldOrTheNewFile) {
  // Resource i + 1 holds the value i + 1, so both the number of values and their contents can be
  // checked after a crash.
  const UInt8 values[3][2] = {{0, 1}, {0, 2}, {0, 3}};
  // The child's writes, and after each rewrite a byte through the pipe.
  using platform::sim::CrashMode;
  auto runChild = [&](SInt32 crashAfterWrites, CrashMode mode, SInt64* totalWrites) {
    // Each run starts from a new empty file, so the n-th write falls at the same point as in the
    // run that counted them.
    ASSERT_EQ(std::remove(prefsPath_.c_str()), 0);
    ASSERT_EQ(platform::CreateResFileAtPath(prefsPath_), noErr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // The forked child inherits the parent's hook state, so it is reset before the crash point
      // is set and writes are counted.
      platform::sim::ResetFileHooks();
      if (crashAfterWrites > 0)
        platform::sim::EndProcessAfterWrites(crashAfterWrites, mode, UInt32(crashAfterWrites));
      for (int i = 0; i < 3; ++i) {
        // The child leaves through _exit, which skips the exit handlers and the buffered output it
        // inherited from the test program.
        if (WritePreferencesFileResource('val ', SInt16(i + 1), values[i], 2) != noErr) _exit(4);
        const SInt64 writes = platform::sim::FileWriteCalls();
        if (write(fds[1], &writes, sizeof writes) != sizeof writes) _exit(5);
      }
      _exit(0);
    }
    // The parent has to close its own copy of the write end. Otherwise the read loop would never
    // see the end of the pipe when the child dies.
    close(fds[1]);
    SInt64 writes = 0;
    int acknowledged = 0;
    while (read(fds[0], &writes, sizeof writes) == sizeof writes) ++acknowledged;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The last count received stays in the variable when the pipe ends, so after a run without a
    // crash it is the total for all three rewrites.
    if (totalWrites) *totalWrites = writes;
    // The file as the next run finds it.
    const SInt16 ref = platform::OpenResFileAtPath(prefsPath_, fsRdPerm);
    ASSERT_GT(ref, 0) << "the file does not open after a crash";
    int held = 0;
    while (held < 3 && Get1Resource('val ', SInt16(held + 1)) != nullptr) ++held;
    // The child can die after a rewrite has reached the file but before it reports it. With one
    // rewrite acknowledged, the file may therefore hold one value or two.
    EXPECT_TRUE(held == acknowledged || held == acknowledged + 1)
        << held << " values held, " << acknowledged << " rewrites acknowledged";
    for (int i = 0; i < held; ++i) {
      Handle h = Get1Resource('val ', SInt16(i + 1));
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(platform::ReadBE16(*h), values[i][1]);
    }
    CloseResFile(ref);
  };
  SInt64 total = 0;
  // A crash point of 0 lets the child finish, which gives the number of writes the loops below go
  // through.
  runChild(0, CrashMode::kProcessDeath, &total);
  ASSERT_GT(total, 2);
  for (CrashMode mode : {CrashMode::kProcessDeath, CrashMode::kPowerLoss}) {
    const char* name = mode == CrashMode::kPowerLoss ? "power loss" : "process death";
    SCOPED_TRACE(name);
    // A fatal assertion inside runChild only leaves the lambda, so the loop checks HasFailure
    // itself and stops at the first bad crash point.
    for (SInt32 n = 1; n <= total && !HasFailure(); ++n) {
      SCOPED_TRACE("crash after write " + std::to_string(n));
      runChild(n, mode, nullptr);
    }
    std::printf("preferences file crash matrix: %lld crash points (%s)\n",
                static_cast<long long>(total), name);
  }
}

}  // namespace
