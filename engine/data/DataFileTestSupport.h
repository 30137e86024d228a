// A scratch folder with the shipped byte-order templates loaded, for the
// data file tests. Header only: it is linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7data.");
    ASSERT_FALSE(dir_.empty());
    const char* src = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string error;
    ASSERT_EQ(
        LoadByteSwapTemplates(Ref(std::string(src) + "/resources/ByteSwap.txt", true), &error),
        noErr)
        << error;
    openAtStart_ = platform::OpenForkCount();
  }
  void TearDown() override {
    platform::sim::ResetFileHooks();
    IgnoreError(
        CloseDataSegments(),
        "a test may end with the file failing on purpose; the open-fork count below still checks");
    // Fewer open forks than at the start is no leak: the test may have closed
    // a file that a test before it in the same program left open.
    EXPECT_LE(platform::OpenForkCount(), openAtStart_) << "a segment file was left open";
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }

  FSRef Ref(const std::string& name, bool absolute = false) {
    FSRef ref;
    std::string posix = absolute ? name : dir_ + "/" + name;
    EXPECT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(posix), &ref), noErr);
    return ref;
  }

  std::vector<UInt8> FileBytes(const std::string& name) {
    std::vector<UInt8> bytes;
    SInt16 ref = 0;
    EXPECT_EQ(FSOpenFork(Ref(name), fsRdPerm, &ref), noErr);
    SInt64 size = 0;
    EXPECT_EQ(FSGetForkSize(ref, &size), noErr);
    bytes.resize(size_t(size));
    SInt32 got = 0;
    EXPECT_EQ(FSReadFork(ref, fsFromStart, 0, SInt32(size), bytes.data(), &got), noErr);
    EXPECT_EQ(FSCloseFork(ref), noErr);
    return bytes;
  }

  void PutFileBytes(const std::string& name, const std::vector<UInt8>& bytes) {
    SInt16 ref = 0;
    ASSERT_EQ(FSOpenFork(Ref(name), fsRdWrPerm, &ref), noErr);
    SInt32 got = 0;
    ASSERT_EQ(FSWriteFork(ref, fsFromStart, 0, SInt32(bytes.size()), bytes.data(), &got), noErr);
    ASSERT_EQ(FSCloseFork(ref), noErr);
  }

  [[nodiscard]] OSErr FormatOne(const std::string& name = "Base.Q7D", SInt32 maximumSize = 0) {
    return FormatNewDataFile({{Ref(name), maximumSize}}, 2, 12345);
  }

  static bool Bit(const UInt8* page, SInt32 n) { return page[n >> 3] & (1 << (n & 7)); }

  std::string dir_;
  SInt32 openAtStart_ = 0;
};
