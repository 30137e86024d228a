// Variables stored in BLOBs and read back, BLOBs compressed and expanded,
// and BLOBs written to and read from documents, run from method lines.
#include "language/commands/BlobVariableCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/system/HandleBuffer.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/BlobTestSupport.h"
#include "language/commands/DocumentTestSupport.h"
#include "language/core/BufferValues.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "shell/ApplicationGlobals.h"

namespace language::commands::blob_variable_test {

using language::test::MakeBoolean;
using language::test::MakeData;
using language::test::MakeDate;
using language::test::MakeFixed;
using language::test::MakeLongint;
using language::test::MakeLongintArray;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::MakeTextArray;
using language::test::TextOf;
using test::BlobOf;
using test::OK;
using test::PutBlob;

// The value as the encoding lays it out (swapped or not).
std::string Encoded(const LangValue& value, UInt8 swap = 0) {
  // The helper returns a value, so its checks use EXPECT_; ASSERT_ needs a function returning
  // void. After a failed check the comparison in the calling test still runs.
  HandleBuffer buffer;
  EXPECT_EQ(InitHandleBuffer(&buffer, swap, 1), noErr);
  EXPECT_EQ(PutBufferValue(&buffer, &value), noErr);
  // Built with an explicit length because encoded bytes may contain zeros, and copied out before
  // the buffer is disposed.
  std::string bytes(*buffer.data, size_t(buffer.length));
  DisposeHandleBuffer(&buffer);
  return bytes;
}

const std::string kTag = "BLVR";

// Runs method lines in a scratch folder, with the error dialog's lines recorded so a test can look
// at the last one. A test that checks Shown() clears it before the run, so that back() can only
// come from that run.
class BlobVariableCommandsTest : public test::DocumentFixture {
 protected:
  // The recorder stops only after the base class has torn down, so it is still running while the
  // fixture cleans up.
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    test::DocumentFixture::TearDown();
    texts_.Stop();
  }
  void SetUp() override {
    test::DocumentFixture::SetUp();
    texts_.Start(120);
    // Counted after the base set-up, so forks opened there are already part of the number.
    forksAtStart_ = platform::OpenForkCount();
  }
  // The error dialog's first lines, by their STR# 91 item.
  std::vector<std::string>& Shown() { return texts_.shown; }
  FSCatalogInfo Info(const std::string& name) {
    FSCatalogInfo info;
    // On failure the message names the file, and the caller gets whatever the call left in the
    // structure.
    EXPECT_EQ(FSGetCatalogInfo(FSRef{Posix(name)}, &info), noErr) << name;
    return info;
  }
  std::vector<std::string> FolderItems() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(posix_))
      names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no fixed order; sorting lets tests compare with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  language::test::ErrorFirstLines texts_;
};

// Every kind of value the encoding has goes through a BLOB and comes back
// the same, arrays with their element 0.
TEST_F(BlobVariableCommandsTest, EveryKindOfValueComesBackFromABlob) {
  // The picture is built with an explicit length of 10 because its bytes include zeros. The time
  // is a longint carrying another type, so its type has to survive the trip too.
  const struct {
    const char* what;
    LangValue value;
  } cases[] = {
      {"longint", MakeLongint(-70000)},
      {"real", MakeReal(2.5)},
      {"text", MakeText("a text")},
      {"empty text", MakeText("")},
      {"fixed string", MakeFixed(20, "fixed")},
      {"boolean", MakeBoolean(true)},
      {"date", MakeDate(31, 1, 2003)},
      {"time", MakeLongint(3600, kTimeType)},
      {"picture",
       MakeData(kPictureType, std::string("\x00\x0A\x00\x01\x00\x02\x00\x03\x00\x04", 10))},
      {"blob", MakeData(kBlobType, "bytes")},
      {"longint array", MakeLongintArray({1, 2, 3})},
      {"text array", MakeTextArray({"x", "yz"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("v", c.value);
    if (IsArrayType(c.value.type)) {
      // Gives element 0 a value of its own: 2 in the longint array, "yz" in the text array. An
      // encoding that dropped element 0 would then show up as a difference.
      ASSERT_EQ(Run("v{0}:=v{2}"), 0);
    }
    // Taken after the assignment to element 0, so the expected bytes include it.
    const std::string want = Encoded(Get("v"));
    // w starts without a type, so the type it has afterwards can only come from the BLOB.
    Put("w", LangValue{});
    Put("o", MakeLongint(0));
    ASSERT_EQ(Run("VARIABLE TO BLOB(v;b)"), 0);
    EXPECT_EQ(OK(), 1);
    // The call has neither an offset nor a star, so the bytes an earlier case left in b must be
    // gone.
    EXPECT_EQ(BlobOf("b"), kTag + want);
    ASSERT_EQ(Run("BLOB TO VARIABLE(b;w;o)"), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(Encoded(Get("w")), want);
    // The offset moves past both the four-byte tag and the value, ready for a next value stored
    // behind it.
    EXPECT_EQ(test::LongOf("o"), SInt32(kTag.size() + want.size()));
    LangValue w = Get("w");
    DisposeValue(&w);
    Put("w", LangValue{});
  }
}

// VARIABLE TO BLOB over b (initially `blob`) with o the offset.
struct PlaceCase {
  std::string blob;
  // The value o holds before the call, also in the rows whose line does not pass o.
  SInt32 offset;
  std::string line;
  std::string before;  // the bytes the BLOB keeps in front
  std::string after;   // the bytes it keeps behind
  // Stays equal to the starting offset when the line does not pass o.
  SInt32 wantOffset;
  SInt16 error;
};

TEST_F(BlobVariableCommandsTest, AVariableIsPlacedAtItsOffset) {
  // 258 is 0x0102: its two low bytes differ, so bytes in the wrong order would give another
  // number.
  const std::string value = kTag + Encoded(MakeLongint(258));
  const SInt32 n = SInt32(value.size());
  const std::string hundred(100, 'x');
  // The star appends, no third parameter replaces the whole BLOB, and a variable overwrites in
  // place. At offset 10 in 100 bytes, the first 10 stay, n bytes are replaced and the tail from 10
  // + n stays, so the length is still 100. At offset 5 in "abc", two zero bytes fill the gap
  // before the tag.
  const PlaceCase cases[] = {
      {"", 3, "VARIABLE TO BLOB(v;b;*)", "", "", 3, 0},
      {"abc", 3, "VARIABLE TO BLOB(v;b;*)", "abc", "", 3, 0},
      {hundred, 3, "VARIABLE TO BLOB(v;b)", "", "", 3, 0},
      {hundred, 10, "VARIABLE TO BLOB(v;b;o)", hundred.substr(0, 10), hundred.substr(10 + n),
       10 + n, 0},
      {"abc", 5, "VARIABLE TO BLOB(v;b;o)", std::string("abc\0\0", 5), "", 5 + n, 0},
      {"", 2, "VARIABLE TO BLOB(v;b;o)", std::string(2, '\0'), "", 2 + n, 0},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.line + " at " + std::to_string(c.offset));
    Put("v", MakeLongint(258));
    PutBlob("b", c.blob);
    Put("o", MakeLongint(c.offset));
    ASSERT_EQ(Run(c.line), c.error);
    EXPECT_EQ(BlobOf("b"), c.before + value + c.after);
    EXPECT_EQ(test::LongOf("o"), c.wantOffset);
    EXPECT_EQ(OK(), 1);
  }
}

// A write that fails keeps the BLOB whole: its bytes, its tail and its
// length, or no BLOB at all for one that had no bytes.
TEST_F(BlobVariableCommandsTest, AFailedWriteLeavesTheBlobAsItWas) {
  const std::string hundred(100, 'x');
  // The offset 2147483640 leaves 7 bytes below the largest SInt32, fewer than the tag and a
  // longint need. The two-dimensional array is tried in the middle of a filled BLOB and on an
  // empty one, so both the kept tail and the BLOB that had no bytes are covered.
  const struct {
    std::string what;
    std::string blob;
    SInt32 offset;
    LangValue value;
    SInt16 error;
  } cases[] = {
      {"negative offset", hundred, -1, MakeLongint(1), kBlobOffsetError},
      {"two-dimensional array", hundred, 10, language::test::MakeTwoDimLongintArray({{1}, {2}}),
       memFullErr},
      {"new BLOB", "", 0, language::test::MakeTwoDimLongintArray({{1}, {2}}), memFullErr},
      {"past the largest BLOB", hundred, 2147483640, MakeLongint(1), kBlobOffsetError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("v", c.value);
    PutBlob("b", c.blob);
    Put("o", MakeLongint(c.offset));
    Shown().clear();
    EXPECT_EQ(Run("VARIABLE TO BLOB(v;b;o)"), c.error);
    EXPECT_EQ(BlobOf("b"), c.blob);
    // The offset must not move on failure, or a method that tries again would write at the wrong
    // place.
    EXPECT_EQ(test::LongOf("o"), c.offset);
    EXPECT_EQ(OK(), 0);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), "91.105");
    LangValue v = Get("v");
    DisposeValue(&v);
    Put("v", LangValue{});
  }
}

TEST_F(BlobVariableCommandsTest, AValueIsReadOnlyBehindItsTag) {
  const std::string plain = kTag + Encoded(MakeLongint(258));
  // The same value with tag and contents in the other byte order. Read without swapping, 258 would
  // come out as 0x02010000, which is 33619968.
  const std::string swapped = "RVLB" + Encoded(MakeLongint(258), 1);
  // With "ab" in front, offset 2 finds the tag, while offsets 0 and 1 see "abBL" and "bBLV" and
  // are refused. The row one byte short has a good tag but an incomplete value. In the refused
  // rows w keeps its 7 and o its starting value.
  const struct {
    std::string blob;
    SInt32 offset;
    SInt32 want;  // w afterwards
    SInt32 wantOffset;
    SInt32 ok;
  } cases[] = {
      {plain, 0, 258, SInt32(plain.size()), 1},
      {"ab" + plain, 2, 258, SInt32(plain.size()) + 2, 1},
      {swapped, 0, 258, SInt32(swapped.size()), 1},
      {"ab" + plain, 0, 7, 0, 0},
      {"ab" + plain, 1, 7, 1, 0},
      {plain.substr(0, plain.size() - 1), 0, 7, 0, 0},
      {plain, -1, 7, -1, 0},
      {plain, 1000, 7, 1000, 0},
      {"", 0, 7, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.blob.size()) + " at " + std::to_string(c.offset));
    PutBlob("b", c.blob);
    Put("w", MakeLongint(7));
    Put("o", MakeLongint(c.offset));
    // Run answers 0 even for the refused rows; a bad tag, bad offset or short value shows only in
    // OK.
    ASSERT_EQ(Run("BLOB TO VARIABLE(b;w;o)"), 0);
    EXPECT_EQ(test::LongOf("w"), c.want);
    EXPECT_EQ(test::LongOf("o"), c.wantOffset);
    EXPECT_EQ(OK(), c.ok);
  }
}

// The tag and the picture are good here, so what fails is putting a picture into a text array's
// element. Unlike a bad tag this raises an error, and the element and the offset still stay as
// they were.
TEST_F(BlobVariableCommandsTest, AValueTheVariableCannotTakeRaises61) {
  PutBlob("b", kTag + Encoded(MakeData(kPictureType, "pict-bytes")));
  Put("w", MakeTextArray({"kept"}));
  Put("o", MakeLongint(0));
  EXPECT_EQ(Run("BLOB TO VARIABLE(b;w{1};o)"), 61);
  // The element is read by copying it into a text variable, since Get fetches a whole variable by
  // name.
  Put("t", MakeText(""));
  ASSERT_EQ(Run("t:=w{1}"), 0);
  EXPECT_EQ(TextOf(Get("t")), "kept");
  EXPECT_EQ(test::LongOf("o"), 0);
  EXPECT_EQ(OK(), 0);
}

TEST_F(BlobVariableCommandsTest, BlobsAreCompressedAndExpandedByEitherMethod) {
  // The sentence is 40 bytes long, so 2500 copies make exactly 100000; the resize keeps that size
  // should the wording change.
  std::string text;
  while (text.size() < 100000) text += "The same line of text, again and again. ";
  text.resize(100000);
  // No method, 1, 0 and the unknown 7 all end up as method 1; only 2 selects the other one.
  for (const char* method : {"", ";1", ";2", ";7", ";0"}) {
    SCOPED_TRACE(method);
    PutBlob("b", text);
    ASSERT_EQ(Run(std::string("COMPRESS BLOB(b") + method + ")"), 0);
    EXPECT_EQ(OK(), 1);
    const std::string compressed = BlobOf("b");
    // A loose bound, 25000 of 100000 bytes, that such repetitive text meets with either method.
    EXPECT_LT(compressed.size(), text.size() / 4);
    // No case expects -1, so a variable the command failed to set is noticed.
    Put("m", MakeLongint(-1));
    Put("e", MakeLongint(-1));
    Put("c", MakeLongint(-1));
    ASSERT_EQ(Run("GET BLOB PROPERTIES(b;m;e;c)"), 0);
    EXPECT_EQ(test::LongOf("m"), std::string(method) == ";2" ? 2 : 1);
    EXPECT_EQ(test::LongOf("e"), 100000);
    EXPECT_EQ(test::LongOf("c"), SInt32(compressed.size()));
    // Compressed already: left as it is.
    ASSERT_EQ(Run("COMPRESS BLOB(b;2)"), 0);
    EXPECT_EQ(OK(), 0);
    EXPECT_EQ(BlobOf("b"), compressed);
    // The method is not passed: it is found from the compressed bytes themselves.
    ASSERT_EQ(Run("EXPAND BLOB(b)"), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(BlobOf("b"), text);
  }
}

TEST_F(BlobVariableCommandsTest, WhatIsNotACompressedBlobIsLeftAlone) {
  std::string text(1000, 'a');
  PutBlob("b", text);
  ASSERT_EQ(Run("COMPRESS BLOB(b;2)"), 0);
  std::string damaged = BlobOf("b");
  // XOR with a nonzero value is certain to change the byte. It lies near the end, so the header
  // stays good and the damage has to be found while expanding.
  damaged[damaged.size() - 3] ^= 0x55;
  // The two commands refuse differently: COMPRESS BLOB leaves a short or empty BLOB with OK 0 and
  // no dialog, while EXPAND BLOB raises an error and shows one. 254 bytes are too few to compress;
  // the 1000 above are enough.
  const struct {
    std::string what;
    std::string blob;
    std::string line;
    SInt16 error;
  } cases[] = {
      {"short", std::string(254, 'a'), "COMPRESS BLOB(b)", 0},
      {"empty", "", "COMPRESS BLOB(b)", 0},
      {"plain", text, "EXPAND BLOB(b)", kBlobNotExpandable},
      {"empty", "", "EXPAND BLOB(b)", kBlobNotExpandable},
      {"damaged", damaged, "EXPAND BLOB(b)", kBlobNotExpandable},
      {"unknown method",
       "Cmpx"
       "ABCD" +
           std::string(40, '\0'),
       "EXPAND BLOB(b)", kBlobNotExpandable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.line);
    PutBlob("b", c.blob);
    Shown().clear();
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(BlobOf("b"), c.blob);
    EXPECT_EQ(OK(), 0);
    if (c.error != 0) {
      ASSERT_FALSE(Shown().empty());
      EXPECT_EQ(Shown().back(), "91.116");
    } else {
      EXPECT_TRUE(Shown().empty());
    }
  }
}

TEST_F(BlobVariableCommandsTest, PropertiesOfABlobThatIsNotCompressed) {
  // Header and method are good, but 4 + 4 + 20 = 28 bytes is one below the 29 a compressed BLOB
  // needs. It therefore counts as plain, with method 0 and its own size as both lengths.
  const std::string container =
      "Cmpx"
      "LZSS" +
      std::string(20, '\0');  // 28 bytes
  for (const std::string& blob : {std::string(), std::string("abc"), container}) {
    SCOPED_TRACE(blob.size());
    PutBlob("b", blob);
    Put("m", MakeLongint(-1));
    Put("e", MakeLongint(-1));
    Put("c", MakeLongint(-1));
    ASSERT_EQ(Run("GET BLOB PROPERTIES(b;m;e;c)"), 0);
    EXPECT_EQ(test::LongOf("m"), 0);
    EXPECT_EQ(test::LongOf("e"), SInt32(blob.size()));
    EXPECT_EQ(test::LongOf("c"), SInt32(blob.size()));
  }
}

TEST_F(BlobVariableCommandsTest, ABlobGoesToADocumentAndBack) {
  // The literal is split because a hex escape takes every hex digit that follows: joined, \x01 and
  // the b of "binary" would become the single byte 0x1B. The length 9 is given because the first
  // byte is zero.
  const std::string bytes(
      "\x00\x01"
      "binary\xFF",
      9);
  // The empty content comes second, so it has to cut the nine-byte document of the first pass down
  // to nothing.
  for (const std::string& content : {bytes, std::string()}) {
    SCOPED_TRACE(content.size());
    PutBlob("b", content);
    ASSERT_EQ(Run("BLOB TO DOCUMENT(\"v.blob\";b)"), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(ReadFile("v.blob"), content);
    EXPECT_EQ(Info("v.blob").fileType, kBlobDocumentType);
    EXPECT_EQ(Info("v.blob").fileCreator, shell::AppGlobals().creator);
    // Starting from "old" shows that reading an empty document really empties the BLOB.
    PutBlob("r", "old");
    ASSERT_EQ(Run("DOCUMENT TO BLOB(\"v.blob\";r)"), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(BlobOf("r"), content);
  }
  // An existing document is rewritten whole, and takes the BLOB type.
  WriteFile("old.txt", "a much longer old content");
  PutBlob("b", "new");
  ASSERT_EQ(Run("BLOB TO DOCUMENT(" + language::test::MethodLiteral(Posix("old.txt")) + ";b)"), 0);
  EXPECT_EQ(ReadFile("old.txt"), "new");
  EXPECT_EQ(Info("old.txt").fileType, kBlobDocumentType);
  // The exact list also proves that no temporary file stays beside the documents.
  EXPECT_EQ(FolderItems(), (std::vector<std::string>{"Base.Q7S", "old.txt", "v.blob"}));
}

TEST_F(BlobVariableCommandsTest, AReadOnlyDocumentIsRead) {
  WriteFile("ro.dat", "read only");
  // Permission bits do not bind a process running as root, so the test does not rely on them
  // alone.
  std::filesystem::permissions(Posix("ro.dat"), std::filesystem::perms::owner_read);
  platform::sim::RefuseWriteOpens(true);
  ASSERT_EQ(Run("DOCUMENT TO BLOB(\"ro.dat\";r)"), 0);
  // Lifted right after the run so that it does not reach into the checks or later tests.
  platform::sim::RefuseWriteOpens(false);
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(BlobOf("r"), "read only");
}

// File errors go to the error dialog with the item of the direction and
// change neither the BLOB nor the document.
TEST_F(BlobVariableCommandsTest, DocumentErrorsAreReportedWithTheName) {
  WriteFile("d.dat", "kept");
  MakeFolder("folder");
  // Reading reports item 75 and writing item 76, whatever the error code. The star asks for the
  // resource fork, which cannot be written, hence paramErr; a name that belongs to a folder gives
  // dupFNErr.
  const struct {
    std::string line;
    SInt16 error;
    std::string shown;
  } cases[] = {
      {"DOCUMENT TO BLOB(\"\";r)", fnfErr, "91.75"},
      {"DOCUMENT TO BLOB(\"missing.dat\";r)", fnfErr, "91.75"},
      {"DOCUMENT TO BLOB(\"nofolder:x.dat\";r)", fnfErr, "91.75"},
      {"BLOB TO DOCUMENT(\"\";b)", fnfErr, "91.76"},
      {"BLOB TO DOCUMENT(\"d.dat\";b;*)", paramErr, "91.76"},
      {"BLOB TO DOCUMENT(\":nofolder:x.dat\";b)", fnfErr, "91.76"},
      {"BLOB TO DOCUMENT(\"folder\";b)", dupFNErr, "91.76"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PutBlob("r", "old");
    PutBlob("b", "new");
    Shown().clear();
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(OK(), 0);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), c.shown);
    EXPECT_EQ(BlobOf("r"), "old");
    // Checked for every line, including those that do not name d.dat.
    EXPECT_EQ(ReadFile("d.dat"), "kept");
  }
  EXPECT_EQ(FolderItems(), (std::vector<std::string>{"Base.Q7S", "d.dat", "folder"}));
}

// There are no resource forks: reading one gives an empty BLOB.
TEST_F(BlobVariableCommandsTest, AResourceForkReadsEmpty) {
  WriteFile("d.dat", "data fork");
  // The old bytes must go: the empty fork is a successful read with OK 1, not an error that keeps
  // the BLOB.
  PutBlob("r", "old");
  ASSERT_EQ(Run("DOCUMENT TO BLOB(\"d.dat\";r;*)"), 0);
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(BlobOf("r"), "");
}

// A write that fails part way, on a disk that fills, leaves the document
// that was there whole and no half-written file beside it.
TEST_F(BlobVariableCommandsTest, AFailedWriteKeepsTheDocumentThatWasThere) {
  WriteFile("d.dat", "the old content");
  // Twenty times the 5000 bytes the disk will take, so the write fails after it has begun.
  PutBlob("b", std::string(100000, 'n'));
  Shown().clear();
  platform::sim::DiskFullAfterBytes(5000);
  EXPECT_EQ(Run("BLOB TO DOCUMENT(\"d.dat\";b)"), dskFulErr);
  // The limit is lifted before the folder and the document are examined.
  platform::sim::DiskFullAfterBytes(-1);
  EXPECT_EQ(OK(), 0);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), "91.76");
  EXPECT_EQ(ReadFile("d.dat"), "the old content");
  EXPECT_EQ(FolderItems(), (std::vector<std::string>{"Base.Q7S", "d.dat"}));
}

// Once the command answered OK 1 the new document survives a power cut,
// whichever of its unsynced writes a cut would lose.
TEST_F(BlobVariableCommandsTest, AWrittenDocumentSurvivesAPowerCut) {
  for (UInt32 seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    WriteFile("d.dat", "the old content");
    // Tracking starts after the old document is written, so the changes at risk are the command's
    // own.
    platform::sim::TrackUnsyncedChanges(true);
    // Each seed writes another letter, 'b' to 'e', so a document left from the pass before cannot
    // be taken for the new one.
    PutBlob("b", std::string(3000, char('a' + seed)));
    ASSERT_EQ(Run("BLOB TO DOCUMENT(\"d.dat\";b)"), 0);
    // Covers creating a document in the first pass and replacing one in the later passes.
    ASSERT_EQ(Run("BLOB TO DOCUMENT(\"new.dat\";b)"), 0);
    platform::sim::SimulatePowerLoss(seed);
    platform::sim::TrackUnsyncedChanges(false);
    EXPECT_EQ(ReadFile("d.dat"), std::string(3000, char('a' + seed)));
    EXPECT_EQ(ReadFile("new.dat"), std::string(3000, char('a' + seed)));
  }
}

}  // namespace language::commands::blob_variable_test
