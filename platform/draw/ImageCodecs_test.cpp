// The importers and exporters: what each format's import gives (indexes
// and tables kept, JPEG kept as its bytes, wide images in bands), round
// trips of recorded pictures through every writable format, the limits and
// damaged files of every readable one, and the compressed image opcode.
#include "platform/draw/ImageCodecs.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/PictPixelOpcodes.h"
#include "platform/draw/CompressedImageOpcode.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/ImageCompareForTests.h"
#include "platform/draw/ImageFilesForTests.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/PicturePlayer.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/StandardColors.h"

namespace platform::draw {
namespace {

using platform::test::Psnr;

namespace files = ::platform::test;
using files::IndexedImage;

// Copies the block's bytes out through the handle's master pointer, so the result stays valid
// after the handle is disposed. The handle is dereferenced without a check, so it must not be
// null.
std::vector<UInt8> Bytes(Handle h) {
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

// An opcode the player met and where.
struct PlayedOpcode {
  // The opcode word as the player read it.
  UInt16 op;
  // Where the opcode word itself starts in the picture. Its data starts 2 bytes further on, so
  // every use adds 2 before reading a record or a length.
  SInt64 offset;
};

// The fixture behind all the tests. SetUp remembers the current port and device, the recording
// helpers switch ports and put the remembered one back, and TearDown undoes the global settings
// and disposes what Keep collected.
class ImageCodecsTest : public files::GWorldsTest {
 protected:
  // The test font is switched on before any text is recorded, so that pictures with text come out
  // the same on every machine.
  void SetUp() override {
    platform::sim::DrawEveryFamilyWithTestFont(true);
    GetGWorld(&saved_, &device_);
  }
  void TearDown() override {
    // The trace and the allocation failure are global, so they are reset here as well: a test that
    // leaves early through an ASSERT must not pass them on to the next one.
    platform::sim::SetPictureOpcodeTrace({});
    platform::sim::FailAllocationAfter(0);
    // The saved port becomes current before DisposeWorlds runs, so that no world is disposed while
    // drawing still points at it.
    SetGWorld(saved_, device_);
    for (Handle h : handles_) DisposeHandle(h);
    DisposeWorlds();
    platform::sim::DrawEveryFamilyWithTestFont(false);
  }
  // Hands the handle to the fixture, which disposes it in TearDown, so a caller must not dispose
  // it too. Null is passed through and not recorded, which lets a failed call be wrapped directly.
  Handle Keep(Handle h) {
    if (h != nullptr) handles_.push_back(h);
    return h;
  }
  // Import that must succeed: the picture's bytes.
  std::vector<UInt8> Import(const std::vector<UInt8>& file) {
    // The checks here do not stop the test: a failed import is reported and gives an empty vector,
    // which the caller's next step then sees as data without a frame. The handle is disposed once
    // its bytes are copied out.
    Handle picture = nullptr;
    EXPECT_EQ(ImagePictureFromBytes(file.data(), SInt64(file.size()), &picture), noErr);
    if (picture == nullptr) return {};
    std::vector<UInt8> bytes = Bytes(picture);
    DisposeHandle(picture);
    return bytes;
  }
  // Plays through PictureWorldImage, the same path the exports encode from, so comparing two
  // results compares what an export would see. A failure is reported but does not end the test.
  static RGBImage Played(const std::vector<UInt8>& pict) {
    RGBImage image;
    EXPECT_EQ(PictureWorldImage(pict.data(), SInt64(pict.size()), &image), noErr);
    return image;
  }
  // The opcodes the player reads when it plays the picture.
  static std::vector<PlayedOpcode> Opcodes(const std::vector<UInt8>& pict) {
    std::vector<PlayedOpcode> ops;
    // The callback holds a reference to the local vector, so it has to be removed before the
    // function returns. Otherwise the next picture played would write into a vector that is gone.
    platform::sim::SetPictureOpcodeTrace([&](UInt16 op, SInt64 offset) {
      ops.push_back({op, offset});
    });
    // Only the opcodes matter here; the pixels and the error of the playing are dropped, and a
    // picture that fails to play gives the opcodes met until then.
    RGBImage ignored;
    (void)PictureWorldImageByPlaying(pict, &ignored);
    platform::sim::SetPictureOpcodeTrace({});
    return ops;
  }
  // Played through DrawPicture alone (no shortcut for pixel or JPEG pictures).
  static OSErr PictureWorldImageByPlaying(const std::vector<UInt8>& pict, RGBImage* image) {
    // The frame is read first because it sizes the world, and data too short to hold one answers
    // paramErr before anything is allocated.
    Rect frame;
    if (ReadPictFrame(pict.data(), SInt64(pict.size()), &frame) != noErr) return paramErr;
    Handle h = nullptr;
    if (PtrToHand(pict.data(), &h, Size(pict.size())) != noErr) return memFullErr;
    // A world no wider than one can be: a wider picture still plays every
    // opcode, its right part clipped away.
    Rect bounds = frame;
    // The sum is taken in 32 bits, as left + 4092 can pass the SInt16 range; the smaller of the
    // two always fits again. A frame from 0 to 8189 gives a world from 0 to 4092, and a narrower
    // frame keeps its own right edge.
    bounds.right = SInt16(std::min<SInt32>(bounds.right, bounds.left + 4092));
    GWorldPtr world = nullptr;
    OSErr err = NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
    if (err == noErr) {
      CGrafPtr port = nullptr;
      GDHandle device = nullptr;
      GetGWorld(&port, &device);
      // DrawPicture draws into the current port, so the world is made current just for that call
      // and the caller's port is put back before the world is disposed.
      SetGWorld(world, nullptr);
      // The destination is the picture's whole frame, not the clipped bounds. With the bounds, a
      // wide picture would be scaled down to fit instead of losing its right part.
      DrawPicture(reinterpret_cast<PicHandle>(h), &frame);
      SetGWorld(port, device);
      err = ReadPortImage(world, image);
      DisposeGWorld(world);
    }
    // Reached whether or not the world could be made, so the copied picture is released on both
    // paths.
    DisposeHandle(h);
    return err;
  }
  // The record of the pixel opcode the player met at `offset`.
  static PictPixelRecord PixelRecordAt(const std::vector<UInt8>& pict, const PlayedOpcode& at) {
    // The reader starts behind the 2-byte opcode word, at the first byte of the pixel record.
    PictByteReader r(pict.data(), SInt64(pict.size()), at.offset + 2);
    PictPixelRecord rec;
    const bool direct = at.op == pict::kDirectBitsRect;
    // The record's layout depends on its opcode, so the form has to be chosen from it. Only
    // DirectBitsRect is read as direct here; any other opcode is taken as packed indexed bits, so
    // callers filter the opcodes first.
    EXPECT_EQ(
        ReadPictPixelRecord(&r, direct ? PictPixelForm::kDirectBits : PictPixelForm::kPackedBits,
                            false, &rec),
        noErr);
    return rec;
  }

  // Pictures made by the recorder: an 8-bit indexed image in standard
  // colours, a 32-bit photographic image, shapes and test-font text.
  std::vector<UInt8> IndexedPicture() {
    // Rect lists top, left, bottom, right, so this frame is 40 wide and 24 high.
    const Rect frame{0, 0, 24, 40};
    GWorldPtr world = World(8, frame);
    PixelView view;
    EXPECT_TRUE(ViewOfBits(reinterpret_cast<const BitMap*>(*GetGWorldPixMap(world)), &view));
    // Indexes are written straight into the world, so no colour matching alters them. Neighbours
    // differ by 7 across and 13 down, wrapping at 256: the last pixel, x 39 and y 23, gets 273 +
    // 299 = 572, which wraps to 60.
    for (SInt32 y = 0; y < 24; ++y)
      for (SInt32 x = 0; x < 40; ++x) WritePixel(view, x, y, UInt32((x * 7 + y * 13) % 256));
    return RecordCopyOf(world, frame);
  }
  // Writes the pixels directly as a picture, without recording any drawing, so this is the sample
  // whose colours are not limited to a table.
  std::vector<UInt8> PhotoPicture() {
    Handle h = nullptr;
    EXPECT_EQ(WritePixelPict(files::PhotographicImage(64, 48), &h), noErr);
    return Bytes(Keep(h));
  }
  // Records vector drawing and text in place of pixels, so that exporting it has to play real
  // drawing opcodes.
  std::vector<UInt8> ShapesPicture() {
    const Rect frame{0, 0, 50, 80};
    GWorldPtr world = World(32, frame);
    // Recording belongs to the current port, so the world is made current before OpenCPicture.
    // Everything drawn up to ClosePicture goes into the picture.
    SetGWorld(world, nullptr);
    OpenCPicParams params{frame, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, black{0, 0, 0};
    RGBForeColor(&red);
    // The rectangle is a temporary whose address is good until the end of this statement, which is
    // enough because the call does not outlive it.
    PaintRect(std::data({Rect{4, 4, 20, 30}}));
    RGBForeColor(&blue);
    PenSize(2, 2);
    FrameOval(std::data({Rect{6, 36, 30, 76}}));
    PenNormal();
    RGBForeColor(&black);
    TextFont(kTestFontFamily);
    TextSize(12);
    MoveTo(6, 44);
    // A Pascal string: the first byte is the length, 6, and no terminating zero follows.
    const unsigned char text[] = {6, 'a', 'b', 'c', 'd', 'e', 'f'};
    DrawString(text);
    ClosePicture();
    SetGWorld(saved_, device_);
    return Bytes(Keep(reinterpret_cast<Handle>(pic)));
  }
  // Records one CopyBits of the world into a fresh port, so the picture holds the world's pixels
  // at their own depth and colours. The world itself is only the source and stays with its owner.
  std::vector<UInt8> RecordCopyOf(GWorldPtr world, const Rect& frame) {
    CGrafPtr port = CreateNewPort();
    SetGWorld(port, nullptr);
    OpenCPicParams params{frame, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    // The clip is set after OpenCPicture, so it is recorded too and the picture carries a clip of
    // just its frame.
    ClipRect(&frame);
    CopyBits(reinterpret_cast<const BitMap*>(*GetGWorldPixMap(world)),
             GetPortBitMapForCopyBits(port), &frame, &frame, srcCopy, nullptr);
    ClosePicture();
    // The recording port must stop being current before it is disposed.
    SetGWorld(saved_, device_);
    DisposePort(port);
    return Bytes(Keep(reinterpret_cast<Handle>(pic)));
  }

  CGrafPtr saved_ = nullptr;
  GDHandle device_ = nullptr;
  // Handles owned by the fixture through Keep, disposed once each in TearDown.
  std::vector<Handle> handles_;
};

TEST_F(ImageCodecsTest, TheTableListsItsRowsInOrderWithWhatEachDoes) {
  struct Row {
    const char* subtype;
    const char* extension;
    bool writable;
  };
  const Row expected[] = {{"PICT", "pct", true},  {"PNGf", "png", true},  {"JPEG", "jpg", true},
                          {"GIFf", "gif", true},  {"TIFF", "tif", true},  {"BMPf", "bmp", true},
                          {"TPIC", "tga", false}, {"ICO ", "ico", false}, {"PNM ", "pnm", false}};
  const auto table = ImageCodecTable();
  ASSERT_EQ(table.size(), std::size(expected));
  for (size_t i = 0; i < table.size(); ++i) {
    // ReadBE32 joins the four characters with the first in the top byte, the same order MakeOSType
    // gives, so a string can stand for a subtype.
    const OSType subtype = ReadBE32(expected[i].subtype);
    EXPECT_EQ(table[i].subtype, subtype) << i;
    EXPECT_EQ(table[i].fileType, subtype) << i;
    EXPECT_EQ(table[i].creator, MakeOSType("Q706")) << i;
    EXPECT_STREQ(table[i].extensionText, expected[i].extension) << i;
    EXPECT_TRUE(table[i].readable) << i;
    EXPECT_EQ(table[i].writable, expected[i].writable) << i;
    // Compares addresses, not contents: the lookup has to return the table's own row, so callers
    // may hold on to the pointer and compare it.
    EXPECT_EQ(FindImageCodec(subtype), &table[i]);
  }
  // A subtype without a row gives null, which callers have to check before using the row.
  EXPECT_EQ(FindImageCodec(MakeOSType("WBMP")), nullptr);
}

TEST_F(ImageCodecsTest, DataIsRecognisedByItsFirstBytes) {
  const IndexedImage indexed = files::ColourfulIndexedImage(6, 4, 5);
  const RGBImage rgb = files::PixelsOf(indexed);
  std::vector<UInt8> pict = PhotoPicture();
  // A picture document is built by hand, 512 zero bytes and then the picture, so the same picture
  // is tested at offset 0 and at offset 512.
  std::vector<UInt8> document(512, 0);
  document.insert(document.end(), pict.begin(), pict.end());
  std::vector<UInt8> jpeg;
  ASSERT_EQ(EncodeImageBytes(MakeOSType("JPEG"), rgb, 90, &jpeg), noErr);
  // A null format means that no row should claim the data, for which the recogniser answers 0. A
  // pictOffset of -1 means that the offset is not to be written.
  const struct {
    const char* name;
    std::vector<UInt8> bytes;
    const char* format;
    SInt64 pictOffset;
  } cases[] = {
      {"png", files::PalettePngOf(indexed), "PNGf", -1},
      {"jpeg", jpeg, "JPEG", -1},
      {"gif", files::GifOf(indexed), "GIFf", -1},
      {"tiff", files::TiffOf(&indexed), "TIFF", -1},
      {"bmp", files::Bmp8Of(indexed), "BMPf", -1},
      {"tga", files::TgaOf(rgb), "TPIC", -1},
      {"ico", files::PixbufFileOf(rgb, "ico"), "ICO ", -1},
      {"pnm", files::PnmOf(rgb), "PNM ", -1},
      {"picture", pict, "PICT", 0},
      {"picture document", document, "PICT", 512},
      {"text",
       {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l',
        'd', '!', '!', '!', '!', '!', '!', '!', '!', '!'},
       nullptr,
       -1},
      {"half a signature", {0x89, 'P', 'N'}, nullptr, -1},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    // Starts at -1, a value no picture can have as its offset, so the check below also proves that
    // other formats leave the caller's variable alone.
    SInt64 offset = -1;
    EXPECT_EQ(RecognizeImageBytes(c.bytes.data(), SInt64(c.bytes.size()), &offset),
              c.format != nullptr ? ReadBE32(c.format) : 0u)
        << c.name;
    EXPECT_EQ(offset, c.pictOffset) << c.name;
  }
}

TEST_F(ImageCodecsTest, IndexedImagesKeepTheirIndexesTableAndDepth) {
  // Rows of 8 bytes or more: narrower ones are stored unpacked.
  const IndexedImage four = files::ColourfulIndexedImage(21, 5, 11);
  // Pixel map rows take an even number of bytes, so 7 pixels at 8 bits become 8 bytes and 21
  // pixels at 4 bits become 12: both are just wide enough to be packed. The colour counts choose
  // the depths, as 11 colours need more than 2 bits and 200 need more than 4.
  const IndexedImage eight = files::ColourfulIndexedImage(7, 6, 200);
  const struct {
    const char* name;
    std::vector<UInt8> file;
    const IndexedImage& image;
    SInt16 depth;
  } cases[] = {
      {"png of 11 colours", files::PalettePngOf(four), four, 4},
      {"gif of 11 colours", files::GifOf(four), four, 4},
      {"interlaced gif", files::GifOf(eight, -1, true), eight, 8},
      {"palette tiff", files::TiffOf(&eight), eight, 8},
      {"8-bit bmp", files::Bmp8Of(eight), eight, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage decoded;
    ASSERT_EQ(DecodeImageBytes(c.file.data(), SInt64(c.file.size()), &decoded), noErr);
    EXPECT_EQ(decoded.depth, c.depth);
    EXPECT_EQ(decoded.pixels, c.image.indexes);
    // At least as many, not exactly as many: a format may store more entries than the image uses.
    // A GIF table has a power of two entries, so 11 colours arrive with 16.
    ASSERT_GE(decoded.palette.size(), size_t(c.image.Colours()));
    for (SInt32 i = 0; i < c.image.Colours(); ++i) {
      // Palette components have 16 bits and the sample table has 8, so only the top byte is
      // compared.
      const RGBColor& p = decoded.palette[size_t(i)];
      EXPECT_EQ(p.red >> 8, c.image.rgbPalette[size_t(i) * 3]) << i;
      EXPECT_EQ(p.green >> 8, c.image.rgbPalette[size_t(i) * 3 + 1]) << i;
      EXPECT_EQ(p.blue >> 8, c.image.rgbPalette[size_t(i) * 3 + 2]) << i;
    }
    // The picture: one packed indexed opcode of that depth and table,
    // playing as the image's colours.
    const std::vector<UInt8> pict = Import(c.file);
    std::vector<PlayedOpcode> pixelOps;
    // The range takes in every kind of pixel opcode, not just the expected one, so the count of 1
    // below also rules out a second image stored in another form.
    for (const PlayedOpcode& op : Opcodes(pict))
      if (op.op >= pict::kBitsRect && op.op <= pict::kDirectBitsRgn) pixelOps.push_back(op);
    ASSERT_EQ(pixelOps.size(), 1u);
    EXPECT_EQ(pixelOps[0].op, pict::kPackBitsRect);
    const PictPixelRecord rec = PixelRecordAt(pict, pixelOps[0]);
    EXPECT_EQ(rec.pixelSize, c.depth);
    // The picture's table is filled up to the depth's full size: 16 entries for the 11-colour
    // image at 4 bits, 256 for the 200-colour one at 8.
    ASSERT_EQ(rec.table.size(), size_t(1) << c.depth);
    // The sample table holds three bytes a colour, so byte 3 is the red of entry 1.
    EXPECT_EQ(rec.table[1].rgb.red >> 8, c.image.rgbPalette[3]);
    RGBImage played;
    // Played without the shortcut, so the packed opcode and its table really go through the
    // player.
    ASSERT_EQ(PictureWorldImageByPlaying(pict, &played), noErr);
    EXPECT_EQ(played.rgb, files::PixelsOf(c.image).rgb);
  }
}

TEST_F(ImageCodecsTest, TransparentPixelsBecomeWhite) {
  IndexedImage image = files::ColourfulIndexedImage(4, 2, 3);
  // The expected result is the opaque image with every pixel of index 1 painted white. The formats
  // below mark that same index as transparent, each in its own way, so one expectation serves them
  // all.
  const RGBImage expected = [&] {
    RGBImage rgb = files::PixelsOf(image);
    for (size_t i = 0; i < image.indexes.size(); ++i)
      if (image.indexes[i] == 1) std::memset(rgb.rgb.data() + i * 3, 0xFF, 3);
    return rgb;
  }();
  // The pixels with alpha 0 keep their original colour bytes, so a decoder that merely dropped the
  // alpha would show that colour and fail.
  std::vector<UInt8> rgba;
  for (size_t i = 0; i < image.indexes.size(); ++i) {
    const UInt8* c = image.rgbPalette.data() + image.indexes[i] * 3;
    rgba.insert(rgba.end(), {c[0], c[1], c[2], UInt8(image.indexes[i] == 1 ? 0 : 0xFF)});
  }
  // The same pattern in grey: every pixel has the value 0x40, and alpha alone decides whether it
  // ends up as 0x40 or as white.
  std::vector<UInt8> greyAlpha;
  for (size_t i = 0; i < image.indexes.size(); ++i)
    greyAlpha.insert(greyAlpha.end(), {0x40, UInt8(image.indexes[i] == 1 ? 0 : 0xFF)});
  RGBImage grey;
  const std::vector<UInt8> greyPng = files::PngOf(4, 2, PNG_FORMAT_GA, greyAlpha);
  ASSERT_EQ(DecodeImagePixels(greyPng.data(), SInt64(greyPng.size()), &grey), noErr);
  for (size_t i = 0; i < image.indexes.size(); ++i)
    EXPECT_EQ(grey.rgb[i * 3], image.indexes[i] == 1 ? 0xFF : 0x40) << "grey and alpha " << i;
  const struct {
    const char* name;
    std::vector<UInt8> file;
  } cases[] = {
      {"gif with a transparent index", files::GifOf(image, 1)},
      {"png palette with an alpha of 0", files::PalettePngOf(image, {0xFF, 0, 0xFF})},
      {"rgba png", files::PngOf(4, 2, PNG_FORMAT_RGBA, rgba)},
  };
  for (const auto& c : cases) {
    RGBImage pixels;
    ASSERT_EQ(DecodeImagePixels(c.file.data(), SInt64(c.file.size()), &pixels), noErr) << c.name;
    EXPECT_EQ(pixels.rgb, expected.rgb) << c.name;
  }
}

TEST_F(ImageCodecsTest, DirectImagesBecomeThirtyTwoBitPixelsAndWideOnesBands) {
  // 4092 * 2 + 5 is 8189 pixels, which needs three bands of 4092, 4092 and 5. The odd remainder
  // checks that the last band is cut to what is left.
  const RGBImage wide = files::PhotographicImage(kWidestImageBand * 2 + 5, 3);
  std::vector<UInt8> png;
  ASSERT_EQ(EncodePng(wide, &png), noErr);
  const std::vector<UInt8> pict = Import(png);
  std::vector<PlayedOpcode> bands;
  for (const PlayedOpcode& op : Opcodes(pict))
    if (op.op == pict::kDirectBitsRect) bands.push_back(op);
  ASSERT_EQ(bands.size(), 3u);
  SInt32 covered = 0;
  for (const PlayedOpcode& band : bands) {
    const PictPixelRecord rec = PixelRecordAt(pict, band);
    EXPECT_EQ(rec.pixelSize, 32);
    EXPECT_LE(rec.Width(), kWidestImageBand);
    // Each band has to start exactly where the one before it ended. With the final check on the
    // full width, this proves that the bands come left to right without a gap or an overlap.
    EXPECT_EQ(rec.dstRect.left, covered);
    covered = rec.dstRect.right;
  }
  EXPECT_EQ(covered, wide.width);
  // This goes through PictureWorldImage at the full 8189 pixels; the playing that collected the
  // opcodes stopped at 4092 and could not show the later bands' pixels.
  EXPECT_EQ(Played(pict).rgb, wide.rgb) << "the bands play as one image";
  const RGBImage small = files::PhotographicImage(20, 10);
  // These formats store the colours without loss, so every decoded byte has to match. TIFF is
  // tested here with direct pixels, elsewhere with a palette.
  for (const auto& file : {files::TgaOf(small), files::PnmOf(small), files::TiffOf(nullptr, &small),
                           files::PixbufFileOf(small, "ico")}) {
    RGBImage pixels;
    ASSERT_EQ(DecodeImagePixels(file.data(), SInt64(file.size()), &pixels), noErr);
    EXPECT_EQ(pixels.rgb, small.rgb);
  }
}

TEST_F(ImageCodecsTest, AJpegStaysItsBytesAndExportsBackUnchanged) {
  const RGBImage photo = files::PhotographicImage(48, 32);
  std::vector<UInt8> jpeg;
  ASSERT_EQ(EncodeImageBytes(MakeOSType("JPEG"), photo, 85, &jpeg), noErr);
  const std::vector<UInt8> pict = Import(jpeg);
  const std::vector<PlayedOpcode> ops = Opcodes(pict);
  ASSERT_GE(ops.size(), 2u);
  // The last opcode the player reads is the end of the picture, so the image opcode is the one
  // before it.
  EXPECT_EQ(ops[ops.size() - 2].op, pict::kCompressedQuickTime);
  CompressedImage image;
  // Behind the opcode word comes a 4-byte length and then that many bytes of data, so the length
  // is read at this position and the data 4 bytes after it.
  const SInt64 at = ops[ops.size() - 2].offset + 2;
  ASSERT_EQ(ReadCompressedImage(pict.data() + at + 4, ReadBE32(pict.data() + at), &image), noErr);
  EXPECT_EQ(image.description.codecType, MakeOSType("jpeg"));
  EXPECT_EQ(image.description.width, 48);
  EXPECT_EQ(image.description.height, 32);
  EXPECT_EQ(std::vector<UInt8>(image.data, image.data + image.description.dataSize), jpeg);
  Rect frame;
  ASSERT_EQ(ReadPictFrame(pict.data(), SInt64(pict.size()), &frame), noErr);
  EXPECT_EQ(frame.right, 48);
  EXPECT_EQ(frame.bottom, 32);

  std::vector<UInt8> out;
  ASSERT_EQ(ExportPictureBytes(pict.data(), SInt64(pict.size()), MakeOSType("JPEG"), -1, &out),
            noErr);
  // The file was made at quality 85 while the export gives none, so encoding again would use 75
  // and give other bytes. Equality proves that the stored bytes were handed back.
  EXPECT_EQ(out, jpeg) << "byte for byte the file";
  // Compared with the photo before compression, so the result can only be close. This also shows
  // that the compressed opcode plays as an image.
  EXPECT_GE(Psnr(photo, Played(pict)), 30);
}

TEST_F(ImageCodecsTest, RecordedPicturesSurviveARoundTripThroughEveryWritableFormat) {
  // Lossless routes have to give back every byte; JPEG only has to stay within 30 dB of the
  // original.
  enum Expect { kExact, kPsnr30 };
  struct Case {
    const char* picture;
    std::vector<UInt8> pict;
    const char* format;
    Expect expect;
    // Out of the 0 to 100 range, so an export that names no quality uses the default of 75.
    int quality = -1;
  };
  const std::vector<UInt8> indexed = IndexedPicture(), photo = PhotoPicture(),
                           shapes = ShapesPicture();
  std::vector<Case> cases;
  // These formats hold all 24 bits of a pixel, so any picture has to survive them unchanged, the
  // photo included.
  for (const char* format : {"PICT", "PNGf", "TIFF", "BMPf"}) {
    cases.push_back({"indexed", indexed, format, kExact});
    cases.push_back({"photo", photo, format, kExact});
    cases.push_back({"shapes and text", shapes, format, kExact});
  }
  // A GIF export maps to the standard 8-bit table, so it is exact only for pictures whose colours
  // are all in that table. The photo is left out for this reason.
  cases.push_back({"indexed", indexed, "GIFf", kExact});
  cases.push_back({"shapes and text", shapes, "GIFf", kExact});
  cases.push_back({"photo", photo, "JPEG", kPsnr30});
  // Black text on white has the sharpest edges there are: at the default
  // quality it lands just under 30 dB, so it is exported as a compression
  // setting of high quality would ask.
  cases.push_back({"shapes and text", shapes, "JPEG", kPsnr30, 90});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " as " + c.format);
    // The reference is the picture as played, not the pixels it was recorded from, so only what
    // the export and import change can make a difference.
    const RGBImage before = Played(c.pict);
    std::vector<UInt8> file;
    ASSERT_EQ(ExportPictureBytes(c.pict.data(), SInt64(c.pict.size()), ReadBE32(c.format),
                                 c.quality, &file),
              noErr);
    EXPECT_EQ(RecognizeImageBytes(file.data(), SInt64(file.size())), ReadBE32(c.format));
    const RGBImage after = Played(Import(file));
    // The sizes stop the test when they differ, since comparing pixels of different shapes would
    // mean nothing.
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    if (c.expect == kExact)
      EXPECT_EQ(after.rgb, before.rgb);
    else
      EXPECT_GE(Psnr(before, after), 30.0);
  }
}

TEST_F(ImageCodecsTest, ExportsPlayThePictureOnWhiteAndHonourTheJpegQuality) {
  // A picture that paints one small rectangle: everything else is white.
  const Rect frame{0, 0, 16, 16};
  // The world only provides a port to record in. Its own pixels are never exported; the export
  // plays the picture into a world of its own.
  GWorldPtr world = World(32, frame);
  SetGWorld(world, nullptr);
  OpenCPicParams params{frame, 0x00480000, 0x00480000, -2, 0, 0};
  PicHandle pic = OpenCPicture(&params);
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  PaintRect(std::data({Rect{2, 2, 4, 4}}));
  ClosePicture();
  SetGWorld(saved_, device_);
  const std::vector<UInt8> pict = Bytes(Keep(reinterpret_cast<Handle>(pic)));
  std::vector<UInt8> png;
  ASSERT_EQ(ExportPictureBytes(pict.data(), SInt64(pict.size()), MakeOSType("PNGf"), -1, &png),
            noErr);
  RGBImage pixels;
  ASSERT_EQ(DecodeImagePixels(png.data(), SInt64(png.size()), &pixels), noErr);
  // The top-left pixel is outside the painted rectangle, so its colour can only come from the
  // white the export starts with.
  EXPECT_EQ(std::vector<UInt8>(pixels.rgb.begin(), pixels.rgb.begin() + 3),
            (std::vector<UInt8>{0xFF, 0xFF, 0xFF}));
  // Row 2, column 2 of a 16-pixel row is pixel 34, so its three bytes start at 102: the first
  // pixel inside the painted rectangle.
  EXPECT_EQ(std::vector<UInt8>(pixels.rgb.begin() + (2 * 16 + 2) * 3,
                               pixels.rgb.begin() + (2 * 16 + 2) * 3 + 3),
            (std::vector<UInt8>{0xFF, 0, 0}));

  // Any drawing is played, version 1 pictures too: one that paints the
  // left column of its 3 x 2 frame.
  std::vector<UInt8> v1 = {0,    0,    0, 0, 0, 0, 0, 2, 0, 3, 0x11,
                           0x01, 0x31, 0, 0, 0, 0, 0, 2, 0, 1, 0xFF};
  // The picture starts with its own size as a big-endian word, here 22. It is filled in after the
  // bytes are listed, so the list can change without the size going wrong.
  WriteBE16(v1.data(), UInt16(v1.size()));
  ASSERT_EQ(ExportPictureBytes(v1.data(), SInt64(v1.size()), MakeOSType("PNGf"), -1, &png), noErr);
  ASSERT_EQ(DecodeImagePixels(png.data(), SInt64(png.size()), &pixels), noErr);
  // Each of the two rows is one black pixel and then two white ones.
  EXPECT_EQ(pixels.rgb, std::vector<UInt8>({0, 0, 0, 255, 255, 255, 255, 255, 255,  //
                                            0, 0, 0, 255, 255, 255, 255, 255, 255}));

  const std::vector<UInt8> photo = PhotoPicture();
  std::vector<UInt8> low, standard, unset, high;
  for (auto [quality, out] : {std::pair{10, &low}, std::pair{75, &standard}, std::pair{-1, &unset},
                              std::pair{100, &high}})
    ASSERT_EQ(
        ExportPictureBytes(photo.data(), SInt64(photo.size()), MakeOSType("JPEG"), quality, out),
        noErr);
  // Equal bytes show that the default is applied before encoding; the size checks that follow show
  // that a given quality reaches the encoder.
  EXPECT_EQ(unset, standard) << "no quality given is 75";
  EXPECT_LT(low.size(), standard.size());
  EXPECT_LT(standard.size(), high.size());
}

TEST_F(ImageCodecsTest, FormatsWithoutAnExporterAndEmptyInputsAreRefused) {
  const std::vector<UInt8> pict = PhotoPicture();
  // Starts with contents, so the check for an empty vector proves that a refused export clears
  // what the caller passed in.
  std::vector<UInt8> out{1, 2, 3};
  // The first three have importers only and 'WBMP' has no row. 'jpeg' is the codec type inside an
  // image description, not the format 'JPEG': the case of the letters counts.
  for (const char* format : {"TPIC", "ICO ", "PNM ", "WBMP", "jpeg"}) {
    EXPECT_EQ(ExportPictureBytes(pict.data(), SInt64(pict.size()), ReadBE32(format), -1, &out),
              unimpErr)
        << format;
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(EncodeImageBytes(ReadBE32(format), files::PhotographicImage(2, 2), -1, &out),
              unimpErr)
        << format;
  }
  // A picture begins with a 2-byte size and an 8-byte frame, so 9 bytes end one short of a
  // complete frame.
  EXPECT_EQ(ExportPictureBytes(pict.data(), 9, MakeOSType("PNGf"), -1, &out), paramErr)
      << "no frame";
  EXPECT_EQ(EncodeImageBytes(MakeOSType("PNGf"), RGBImage{0, 3, {}}, -1, &out), paramErr);
  // 2 x 2 pixels need 12 bytes and only 5 are there, so the size of the buffer has to be checked
  // against the sides before it is read.
  EXPECT_EQ(EncodeImageBytes(MakeOSType("PNGf"), RGBImage{2, 2, std::vector<UInt8>(5)}, -1, &out),
            paramErr);
  // Not null to begin with, so the test shows that a failed import sets the caller's handle to
  // null and does not leave it as it was.
  Handle picture = reinterpret_cast<Handle>(1);
  const char text[] = "not an image at all, just words";
  EXPECT_EQ(ImagePictureFromBytes(reinterpret_cast<const UInt8*>(text), sizeof text, &picture),
            unimpErr);
  EXPECT_EQ(picture, nullptr);
}

// Headers claiming more pixels than allowed: refused before the pixels are
// allocated (a 40000 x 40000 image would need gigabytes).
TEST_F(ImageCodecsTest, ImagesPastTheLimitsAreRefusedFromTheirHeaders) {
  const RGBImage small = files::PhotographicImage(8, 8);
  const IndexedImage indexed = files::ColourfulIndexedImage(8, 8, 4);
  // Takes the file by value, so each case changes its own copy and the originals can be used
  // again.
  auto patched = [](std::vector<UInt8> bytes, auto patch) {
    patch(bytes.data());
    return bytes;
  };
  // A PNG's header carries a checksum: kept good, so that the size is what
  // refuses it.
  auto pngOfSize = [](std::vector<UInt8> png, UInt32 width, UInt32 height) {
    // In a PNG the header chunk's type is at byte 12, its 13 data bytes start at 16 with width and
    // height, and the checksum follows at 29. The checksum covers type and data, 4 + 13 = 17
    // bytes, and must be worked out after both sizes are written.
    WriteBE32(png.data() + 16, width);
    WriteBE32(png.data() + 20, height);
    WriteBE32(png.data() + 29, UInt32(crc32(0, png.data() + 12, 17)));
    return png;
  };
  std::vector<UInt8> png, jpeg;
  ASSERT_EQ(EncodePng(small, &png), noErr);
  ASSERT_EQ(EncodeImageBytes(MakeOSType("JPEG"), small, 75, &jpeg), noErr);
  // Looks for the marker FF C0 of the baseline frame header, starting behind the 2-byte start
  // marker. The limit of 9 keeps the marker and the size fields patched below within the file.
  size_t sof = 2;
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  const struct {
    const char* name;
    std::vector<UInt8> bytes;
  } cases[] = {
      // 9000 x 9000 is 81 million pixels, within each side's limit.
      {"png", pngOfSize(png, 9000, 9000)},
      {"png wider than a frame", pngOfSize(png, 40000, 1)},
      {"jpeg", patched(jpeg,
                       [&](UInt8* p) {
                         // Behind the marker come a 2-byte length and a precision byte, so the
                         // height is at +5 and the width at +7, both big-endian.
                         WriteBE16(p + sof + 5, 9000);
                         WriteBE16(p + sof + 7, 9000);
                       })},
      {"gif", patched(files::GifOf(indexed),
                      [](UInt8* p) {
                        // GIF stores its screen size low byte first: 0x28, 0x23 is 0x2328, which
                        // is 9000. The BMP and TGA sizes below use the same byte order.
                        p[6] = 0x28, p[7] = 0x23;  // 9000
                        p[8] = 0x28, p[9] = 0x23;
                      })},
      {"bmp", patched(files::Bmp8Of(indexed),
                      [](UInt8* p) {
                        // Width and height are 4-byte fields at 18 and 22. Only the low halves are
                        // written, as the high ones are already zero in an 8 x 8 image.
                        p[18] = 0x28, p[19] = 0x23;
                        p[22] = 0x28, p[23] = 0x23;
                      })},
      // A colour table of 4 billion entries, which the loader would allocate.
      {"bmp colour count",
       patched(files::Bmp8Of(indexed), [](UInt8* p) { p[46] = p[47] = p[48] = p[49] = 0xFF; })},
      {"tga", patched(files::TgaOf(small),
                      [](UInt8* p) {
                        p[12] = 0x28, p[13] = 0x23;
                        p[14] = 0x28, p[15] = 0x23;
                      })},
      {"pnm",
       [] {
         // A header with no pixels behind it; 9000 x 9000 is 81,000,000, above the limit of
         // 64,000,000.
         const std::string s = "P6\n9000 9000\n255\n";
         return std::vector<UInt8>(s.begin(), s.end());
       }()},
  };
  for (const auto& c : cases) {
    Handle picture = nullptr;
    EXPECT_EQ(ImagePictureFromBytes(c.bytes.data(), SInt64(c.bytes.size()), &picture), paramErr)
        << c.name;
    EXPECT_EQ(picture, nullptr) << c.name;
  }
}

// Every readable format's file cut short or with bytes damaged: an error
// (or, for damage a format cannot see, a picture), never a read outside
// the data (the sanitizer build checks that). Each case's bytes are copied
// to a block of exactly their size.
TEST_F(ImageCodecsTest, TruncatedAndDamagedFilesOfEveryFormatAreRefused) {
  const RGBImage photo = files::PhotographicImage(24, 20);
  const IndexedImage indexed = files::ColourfulIndexedImage(24, 20, 16);
  std::vector<UInt8> png, jpeg;
  ASSERT_EQ(EncodePng(photo, &png), noErr);
  ASSERT_EQ(EncodeImageBytes(MakeOSType("JPEG"), photo, 75, &jpeg), noErr);
  std::vector<UInt8> tiffDeflate;
  ASSERT_EQ(EncodeImageBytes(MakeOSType("TIFF"), photo, -1, &tiffDeflate), noErr);
  const struct {
    const char* name;
    std::vector<UInt8> file;
  } cases[] = {
      {"png", png},
      {"palette png", files::PalettePngOf(indexed)},
      {"jpeg", jpeg},
      {"gif", files::GifOf(indexed)},
      {"palette tiff", files::TiffOf(&indexed)},
      {"deflate tiff", tiffDeflate},
      {"bmp", files::Bmp8Of(indexed)},
      {"24-bit bmp", files::PixbufFileOf(photo, "bmp")},
      {"tga", files::TgaOf(photo)},
      {"pnm", files::PnmOf(photo)},
      {"ico", files::PixbufFileOf(photo, "ico")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps even the shortest cut, a quarter of the file, at 16 bytes or more, so the signature is
    // whole and the answer has to be paramErr, not unimpErr for unknown data.
    ASSERT_GT(c.file.size(), 64u);
    for (size_t keep : {c.file.size() / 4, c.file.size() / 2, c.file.size() * 3 / 4}) {
      std::unique_ptr<UInt8[]> cut(new UInt8[keep]);
      std::memcpy(cut.get(), c.file.data(), keep);
      Handle picture = nullptr;
      const OSErr err = ImagePictureFromBytes(cut.get(), SInt64(keep), &picture);
      EXPECT_EQ(err, paramErr) << "cut to " << keep;
      EXPECT_EQ(picture, nullptr);
    }
    // Cut anywhere: refused, or (cut after all the image needs, as a PNG
    // without its end chunk) the whole image.
    const RGBImage whole = Played(Import(c.file));
    // The step grows with the file, which keeps it to at most 150 cuts: a file of 1500 bytes is
    // cut at 1, 12, 23 and so on.
    for (size_t keep = 1; keep < c.file.size(); keep += 1 + c.file.size() / 150) {
      std::unique_ptr<UInt8[]> cut(new UInt8[keep]);
      std::memcpy(cut.get(), c.file.data(), keep);
      Handle picture = nullptr;
      const OSErr err = ImagePictureFromBytes(cut.get(), SInt64(keep), &picture);
      // unimpErr belongs to cuts too short to be recognised, paramErr to recognised data that ends
      // too early.
      EXPECT_TRUE(err == paramErr || err == unimpErr || err == noErr) << keep << ": " << err;
      if (picture == nullptr) continue;
      // A cut file that is accepted has to show the complete image; one with missing rows filled
      // in would fail here.
      EXPECT_EQ(Played(Bytes(picture)).rgb, whole.rgb) << "cut to " << keep;
      DisposeHandle(picture);
    }
    // Starts at 8, behind the length of a PNG signature. The odd step of 7 moves the damage across
    // even and odd offsets, so it meets both bytes of multi-byte fields.
    for (size_t at = 8; at < c.file.size(); at += 7) {
      std::unique_ptr<UInt8[]> damaged(new UInt8[c.file.size()]);
      std::memcpy(damaged.get(), c.file.data(), c.file.size());
      // An exclusive or with a value that is not zero changes the byte whatever it held, so every
      // round really has damage.
      damaged[at] ^= 0xA5;
      Handle picture = nullptr;
      const OSErr err = ImagePictureFromBytes(damaged.get(), SInt64(c.file.size()), &picture);
      EXPECT_TRUE(err == noErr || err == paramErr || err == unimpErr) << at << ": " << err;
      // The handle and the error have to agree: a picture exactly when there is no error. The
      // pixels are not compared, since damage a format cannot detect may change them.
      EXPECT_EQ(picture != nullptr, err == noErr);
      if (picture != nullptr) DisposeHandle(picture);
    }
  }
}

TEST_F(ImageCodecsTest, ExhaustedMemoryAnswersMemFullErr) {
  const IndexedImage indexed = files::ColourfulIndexedImage(30, 20, 16);
  std::vector<UInt8> jpeg;
  ASSERT_EQ(EncodeImageBytes(MakeOSType("JPEG"), files::PixelsOf(indexed), 75, &jpeg), noErr);
  // One indexed file and one JPEG, because import builds their pictures in different ways: one
  // decodes to pixels, the other wraps the file's bytes. Both files are made before the failure is
  // switched on.
  for (const auto& file : {files::GifOf(indexed), jpeg}) {
    platform::sim::FailAllocationAfter(1);
    Handle picture = nullptr;
    EXPECT_EQ(ImagePictureFromBytes(file.data(), SInt64(file.size()), &picture), memFullErr);
    EXPECT_EQ(picture, nullptr);
    // Switched off inside the loop, before the next round starts. The checks above do not stop the
    // test, so this line is reached even when they fail.
    platform::sim::FailAllocationAfter(0);
  }
}

TEST_F(ImageCodecsTest, TheCompressedImageOpcodeReadsBackWhatWasWritten) {
  ImageDescription d;
  // A codec other than 'jpeg', so the opcode's reader and writer are tested as independent of the
  // codec.
  d.codecType = MakeOSType("rle ");
  d.width = 5;
  d.height = 3;
  d.depth = 8;
  d.name = "Animation";
  // In an image description a colour table ID of 0 says that the table itself follows, so the
  // three colours below have to travel with the opcode.
  d.clutID = 0;
  // The middle entry has six different bytes, so swapped components or lost low bytes would show
  // when it is read back.
  d.colorTable = {{0xFFFF, 0xFFFF, 0xFFFF}, {0x1234, 0x5678, 0x9ABC}, {0, 0, 0}};
  const std::vector<UInt8> data = {1, 2, 3, 4, 5, 6, 7};
  std::vector<UInt8> op;
  ASSERT_EQ(AppendCompressedImageOpcode(d, data.data(), SInt64(data.size()), &op), noErr);
  ASSERT_EQ(ReadBE16(op.data()), pict::kCompressedQuickTime);
  const SInt64 length = ReadBE32(op.data() + 2);
  // The length counts only what follows it, so the whole opcode is 2 bytes of opcode, 4 of length
  // and the data.
  ASSERT_EQ(SInt64(op.size()), 6 + length);
  CompressedImage image;
  ASSERT_EQ(ReadCompressedImage(op.data() + 6, length, &image), noErr);
  EXPECT_EQ(image.description.codecType, d.codecType);
  EXPECT_EQ(image.description.width, 5);
  EXPECT_EQ(image.description.height, 3);
  EXPECT_EQ(image.description.depth, 8);
  EXPECT_EQ(image.description.name, "Animation");
  // Not set in the description above: the writer takes it from the size passed with the data.
  EXPECT_EQ(image.description.dataSize, data.size());
  ASSERT_EQ(image.description.colorTable.size(), 3u);
  EXPECT_EQ(image.description.colorTable[1].green, 0x5678);
  // No source rectangle was given either, so the writer makes it cover the whole 5 x 3 image.
  EXPECT_EQ(image.srcRect.right, 5);
  EXPECT_EQ(image.srcRect.bottom, 3);
  EXPECT_EQ(std::vector<UInt8>(image.data, image.data + data.size()), data);
  // Every shorter length is damaged data, read within its bytes alone.
  for (SInt64 n = 0; n < length; ++n) {
    // For a length of 0 one byte is still allocated, while the reader is told 0, so even reading
    // the first byte would be wrong there.
    std::unique_ptr<UInt8[]> cut(new UInt8[size_t(std::max<SInt64>(n, 1))]);
    std::memcpy(cut.get(), op.data() + 6, size_t(n));
    EXPECT_EQ(ReadCompressedImage(cut.get(), n, &image), paramErr) << n;
  }
  // A description left at its defaults has no size, which the writer has to refuse although there
  // is a byte of data.
  EXPECT_EQ(AppendCompressedImageOpcode(ImageDescription{}, data.data(), 1, &op), paramErr)
      << "an empty image";
}

}  // namespace
}  // namespace platform::draw
