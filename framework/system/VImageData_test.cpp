/*
 * Tests picture values through their public operations: stream form, hexadecimal text, ownership,
 * copying between kinds, importing, and their use in picture shapes, arrays and handle hand-over.
 * Expected streams are built by hand as big-endian bytes and compared with what the objects write,
 * or fed to them through a pointer stream. Handles that leave an object are disposed by the test,
 * while owned ones are left to the object's destructor. Simulated allocation failures and the
 * import hooks are global state, so a test that sets them puts them back before it goes on.
 */
#include "framework/system/VImageData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VLong.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VObjectArrays.h"
#include "framework/system/ImageImportHooks.h"
#include "framework/system/PictBytesForTests.h"
#include "framework/system/VFile.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPicture.h"
#include "framework/system/VPtrStream.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"

namespace {

using framework::test::PictBytes;
using VImageDataTest = FrameworkTest;

// The order is bottom, then right, as in a picture's frame. With top and left at 0 they are the
// height and the width: (20, 30) gives a picture 30 wide and 20 high.
std::vector<UInt8> EmptyPictureBytes(SInt16 bottom, SInt16 right) {
  return PictBytes::Version2(0, 0, bottom, right).End().bytes;
}

// What the value writes on a new big-endian handle stream.
std::vector<UInt8> StreamFormOf(const VObject& value, OSType tag) {
  // The stream is given the address of block and leaves its handle there. The bytes are copied out
  // after the stream is closed and before the handle is disposed, so the result does not depend on
  // the block.
  Handle block = nullptr;
  VHandleStream stream(&block);
  EXPECT_EQ(stream.DoOpenWriting(), 0);
  EXPECT_EQ(value.WriteToStream(&stream, tag), 0);
  stream.DoCloseWriting(true);
  std::vector<UInt8> out(*block, *block + GetHandleSize(block));
  Framework().memoryMgr->DisposeHandle(block);
  return out;
}

// Appends four bytes per value, highest first, so 10 becomes 00 00 00 0A. This builds the kind and
// count words of the stream form independently of the stream classes.
std::vector<UInt8> BigEndianWords(std::initializer_list<UInt32> longs) {
  std::vector<UInt8> out;
  for (UInt32 l : longs)
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(UInt8(l >> shift));
  return out;
}

// The handle must not be null, which is why some callers assert that first. A handle of size 0
// gives an empty vector.
std::vector<UInt8> PictHandleBytes(Handle h) {
  return std::vector<UInt8>(*h, *h + GetHandleSize(h));
}

TEST_F(VImageDataTest, StreamFormWithAndWithoutTheValueTag) {
  VPictData empty;
  // The tag adds the value kind 10 and the image kind 1 in front. The count is written even when
  // there is no data, so the untagged form of an empty picture is still four bytes.
  EXPECT_EQ(StreamFormOf(empty, kValueStreamTag), BigEndianWords({10, 1, 0}));
  EXPECT_EQ(StreamFormOf(empty, 0), BigEndianWords({0}));

  const std::vector<UInt8> picture = EmptyPictureBytes(20, 30);
  VPictData full(picture.data(), SInt32(picture.size()));
  std::vector<UInt8> expected = BigEndianWords({10, 1, UInt32(picture.size())});
  expected.insert(expected.end(), picture.begin(), picture.end());
  EXPECT_EQ(StreamFormOf(full, kValueStreamTag), expected);

  VEmfData emf;
  emf.SetFromBytes("EMF!", 4);
  // The count is the 4 bytes given to SetFromBytes, although GetDataSize answers 0 for a metafile:
  // the stream form does not take its count from there.
  std::vector<UInt8> emfForm = BigEndianWords({10, 2, 4});
  emfForm.insert(emfForm.end(), {'E', 'M', 'F', '!'});
  EXPECT_EQ(StreamFormOf(emf, kValueStreamTag), emfForm);

  VPixelData pixels;
  Handle block = nullptr;
  VHandleStream stream(&block);
  stream.DoOpenWriting();
  // Both directions must refuse a pixel map with the same code, with or without the value tag.
  EXPECT_EQ(pixels.WriteToStream(&stream, kValueStreamTag), kErrNotSupported);
  EXPECT_EQ(pixels.ReadFromStream(&stream, 0), kErrNotSupported);
  stream.DoCloseWriting(true);
  Framework().memoryMgr->DisposeHandle(block);
}

TEST_F(VImageDataTest, ReadingTheStreamFormBack) {
  const std::vector<UInt8> picture = EmptyPictureBytes(20, 30);
  std::vector<UInt8> form = BigEndianWords({UInt32(picture.size())});
  form.insert(form.end(), picture.begin(), picture.end());
  // A second record follows the picture directly: the count 4 and its bytes, without kind words
  // because ReadFromStream does not read them. The last two bytes are a marker behind both
  // records.
  form.insert(form.end(), {0, 0, 0, 4, 'E', 'M', 'F', '!', 0x12, 0x34});

  VPtrStream stream(form.data(), SInt32(form.size()));
  stream.DoOpenReading();
  // A borrowed handle is forgotten, not disposed, and the object owns the
  // data it reads.
  Handle borrowed = NewHandle(3);
  VPictData pict(borrowed, false);
  EXPECT_EQ(pict.ReadFromStream(&stream, 0), 0);
  EXPECT_TRUE(pict.OwnsData());
  EXPECT_NE(pict.GetHandle(), borrowed);
  EXPECT_EQ(PictHandleBytes(pict.GetHandle()), picture);
  EXPECT_EQ(pict.GetWidth(), 30);
  EXPECT_EQ(pict.GetHeight(), 20);
  DisposeHandle(borrowed);

  VEmfData emf;
  EXPECT_EQ(emf.ReadFromStream(&stream, 0), 0);
  EXPECT_EQ(emf.GetDataSize(), 0);  // opaque: its size is not told
  EXPECT_EQ(std::memcmp(*emf.GetHandle(), "EMF!", 4), 0);
  // Finding the marker here proves that the two reads together took exactly their counts and
  // bytes. One byte too many or too few would give another word.
  EXPECT_EQ(UInt16(stream.GetWord()), 0x1234);
}

TEST_F(VImageDataTest, MemoryRunningOutWhileReading) {
  // One record of four bytes, then the marker 56 78. The metafile case needs the marker to see
  // where the failed read left the stream.
  std::vector<UInt8> form = BigEndianWords({4});
  form.insert(form.end(), {'a', 'b', 'c', 'd', 0x56, 0x78});
  {
    // A picture: 100 and no data.
    VPtrStream stream(form.data(), SInt32(form.size()));
    stream.DoOpenReading();
    VPictData pict;
    // The failure is armed right before the read, after the objects are set up, and lifted right
    // after it, so that it hits the read's own allocation and not the test's.
    platform::sim::FailAllocationAfter(1);
    EXPECT_EQ(pict.ReadFromStream(&stream, 0), 100);
    platform::sim::FailAllocationAfter(0);
    EXPECT_FALSE(pict.HasData());
  }
  {
    // A metafile: its bytes are skipped, so what follows stays readable,
    // and the object keeps what it held.
    VPtrStream stream(form.data(), SInt32(form.size()));
    stream.DoOpenReading();
    VEmfData emf;
    emf.SetFromBytes("old", 3);
    // Kept to compare identity: the same handle afterwards means the old data was neither replaced
    // nor reallocated.
    Handle before = emf.GetHandle();
    platform::sim::FailAllocationAfter(1);
    EXPECT_EQ(emf.ReadFromStream(&stream, 0), 0);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(emf.GetHandle(), before);
    EXPECT_EQ(UInt16(stream.GetWord()), 0x5678);
  }
}

TEST_F(VImageDataTest, HexadecimalText) {
  // The values cover a leading zero digit, both letters and digits, and the two extremes. Four
  // bytes must give eight digits, so 0x00 is written as 00.
  const UInt8 bytes[] = {0x00, 0x1F, 0xA0, 0xFF};
  VPictData pict(bytes, 4);
  Handle text = nullptr;
  {
    VHandleStream out(&text);
    out.DoOpenWriting();
    EXPECT_EQ(pict.WriteHex(&out), 0);
    out.DoCloseWriting(true);
  }
  EXPECT_EQ(std::string(*text, *text + GetHandleSize(text)), "001FA0FF");
  Framework().memoryMgr->DisposeHandle(text);

  struct Case {
    const char* name;
    std::string text;
    std::vector<UInt8> bytes;
  };
  // Digits are paired across skipped separators: 0, CR, LF, A gives 0A, and 1, LF, 2 gives 12. In
  // 12G456 the pair 12 is complete before G stops the read, and the digits behind G are not picked
  // up again.
  const Case cases[] = {
      {"up to the terminator", "0a1F;77", {0x0A, 0x1F}},
      {"line separators skipped", "0\r\nA\r1\n2;", {0x0A, 0x12}},
      {"no terminator: the end of the stream", "C0FFEE", {0xC0, 0xFF, 0xEE}},
      {"an odd digit at the end is dropped", "ABC", {0xAB}},
      {"stops at a character that is no digit", "12G456;", {0x12}},
      {"nothing", ";", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VPtrStream in(c.text.data(), SInt32(c.text.size()));
    in.DoOpenReading();
    VPictData read(bytes, 4);  // owned data that the read replaces
    // The answer is not checked, since it is the stream's error and some cases run to the end of
    // the stream. What counts is the data kept.
    read.ReadHex(&in, ';');
    // Data must exist even when no digit was read: the case with the terminator alone yields a
    // handle of size 0, not a null one.
    ASSERT_TRUE(read.HasData());
    EXPECT_TRUE(read.OwnsData());
    EXPECT_EQ(PictHandleBytes(read.GetHandle()), c.bytes);
  }
}

TEST_F(VImageDataTest, KindsSizesAndOwnership) {
  // A frame that does not start at 0, so that a size taken from right and bottom alone would show:
  // 40 - 10 is 30 wide and 15 - (-5) is 20 high.
  const std::vector<UInt8> picture = PictBytes::Version2(-5, 10, 15, 40).End().bytes;
  VPictData pict(picture.data(), SInt32(picture.size()));
  SInt32 w = -1, h = -1;
  pict.GetSize(&w, &h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(pict.GetDataSize(), SInt32(picture.size()));
  EXPECT_EQ(pict.GetValueKind(), kValueKindPicture);
  EXPECT_FALSE(pict.IsSortable());
  VLong number(3);
  EXPECT_EQ(pict.CompareTo(number, false), kCompareNotComparable);
  // Even compared with itself a picture is not comparable, so no caller can use CompareTo to test
  // two pictures for equality.
  EXPECT_EQ(pict.CompareTo(pict, false), kCompareNotComparable);

  VPictData none;
  // w and h still hold 30 and 20 here, so the zeros below must have been written by GetSize.
  none.GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(none.GetDataSize(), 0);

  // A detached handle outlives the object.
  Handle detached = nullptr;
  {
    VPictData owner(picture.data(), SInt32(picture.size()));
    // The object is destroyed at the end of this block. Reading the handle afterwards shows that
    // the destructor left it alone.
    detached = owner.DetachHandle();
    EXPECT_FALSE(owner.HasData());
    EXPECT_FALSE(owner.OwnsData());
  }
  EXPECT_EQ(PictHandleBytes(detached), picture);
  // A borrowed handle is never disposed by the object.
  { VPictData borrower(detached, false); }
  EXPECT_EQ(PictHandleBytes(detached), picture);
  DisposeHandle(detached);

  VEmfData emf;
  emf.SetFromBytes("xy", 2);
  emf.GetSize(&w, &h);
  EXPECT_EQ(w + h, 0);

  // A pixel map: its bounds give the size; a clone copies the pixels.
  PixMapHandle pm = NewPixMap();
  (**pm).bounds = Rect{0, 0, 3, 5};
  (**pm).rowBytes = SInt16(0x8000 | 8);
  (**pm).baseAddr = NewPtr(24);
  // Three rows of 8 bytes fill the 24-byte block. The 0x8000 in rowBytes is a flag bit and does
  // not count towards the row length.
  std::memset((**pm).baseAddr, 0x5A, 24);
  VPixelData pixels;
  pixels.SetHandle(reinterpret_cast<Handle>(pm), true);
  EXPECT_EQ(pixels.GetWidth(), 5);
  EXPECT_EQ(pixels.GetHeight(), 3);
  std::unique_ptr<VValue> clone(pixels.Clone());
  auto* copy = static_cast<VPixelData*>(clone.get());
  auto copied = reinterpret_cast<PixMapHandle>(copy->GetHandle());
  ASSERT_NE(copied, nullptr);
  // The pixels lie in a block of their own, so copying the pixel map record alone would leave two
  // owners of one block. The clone needs a different base address with equal contents.
  EXPECT_NE((**copied).baseAddr, (**pm).baseAddr);
  EXPECT_EQ(std::memcmp((**copied).baseAddr, (**pm).baseAddr, 24), 0);
  // Detaching keeps the ownership flag of a pixel map.
  Handle detachedMap = pixels.DetachHandle();
  EXPECT_TRUE(pixels.OwnsData());
  // Handing the map back as owned lets the destructor of pixels dispose it together with its pixel
  // block.
  pixels.SetHandle(detachedMap, true);
}

TEST_F(VImageDataTest, CopiesBetweenKinds) {
  const std::vector<UInt8> picture = EmptyPictureBytes(8, 9);
  VPictData source(picture.data(), SInt32(picture.size()));
  VEmfData emf;
  emf.SetFromBytes("EMF", 3);
  VPixelData pixels;
  pixels.SetHandle(reinterpret_cast<Handle>(NewPixMap()), true);

  VPictData fromPict(source);
  EXPECT_NE(fromPict.GetHandle(), source.GetHandle());
  EXPECT_EQ(PictHandleBytes(fromPict.GetHandle()), picture);

  VPictData target(picture.data(), SInt32(picture.size()));
  // A 0 answer does not promise data: a metafile is accepted without error but leaves the picture
  // empty, while a pixel map is refused with its own kind, 106. Callers have to ask HasData as
  // well.
  EXPECT_EQ(target.SetFromImageData(emf), 0);  // no picture from a metafile
  EXPECT_FALSE(target.HasData());
  EXPECT_EQ(target.SetFromImageData(pixels), kImageKindPixels);
  EXPECT_FALSE(target.HasData());

  VEmfData emfCopy;
  emfCopy.SetFromImageData(emf);
  EXPECT_NE(emfCopy.GetHandle(), emf.GetHandle());
  EXPECT_EQ(std::memcmp(*emfCopy.GetHandle(), "EMF", 3), 0);
  emfCopy.SetFromImageData(source);
  EXPECT_FALSE(emfCopy.HasData());

  // Values hand pictures on through FromValue; a value of another kind
  // empties the receiver.
  VPictData receiver;
  // GetValue calls the receiver's FromValue, which copies through SetFromImageData, so source
  // keeps its own handle.
  source.GetValue(receiver);
  EXPECT_EQ(PictHandleBytes(receiver.GetHandle()), picture);
  receiver.FromValue(VLong(4));
  EXPECT_FALSE(receiver.HasData());

  // A copy that cannot be had leaves no data.
  platform::sim::FailAllocationAfter(1);
  // Copying reports a shortage as memFullErr (-108), unlike ReadFromStream, which answers 100 for
  // it.
  EXPECT_EQ(receiver.SetFromImageData(source), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_FALSE(receiver.HasData());
}

TEST_F(VImageDataTest, ErrorsAndImporting) {
  VPictData pict;
  pict.ReportError(0);
  EXPECT_EQ(pict.GetFirstError(), 0);
  pict.ReportError(-43);
  // The 0 between the two errors must not reset anything: -43 stays the first error and 100
  // becomes the last.
  pict.ReportError(0);
  pict.ReportError(100);
  EXPECT_EQ(pict.GetFirstError(), -43);
  EXPECT_EQ(pict.GetLastError(), 100);

  // No importer yet: 600 is reported and the data is gone, whatever the file.
  const std::vector<UInt8> picture = EmptyPictureBytes(8, 9);
  for (OSType type : {OSType('PICT'), OSType('JPEG'), OSType('TEXT')}) {
    VPictData imported(picture.data(), SInt32(picture.size()));
    VFile file("Nowhere:picture", type, 'Q7SV');
    EXPECT_EQ(imported.ImportFromFile(&file), kImageImportFailed);
    EXPECT_FALSE(imported.HasData());
    EXPECT_EQ(imported.GetFirstError(), kImageImportFailed);
  }
  // An importer's answer: its picture is kept; its failures are reported as
  // 100 (memory) or 600 (anything else).
  struct Case {
    SInt32 answer;
    bool givesPicture;
    SInt32 reported;
  };
  // Success keeps the picture and reports nothing, 100 passes through unchanged, and -43 stands
  // for the other failures, which are folded into 600.
  const Case cases[] = {{0, true, 0}, {100, false, 100}, {-43, false, kImageImportFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The hook's lambda captures nothing and can still reach a static local, so the current case
    // is passed to it through this pointer, set anew on each pass.
    static const Case* current;
    current = &c;
    CurrentImageImportHooks().importPictureFile = [](VFile*, Handle* picture) -> SInt32 {
      *picture = current->givesPicture ? NewHandleClear(10) : nullptr;
      return current->answer;
    };
    VPictData imported;
    VFile file("Nowhere:picture", 'PICT', 'Q7SV');
    EXPECT_EQ(imported.ImportFromFile(&file), c.reported);
    EXPECT_EQ(imported.HasData(), c.givesPicture);
    EXPECT_EQ(imported.GetLastError(), c.reported);
  }
  // The installed hook reads the local cases through current, so it must be gone before this test
  // returns.
  CurrentImageImportHooks() = ImageImportHooks{};
  // Metafiles do not ask the picture importer.
  VEmfData emf;
  VFile emfFile("Nowhere:metafile", 'EMF ', 'Q7SV');
  EXPECT_EQ(emf.ImportFromFile(&emfFile), 0);
  EXPECT_FALSE(emf.HasData());

  EXPECT_EQ(ImageKindOfFileType('QTIM'), kImageKindQuickTime);
  EXPECT_EQ(ImageKindOfFileType('EPSF'), kImageKindEpsf);
  EXPECT_EQ(ImageKindOfFileType('PNGf'), kImageKindNone);
}

TEST_F(VImageDataTest, PictureShapes) {
  const std::vector<UInt8> picture = PictBytes::Version2(0, 0, 12, 34).End().bytes;
  struct Case {
    SInt32 kind;
    SInt32 expectedKind;  // 0: no image data
    SInt32 width;
    SInt32 height;
  };
  // A QuickTime picture is held as picture data and so keeps its size. The metafile case gets the
  // same bytes but answers 0 by 0, because they stay opaque. Kinds without an image data class
  // leave the shape with no data and size 0.
  const Case cases[] = {
      {kImageKindPict, kImageKindPict, 34, 12},
      {kImageKindQuickTime, kImageKindPict, 34, 12},
      {kImageKindEmf, kImageKindEmf, 0, 0},
      {kImageKindWmf, 0, 0, 0},
      {kImageKindJpeg, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    VPicture shape(picture.data(), SInt32(picture.size()), c.kind);
    EXPECT_EQ(shape.GetImageData() ? shape.GetImageData()->GetImageKind() : 0, c.expectedKind);
    EXPECT_EQ(shape.GetWidth(), c.width);
    EXPECT_EQ(shape.GetHeight(), c.height);
    EXPECT_EQ(shape.GetDisplayMode(), kPictureDisplayDefault);
    EXPECT_EQ(shape.GetTransferMode(), kPictureTransferCopy);
  }
  VPicture owning(new VPictData(picture.data(), SInt32(picture.size())));
  EXPECT_EQ(owning.GetWidth(), 34);
  VPicture empty(nullptr);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(VImageDataTest, PictureArraysHoldCopiesOfPictures) {
  const std::vector<UInt8> picture = EmptyPictureBytes(8, 9);
  VPictData source(picture.data(), SInt32(picture.size()));
  // Slot 1 takes the picture, and slot 2 is left empty for the read that must clear its receiver.
  VArrayImage array(2);
  array.FromValue(source, 1);
  auto* element = static_cast<VImageData*>(array.GetImageAt(1));
  ASSERT_NE(element, nullptr);
  EXPECT_NE(element->GetHandle(), source.GetHandle());
  EXPECT_EQ(PictHandleBytes(element->GetHandle()), picture);

  VPictData out;
  array.GetValue(out, 1);
  EXPECT_EQ(PictHandleBytes(out.GetHandle()), picture);
  array.GetValue(out, 2);  // an empty slot clears the receiver
  EXPECT_FALSE(out.HasData());

  std::unique_ptr<VValue> copy(array.Clone());
  auto* copied = static_cast<VImageData*>(static_cast<VArrayImage*>(copy.get())->GetImageAt(1));
  ASSERT_NE(copied, nullptr);
  // Cloning the array must copy the pictures too. A shared handle would be disposed by both
  // arrays.
  EXPECT_NE(copied->GetHandle(), element->GetHandle());
  EXPECT_EQ(PictHandleBytes(copied->GetHandle()), picture);

  array.FromValue(VLong(1), 1);  // not a picture: the slot empties
  EXPECT_EQ(array.GetImageAt(1), nullptr);
}

// Where the language stores a picture value: a copy the caller owns, or the
// value's own picture given up; nothing for what holds no picture.
TEST_F(VImageDataTest, PictureHandlesOfPictureValues) {
  const std::vector<UInt8> picture = PictBytes::Version2(0, 0, 10, 20).End().bytes;
  VPictData owner(picture.data(), SInt32(picture.size()));
  Handle copy = PictureHandleFromValue(owner, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, owner.GetHandle());
  EXPECT_EQ(PictHandleBytes(copy), picture);
  EXPECT_TRUE(owner.HasData());
  DisposeHandle(copy);
  // Noted before the hand-over, because owner no longer has the handle afterwards. Equality then
  // shows that the picture itself was given up and not a copy.
  Handle own = owner.GetHandle();
  Handle given = PictureHandleFromValue(owner, false);
  EXPECT_EQ(given, own);
  EXPECT_FALSE(owner.HasData());
  // A borrowed picture is never given away: the caller gets a copy.
  VPictData borrower(given, false);
  Handle fromBorrowed = PictureHandleFromValue(borrower, false);
  ASSERT_NE(fromBorrowed, nullptr);
  EXPECT_NE(fromBorrowed, given);
  EXPECT_EQ(borrower.GetHandle(), given);
  DisposeHandle(fromBorrowed);
  // The test has owned this handle since owner gave it up. The borrower still refers to it, but
  // does not dispose it when destroyed, so the handle is released only once.
  DisposeHandle(given);
  VPictData empty;
  VLong number(3);
  EXPECT_EQ(PictureHandleFromValue(empty, true), nullptr);
  EXPECT_EQ(PictureHandleFromValue(number, true), nullptr);
}

}  // namespace
