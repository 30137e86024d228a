// The picture commands run from method lines over a scratch database
// folder: image files and BLOBs into pictures and back, PICT documents,
// export formats, thumbnails and the properties of pictures.
#include "language/commands/PictureCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/PictureGifHooks.h"
#include "framework/system/QuickTimePictures.h"
#include "language/commands/BlobTestSupport.h"
#include "language/commands/DocumentTestSupport.h"
#include "language/commands/PictureImages.h"
#include "language/commands/PictureTestSupport.h"
#include "language/commands/WirelessBitmapHooks.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PlayedPictureForTests.h"
#include "platform/draw/PortImages.h"

namespace language::commands::picture_commands_test {

using language::test::MakeData;
using language::test::MakeLongint;
using language::test::MakeText;
using test::BlobOf;
using test::ColourGrid;
using test::LongOf;
using test::OK;
using test::PictOf;
using test::PutBlob;

const std::string kZeroTrailer(6, '\0');

// A trailer of the three words.
std::string Trailer(UInt16 a, UInt16 b, UInt16 c) {
  std::string t(6, '\0');
  platform::WriteBE16(t.data(), a);
  platform::WriteBE16(t.data() + 2, b);
  platform::WriteBE16(t.data() + 4, c);
  return t;
}

// A stand-in for the forms' wireless bitmap conversion: the header of the
// picture's frame (one white pixel for no picture), each picture it was
// handed kept ("(none)" for no picture).
std::vector<std::string>& WbmpHanded() {
  static std::vector<std::string> handed;
  return handed;
}

OSErr WbmpStandIn(Handle picture, Handle* wbmp) {
  *wbmp = nullptr;
  if (picture == nullptr) {
    WbmpHanded().emplace_back("(none)");
    return PtrToHand("\0\0\x01\x01\x80", wbmp, 5);
  }
  WbmpHanded().emplace_back(*picture, size_t(GetHandleSize(picture)));
  Rect frame;
  if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*picture),
                              SInt64(GetHandleSize(picture)), &frame) != noErr)
    return noErr;
  const UInt8 header[4] = {0, 0, UInt8(frame.right - frame.left), UInt8(frame.bottom - frame.top)};
  return PtrToHand(header, wbmp, 4);
}

class PictureCommandsTest : public test::DocumentFixture {
 protected:
  // The framework runs as in the server: its start reads the QuickTime
  // version, and the component lists are framework objects.
  void SetUp() override {
    test::DocumentFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    CurrentPictureGifHooks() = PictureGifHooks{};
    CurrentWirelessBitmapHooks() = WirelessBitmapHooks{};
    framework::ResetForTests();
    platform::sim::ResetGestalt();
    InitQuickTimeVersion();
    test::DocumentFixture::TearDown();
  }
  std::string PictureOf(const std::string& name) {
    const LangValue v = Get(name);
    EXPECT_EQ(v.type, kPictureType) << name;
    if (v.handle == nullptr) return "";
    return std::string(*v.handle, size_t(GetHandleSize(v.handle)));
  }
  void PutPicture(const std::string& name, const std::string& bytes) {
    Put(name, MakeData(kPictureType, bytes));
  }
  // The pixels of a picture variable made of one pixel opcode.
  platform::RGBImage PixelsOf(const std::string& name) {
    const std::string bytes = PictureOf(name);
    platform::RGBImage image;
    EXPECT_GE(bytes.size(), 6u);
    EXPECT_EQ(platform::ReadPixelPict(reinterpret_cast<const UInt8*>(bytes.data()),
                                      SInt64(bytes.size()) - 6, &image),
              noErr);
    return image;
  }
  // The pixels of a picture variable played into a 32-bit world of its
  // frame (through the player: any drawing).
  platform::RGBImage PlayedPixelsOf(const std::string& name) {
    const LangValue v = Get(name);
    EXPECT_EQ(v.type, kPictureType) << name;
    platform::RGBImage image;
    EXPECT_EQ(platform::test::PlayPicture(v.handle, &image), noErr) << name;
    return image;
  }
  OSType FileTypeOf(const std::string& name) {
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(FSRef{Posix(name)}, &info), noErr) << name;
    return info.fileType;
  }
  std::vector<SInt32> Properties(const std::string& picture) {
    EXPECT_EQ(Run("GET PICTURE PROPERTIES(" + picture + ";w;h;a;b;c)"), 0);
    return {LongOf("w"), LongOf("h"), LongOf("a"), LongOf("b"), LongOf("c")};
  }
};

TEST_F(PictureCommandsTest, ImageFilesOfEveryFormatAreRead) {
  const platform::RGBImage grid = ColourGrid(3, 2);
  struct FileCase {
    std::string name;
    std::string bytes;
  };
  const FileCase files[] = {
      {"p.png", test::PngOf(grid)},
      {"p.jpg", test::JpegOf(grid)},
      {"p.gif", test::GifOf(3, 2)},
      {"p.pict", std::string(512, '\0') + PictOf(grid)},
  };
  for (const FileCase& f : files) {
    SCOPED_TRACE(f.name);
    WriteFile(f.name, f.bytes);
    Put("p", MakeLongint(0));
    ASSERT_EQ(Run("READ PICTURE FILE(\"" + f.name + "\";p)"), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(Document(), Colon(f.name));
    EXPECT_EQ(Properties("p"), (std::vector<SInt32>{3, 2, 0, 0, 0}));
    EXPECT_EQ(PictureOf("p").substr(PictureOf("p").size() - 6), kZeroTrailer);
  }
  // A PNG read gives its pixels exactly; a PICT document its data as read.
  ASSERT_EQ(Run("READ PICTURE FILE(\"p.png\";p)"), 0);
  EXPECT_EQ(PixelsOf("p").rgb, grid.rgb);
  ASSERT_EQ(Run("READ PICTURE FILE(\"p.pict\";p)"), 0);
  EXPECT_EQ(PictureOf("p"), PictOf(grid) + kZeroTrailer);
}

TEST_F(PictureCommandsTest, WhatCannotBeReadLeavesOKZeroAndDocumentEmpty) {
  WriteFile("bad.png", test::PngOf(ColourGrid(3, 2)).substr(0, 40));
  WriteFile("text.txt", "just some text");
  for (const std::string line :
       {"READ PICTURE FILE(\"bad.png\";p)", "READ PICTURE FILE(\"text.txt\";p)",
        "READ PICTURE FILE(\"missing.png\";p)", "READ PICTURE FILE(\"\";p)"}) {
    SCOPED_TRACE(line);
    PutPicture("p", "keep");
    Put("DOCUMENT", MakeText("before"));
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(OK(), 0);
    EXPECT_EQ(Document(), "");
    EXPECT_EQ(PictureOf("p"), "keep");
  }
}

TEST_F(PictureCommandsTest, PicturesAreWrittenInEachExportFormat) {
  const platform::RGBImage grid = ColourGrid(3, 2);
  PutPicture("p", PictOf(grid) + Trailer(1, 2, 3));
  // A type not four characters long does nothing at all.
  Put("DOCUMENT", MakeText("before"));
  ProcessOKValue() = 5;
  ASSERT_EQ(Run("WRITE PICTURE FILE(\"x.png\";p;\"PNG\")"), 0);
  EXPECT_FALSE(Exists("x.png"));
  EXPECT_EQ(OK(), 5);
  EXPECT_EQ(Document(), "before");
  // `*` and no type write a PICT document: 512 zero bytes, no trailer.
  for (const std::string line :
       {"WRITE PICTURE FILE(\"a.pict\";p;*)", "WRITE PICTURE FILE(\"b.pict\";p)"}) {
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(OK(), 1);
  }
  EXPECT_EQ(ReadFile("a.pict"), std::string(512, '\0') + PictOf(grid));
  EXPECT_EQ(ReadFile("b.pict"), ReadFile("a.pict"));
  EXPECT_EQ(FileTypeOf("a.pict"), MakeOSType("PICT"));
  EXPECT_EQ(Document(), Colon("b.pict"));
  // PNG and JPEG documents read back to the same pixels (JPEG near them).
  ASSERT_EQ(Run("WRITE PICTURE FILE(\"x.png\";p;\"PNGf\")"), 0);
  EXPECT_EQ(OK(), 1);
  ASSERT_EQ(Run("READ PICTURE FILE(\"x.png\";q)"), 0);
  EXPECT_EQ(PixelsOf("q").rgb, grid.rgb);
  ASSERT_EQ(Run("WRITE PICTURE FILE(\"x.jpg\";p;\"JPEG\")"), 0);
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(FileTypeOf("x.jpg"), MakeOSType("JPEG"));
  // A JPEG read stays compressed: it plays as the grid, near its pixels.
  ASSERT_EQ(Run("READ PICTURE FILE(\"x.jpg\";q)"), 0);
  EXPECT_EQ(PlayedPixelsOf("q").width, 3);
  // TIFF, GIF and BMP documents read back to the grid (GIF through the
  // standard colour table, so only its size is checked).
  for (const char* format : {"TIFF", "BMPf", "GIFf"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(Run(std::string("WRITE PICTURE FILE(\"x.img\";p;\"") + format + "\")"), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(FileTypeOf("x.img"), platform::ReadBE32(format));
    ASSERT_EQ(Run("READ PICTURE FILE(\"x.img\";q)"), 0);
    const platform::RGBImage back = PlayedPixelsOf("q");
    EXPECT_EQ(back.width, 3);
    if (std::string(format) != "GIFf") {
      EXPECT_EQ(back.rgb, grid.rgb);
    }
  }
  // A format read but never written, an empty picture: no document, OK 0,
  // and a document of that name stays as it was.
  WriteFile("old.tga", "old");
  ASSERT_EQ(Run("WRITE PICTURE FILE(\"old.tga\";p;\"TPIC\")"), 0);
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(Document(), "");
  EXPECT_EQ(ReadFile("old.tga"), "old");
  PutPicture("e", "");
  ASSERT_EQ(Run("WRITE PICTURE FILE(\"e.pict\";e)"), 0);
  EXPECT_EQ(OK(), 0);
  EXPECT_FALSE(Exists("e.pict"));
}

TEST_F(PictureCommandsTest, TheExportFormatsAreListed) {
  Put("t", language::test::MakeTextArray({"old 1", "old 2", "old 3", "old 4"}));
  Put("n", language::test::MakeTextArray({}));
  ASSERT_EQ(Run("GET PICTURE TYPE LIST(t;n)"), 0);
  std::vector<std::string> listed;
  const LangValue t = Get("t"), n = Get("n");
  ASSERT_EQ(t.type, kTextArrayType);
  ASSERT_EQ(t.array.count, 6);
  ASSERT_EQ(n.array.count, 6);
  for (SInt32 i = 1; i <= 6; ++i)
    listed.push_back(language::test::ElementText(t, i) + "/" + language::test::ElementText(n, i));
  EXPECT_EQ(listed, (std::vector<std::string>{"PICT/PICT", "PNGf/PNG", "JPEG/JPEG", "GIFf/GIF",
                                              "TIFF/TIFF", "BMPf/BMP"}));
  // Without QuickTime there are no exporters: each array holds "PICT".
  platform::sim::SetGestalt('qtim', 0);
  InitQuickTimeVersion();
  ASSERT_EQ(Run("GET PICTURE TYPE LIST(t;n)"), 0);
  EXPECT_EQ(Get("t").array.count, 1);
  EXPECT_EQ(language::test::ElementText(Get("t"), 1), "PICT");
  EXPECT_EQ(language::test::ElementText(Get("n"), 1), "PICT");
}

TEST_F(PictureCommandsTest, PicturesGoToBlobsAndBack) {
  WbmpHanded().clear();
  CurrentWirelessBitmapHooks().pictureToWBMP = WbmpStandIn;
  const platform::RGBImage grid = ColourGrid(3, 2);
  PutPicture("p", PictOf(grid) + kZeroTrailer);
  struct BlobCase {
    std::string format;
    std::string starts;  // the BLOB's first bytes; "" empty
    SInt32 ok;
  };
  const BlobCase cases[] = {
      {"PNGf", "\x89PNG", 1},
      {"jpeg", "\xFF\xD8\xFF", 1},
      {"JPEG", "\xFF\xD8\xFF", 1},
      {"PICT", std::string(4, '\0'), 1},
      {"GIFf", "GIF8", 1},
      {"TIFF", std::string("MM\0*", 4), 1},
      {"BMPf", "BM", 1},
      // The wireless bitmap of the 3 x 2 grid: type 0, header 0, the sides,
      // then a byte a row (no importer reads it back).
      {"WBMP", std::string("\0\0\x03\x02", 4), 1},
      // Nobody encodes it.
      {"abcd", "", 1},
  };
  for (const BlobCase& c : cases) {
    SCOPED_TRACE(c.format);
    PutBlob("b", "old");
    ASSERT_EQ(Run("PICTURE TO BLOB(p;b;\"" + c.format + "\")"), 0);
    EXPECT_EQ(OK(), c.ok);
    const std::string blob = BlobOf("b");
    EXPECT_EQ(blob.substr(0, c.starts.size()), c.starts);
    EXPECT_EQ(blob.empty(), c.starts.empty());
    if (blob.empty() || c.format == "WBMP") continue;
    ASSERT_EQ(Run("BLOB TO PICTURE(b;q)"), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(Properties("q"), (std::vector<SInt32>{3, 2, 0, 0, 0}));
  }
  ASSERT_EQ(Run("PICTURE TO GIF(p;b)"), 0);
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(BlobOf("b").substr(0, 4), "GIF8");
  // Without the exporters (no QuickTime) the program's own encoders still
  // write GIF and wireless bitmaps, also of an empty picture where the
  // format has one; other formats give an empty BLOB, all with OK 1. GIF
  // comes from the picture-to-GIF conversion of the forms (a stand-in here
  // that the test sees called with the picture less its trailer).
  platform::sim::SetGestalt('qtim', 0);
  InitQuickTimeVersion();
  static std::vector<std::string> converted;
  converted.clear();
  CurrentPictureGifHooks().convertPictureToGif = [](Handle picture, Handle* gif) -> OSErr {
    converted.emplace_back(*picture, size_t(GetHandleSize(picture)));
    return PtrToHand("GIF89a", gif, 6);
  };
  PutPicture("e", "");
  struct BuiltInCase {
    const char* line;
    std::string blob;  // its first bytes; "" empty
  } builtIn[] = {
      {"PICTURE TO GIF(p;b)", "GIF8"},
      {"PICTURE TO BLOB(p;b;\"GIFf\")", "GIF8"},
      {"PICTURE TO BLOB(p;b;\"WBMP\")", std::string("\0\0\x03\x02", 4)},
      {"PICTURE TO BLOB(e;b;\"WBMP\")", std::string("\0\0\x01\x01\x80", 5)},
      {"PICTURE TO GIF(e;b)", ""},
      {"PICTURE TO BLOB(p;b;\"PNGf\")", ""},
  };
  for (const BuiltInCase& c : builtIn) {
    SCOPED_TRACE(c.line);
    PutBlob("b", "old");
    ProcessOKValue() = 0;
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(OK(), 1);
    const std::string blob = BlobOf("b");
    EXPECT_EQ(blob.substr(0, c.blob.size()), c.blob);
    EXPECT_EQ(blob.empty(), c.blob.empty());
  }
  EXPECT_EQ(converted, std::vector<std::string>(2, PictOf(grid)));
  // The wireless bitmaps come from the forms' conversion too (a stand-in
  // here), handed the picture less its trailer, and nothing for an empty one.
  EXPECT_EQ(WbmpHanded(), (std::vector<std::string>{PictOf(grid), PictOf(grid), "(none)"}));
  // A conversion short of memory is the command's memory error; one that
  // gives nothing (or none installed) an empty BLOB with OK 1.
  CurrentPictureGifHooks().convertPictureToGif = [](Handle, Handle* gif) -> OSErr {
    *gif = nullptr;
    return memFullErr;
  };
  PutBlob("b", "old");
  ProcessOKValue() = 1;
  EXPECT_NE(Run("PICTURE TO GIF(p;b)"), 0);
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(BlobOf("b"), "");
  CurrentWirelessBitmapHooks().pictureToWBMP = [](Handle, Handle* wbmp) -> OSErr {
    *wbmp = nullptr;
    return memFullErr;
  };
  PutBlob("b", "old");
  ProcessOKValue() = 1;
  EXPECT_NE(Run("PICTURE TO BLOB(p;b;\"WBMP\")"), 0);
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(BlobOf("b"), "");
  CurrentPictureGifHooks() = PictureGifHooks{};
  CurrentWirelessBitmapHooks() = WirelessBitmapHooks{};
  for (const char* line : {"PICTURE TO GIF(p;b)", "PICTURE TO BLOB(p;b;\"WBMP\")"}) {
    SCOPED_TRACE(line);
    PutBlob("b", "old");
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(BlobOf("b"), "");
  }
  platform::sim::ResetGestalt();
  InitQuickTimeVersion();
  // Bytes no importer knows: an empty picture and OK 0.
  PutBlob("b", "not an image at all");
  PutPicture("q", "keep");
  ASSERT_EQ(Run("BLOB TO PICTURE(b;q)"), 0);
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(PictureOf("q"), "");
}

TEST_F(PictureCommandsTest, PictDocumentsRoundTripThroughDocumentReferences) {
  const platform::RGBImage grid = ColourGrid(3, 2);
  PutPicture("p", PictOf(grid) + Trailer(1, 2, 3));
  ASSERT_EQ(Run("d:=CREATE DOCUMENT(\"w.pict\")"), 0);
  ASSERT_EQ(Run("WRITE PICTURE DOCUMENT(d;p)"), 0);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  EXPECT_EQ(ReadFile("w.pict"), std::string(512, '\0') + PictOf(grid));
  ASSERT_EQ(Run("d:=OPEN DOCUMENT(\"w.pict\")"), 0);
  ASSERT_EQ(Run("READ PICTURE DOCUMENT(d;\"\";0;q)"), 0);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  EXPECT_EQ(PictureOf("q"), PictOf(grid) + kZeroTrailer);
  // Exactly the header: a picture of the zero trailer alone.
  WriteFile("h.pict", std::string(512, '\0'));
  ASSERT_EQ(Run("d:=OPEN DOCUMENT(\"h.pict\")"), 0);
  ASSERT_EQ(Run("READ PICTURE DOCUMENT(d;\"\";0;r)"), 0);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  EXPECT_EQ(PictureOf("r"), kZeroTrailer);
  // Shorter than the header: the read error, item 98.
  WriteFile("s.pict", "short");
  ASSERT_EQ(Run("d:=OPEN DOCUMENT(\"s.pict\")"), 0);
  EXPECT_EQ(Run("READ PICTURE DOCUMENT(d;\"\";0;r)"), eofErr);
  EXPECT_EQ(Run("COMPRESS PICTURE FILE(d;\"jpeg\";50)"), eofErr);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  // With a codec the picture read is recompressed: 'jpeg' gives one
  // compressed image of the grid's size; a codec never written is the
  // compression error, reported with the read's item, and assigns nothing.
  ASSERT_EQ(Run("d:=OPEN DOCUMENT(\"w.pict\")"), 0);
  PutPicture("r", "keep");
  EXPECT_EQ(Run("READ PICTURE DOCUMENT(d;\"rle \";512;r)"), noCodecErr);
  EXPECT_EQ(PictureOf("r"), "keep");
  ASSERT_EQ(Run("READ PICTURE DOCUMENT(d;\"jpeg\";1023;r)"), 0);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  EXPECT_EQ(Properties("r"), (std::vector<SInt32>{3, 2, 0, 0, 0}));
  EXPECT_NE(PictureOf("r"), PictOf(grid) + kZeroTrailer);
  EXPECT_EQ(PlayedPixelsOf("r").width, 3);
  // The document recompressed in place keeps its header; the picture after
  // it plays at the grid's size.
  ASSERT_EQ(Run("d:=OPEN DOCUMENT(\"w.pict\")"), 0);
  ASSERT_EQ(Run("COMPRESS PICTURE FILE(d;\"JPEG\";768)"), 0);
  EXPECT_EQ(Run("COMPRESS PICTURE FILE(d;\"smc \";768)"), noCodecErr);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  const std::string recompressed = ReadFile("w.pict");
  ASSERT_GT(recompressed.size(), 512u);
  EXPECT_EQ(recompressed.substr(0, 512), std::string(512, '\0'));
  PutPicture("f", recompressed.substr(512) + kZeroTrailer);
  EXPECT_EQ(PlayedPixelsOf("f").width, 3);
  // Put back for the destinations below.
  WriteFile("w.pict", std::string(512, '\0') + PictOf(grid));
  // Destinations that hold no picture.
  Put("t", MakeText("text"));
  ASSERT_EQ(Run("d:=OPEN DOCUMENT(\"w.pict\")"), 0);
  EXPECT_EQ(Run("READ PICTURE DOCUMENT(d;\"\";0;t)"), 64);
  EXPECT_EQ(Run("WRITE PICTURE DOCUMENT(d;t)"), 64);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  EXPECT_EQ(ReadFile("w.pict"), std::string(512, '\0') + PictOf(grid));
}

TEST_F(PictureCommandsTest, SizesPropertiesAndRecompression) {
  PutPicture("p", PictOf(ColourGrid(3, 2)) + Trailer(1, 0xFFFE, 3));
  ASSERT_EQ(Run("x:=Picture size(p)"), 0);
  EXPECT_EQ(LongOf("x"), SInt32(PictOf(ColourGrid(3, 2)).size() + 6));
  EXPECT_EQ(Properties("p"), (std::vector<SInt32>{3, 2, 1, -2, 3}));
  PutPicture("e", "");
  ASSERT_EQ(Run("x:=Picture size(e)"), 0);
  EXPECT_EQ(LongOf("x"), 0);
  EXPECT_EQ(Properties("e"), (std::vector<SInt32>{0, 0, 0, 0, 0}));
  // Recompression: an empty picture -9955; a codec that is read but never
  // written is reported and leaves the picture as it was; 'JPEG' is 'jpeg',
  // and the trailer stays.
  EXPECT_EQ(Run("COMPRESS PICTURE(e;\"jpeg\";50)"), -9955);
  const std::string before = PictureOf("p");
  for (const char* codec : {"rle ", "rpza", "smc ", "cvid", "abcd"}) {
    EXPECT_EQ(Run(std::string("COMPRESS PICTURE(p;\"") + codec + "\";512)"), noCodecErr) << codec;
    EXPECT_EQ(PictureOf("p"), before) << codec;
  }
  ASSERT_EQ(Run("COMPRESS PICTURE(p;\"JPEG\";50)"), 0);
  EXPECT_NE(PictureOf("p"), before);
  EXPECT_EQ(Properties("p"), (std::vector<SInt32>{3, 2, 1, -2, 3}));
  ASSERT_EQ(Run("COMPRESS PICTURE(p;\"raw \";512)"), 0);
  EXPECT_EQ(Properties("p"), (std::vector<SInt32>{3, 2, 1, -2, 3}));
  // Without QuickTime: -9955.
  platform::sim::SetGestalt('qtim', 0);
  InitQuickTimeVersion();
  EXPECT_EQ(Run("COMPRESS PICTURE(p;\"jpeg\";50)"), -9955);
  // Codec names of the file recompression.
  struct CodecCase {
    const char* given;
    const char* used;
  };
  for (const CodecCase& c :
       {CodecCase{"JPEG", "jpeg"}, CodecCase{"Jpeg", "jpeg"}, CodecCase{"jpeg", "jpeg"},
        CodecCase{"abcd", "abcd"}, CodecCase{"RLE ", "rle "}, CodecCase{"ABCD", "ABCD"}}) {
    const auto code = [](const char* s) {
      return OSType(UInt8(s[0])) << 24 | OSType(UInt8(s[1])) << 16 | OSType(UInt8(s[2])) << 8 |
             UInt8(s[3]);
    };
    EXPECT_EQ(CompressPictureFileCodec(code(c.given)), code(c.used)) << c.given;
  }
}

TEST_F(PictureCommandsTest, ThumbnailGeometry) {
  struct LayoutCase {
    SInt32 pw, ph, w, h, mode;
    Rect thumbnail, drawn;
  };
  const LayoutCase cases[] = {
      {10, 10, 0, 0, 6, {0, 0, 48, 48}, {0, 0, 48, 48}},      // fits: stretched
      {200, 100, 0, 0, 5, {0, 0, 24, 48}, {0, 0, 24, 48}},    // exact size of the drawing
      {200, 100, 0, 0, 6, {0, 0, 48, 48}, {12, 0, 36, 48}},   // centred
      {100, 200, -3, 0, 6, {0, 0, 48, 48}, {0, 12, 48, 36}},  // 0 or less: 48
      {200, 100, 0, 0, 2, {0, 0, 48, 48}, {0, 0, 48, 48}},    // stretched
      {200, 100, 0, 0, 9, {0, 0, 48, 48}, {12, 0, 36, 48}},   // unknown mode: 6
      {101, 50, 10, 10, 6, {0, 0, 10, 10}, {3, 0, 7, 10}},    // offsets toward zero
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " mode " << c.mode);
    const ThumbnailGeometry g = ThumbnailLayout(c.pw, c.ph, c.w, c.h, c.mode);
    EXPECT_EQ(std::vector<SInt16>(
                  {g.thumbnail.top, g.thumbnail.left, g.thumbnail.bottom, g.thumbnail.right}),
              std::vector<SInt16>(
                  {c.thumbnail.top, c.thumbnail.left, c.thumbnail.bottom, c.thumbnail.right}));
    EXPECT_EQ(std::vector<SInt16>({g.drawn.top, g.drawn.left, g.drawn.bottom, g.drawn.right}),
              std::vector<SInt16>({c.drawn.top, c.drawn.left, c.drawn.bottom, c.drawn.right}));
  }
}

TEST_F(PictureCommandsTest, ThumbnailsOfPixelPictures) {
  // 16 x 8: left half one colour, right half another.
  platform::RGBImage image{16, 8, {}};
  for (int i = 0; i < 16 * 8; ++i)
    image.rgb.insert(image.rgb.end(), {UInt8(i % 16 < 8 ? 10 : 200), 20, 30});
  PutPicture("p", PictOf(image) + Trailer(7, 7, 7));
  ASSERT_EQ(Run("CREATE THUMBNAIL(p;t;8;8;6;32)"), 0);
  const platform::RGBImage t = PlayedPixelsOf("t");
  ASSERT_EQ(t.width, 8);
  ASSERT_EQ(t.height, 8);
  EXPECT_EQ(PictureOf("t").substr(PictureOf("t").size() - 6), kZeroTrailer);
  // Scaled to 8 x 4, centred from row 2: white above and below, the halves scaled.
  auto pixel = [&](int x, int y) {
    const size_t at = (size_t(y) * 8 + size_t(x)) * 3;
    return std::vector<UInt8>(t.rgb.begin() + SInt64(at), t.rgb.begin() + SInt64(at) + 3);
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<UInt8>{255, 255, 255}));
  EXPECT_EQ(pixel(0, 7), (std::vector<UInt8>{255, 255, 255}));
  EXPECT_EQ(pixel(3, 2), (std::vector<UInt8>{10, 20, 30}));
  EXPECT_EQ(pixel(4, 5), (std::vector<UInt8>{200, 20, 30}));
  // An empty picture does nothing.
  PutPicture("t", "keep");
  PutPicture("e", "");
  ASSERT_EQ(Run("CREATE THUMBNAIL(e;t)"), 0);
  EXPECT_EQ(PictureOf("t"), "keep");
}

// Every depth draws into a world of its own through its colour table: red
// and white survive at every depth that has them, the others keep the
// nearest of their colours (one bit black or white).
TEST_F(PictureCommandsTest, ThumbnailsAtEveryDepthGoThroughAWorldOfThatDepth) {
  // 16 x 8: left half red, right half white.
  platform::RGBImage image{16, 8, {}};
  for (int i = 0; i < 16 * 8; ++i)
    image.rgb.insert(image.rgb.end(),
                     {255, UInt8(i % 16 < 8 ? 0 : 255), UInt8(i % 16 < 8 ? 0 : 255)});
  PutPicture("p", PictOf(image) + Trailer(0, 0, 0));
  struct Case {
    int depth;
    UInt32 left;  // the scaled left half
  } cases[] = {{0, 0xFF0000},
               {32, 0xFF0000},
               {16, 0xFF0000},
               {8, 0xFF0000},
               // The 4-bit table's red; the 2-bit table's nearest grey.
               {4, 0xDD0000},
               {2, 0x555555},
               {1, 0x000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    ASSERT_EQ(Run("CREATE THUMBNAIL(p;t;8;8;6;" + std::to_string(c.depth) + ")"), 0);
    const platform::RGBImage t = PlayedPixelsOf("t");
    ASSERT_EQ(t.width, 8);
    ASSERT_EQ(t.height, 8);
    auto pixel = [&](int x, int y) {
      const UInt8* p = &t.rgb[(size_t(y) * 8 + size_t(x)) * 3];
      return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu) << "the world starts white";
    EXPECT_EQ(pixel(0, 2), c.left);
    EXPECT_EQ(pixel(3, 5), c.left);
    EXPECT_EQ(pixel(4, 2), 0xFFFFFFu);
    EXPECT_EQ(pixel(7, 7), 0xFFFFFFu);
  }
}

// Any drawing makes a thumbnail, not only pixels: a version 1 picture of
// a 20 x 10 frame whose left half is painted (the one-byte paintRect
// opcode) and one of no drawing at all, stretched in mode 2.
TEST_F(PictureCommandsTest, ThumbnailsOfDrawings) {
  const std::string frame("\x00\x00\x00\x00\x00\x00\x00\x0A\x00\x14", 10);
  const std::string paintLeftHalf("\x31\x00\x00\x00\x00\x00\x0A\x00\x0A", 9);
  struct Case {
    const char* name;
    std::string drawing;
    UInt32 left, right;
  } cases[] = {
      {"painted left half", paintLeftHalf, 0x000000, 0xFFFFFF},
      {"nothing drawn", "", 0xFFFFFF, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutPicture("v", std::string(2, '\0') + frame.substr(2) + "\x11\x01" + c.drawing + "\xFF" +
                        kZeroTrailer);
    ASSERT_EQ(Run("CREATE THUMBNAIL(v;t;8;4;2;32)"), 0);
    const platform::RGBImage t = PlayedPixelsOf("t");
    ASSERT_EQ(t.width, 8);
    ASSERT_EQ(t.height, 4);
    auto pixel = [&](int x, int y) {
      const UInt8* p = &t.rgb[(size_t(y) * 8 + size_t(x)) * 3];
      return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(pixel(0, 0), c.left);
    EXPECT_EQ(pixel(3, 3), c.left);
    EXPECT_EQ(pixel(4, 0), c.right);
    EXPECT_EQ(pixel(7, 3), c.right);
  }
}

// A document's icon is the application's document icon, a folder's its
// folder icon, drawn on white at the icon's own 32 x 32 or scaled to the
// size asked for; what cannot be resolved gives an empty picture and OK 0.
TEST_F(PictureCommandsTest, DocumentIconsAreTheApplicationsIconsDrawnOnWhite) {
  WriteFile("a.txt", "text");
  MakeFolder("sub");
  constexpr UInt32 kWhite = 0xFFFFFF, kBlack = 0, kFolderTan = 0xF0C864;
  struct Spot {
    int x, y;
    UInt32 rgb;
  };
  struct Case {
    const char* line;
    const char* document;
    int side;
    std::vector<Spot> spots;
  } cases[] = {
      // The page's left edge and inside, the corner cut by the fold.
      {"GET DOCUMENT ICON(\"a.txt\";p)",
       "a.txt",
       32,
       {{0, 0, kWhite}, {5, 15, kBlack}, {10, 5, kWhite}, {30, 1, kWhite}}},
      {"GET DOCUMENT ICON(\"a.txt\";p;0)", "a.txt", 32, {{5, 15, kBlack}}},
      {"GET DOCUMENT ICON(\"a.txt\";p;64)",
       "a.txt",
       64,
       {{0, 0, kWhite}, {10, 30, kBlack}, {11, 31, kBlack}, {20, 10, kWhite}}},
      {"GET DOCUMENT ICON(\"sub\";p)",
       "sub",
       32,
       {{0, 0, kWhite}, {2, 15, kBlack}, {10, 15, kFolderTan}, {31, 31, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PutPicture("p", "keep");
    ProcessOKValue() = 5;
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(OK(), 1);
    EXPECT_EQ(Document(), c.document);
    EXPECT_EQ(PictureOf("p").substr(PictureOf("p").size() - 6), kZeroTrailer);
    const platform::RGBImage icon = PlayedPixelsOf("p");
    ASSERT_EQ(icon.width, c.side);
    ASSERT_EQ(icon.height, c.side);
    for (const Spot& s : c.spots) {
      const UInt8* at = &icon.rgb[(size_t(s.y) * size_t(c.side) + size_t(s.x)) * 3];
      EXPECT_EQ((UInt32(at[0]) << 16) | (UInt32(at[1]) << 8) | at[2], s.rgb) << s.x << "," << s.y;
    }
  }
  // A document that does not exist, and a size no world can be made of.
  for (const char* line :
       {"GET DOCUMENT ICON(\"missing.txt\";p)", "GET DOCUMENT ICON(\"a.txt\";p;30000)"}) {
    SCOPED_TRACE(line);
    PutPicture("p", "keep");
    ProcessOKValue() = 5;
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(OK(), 0);
    EXPECT_EQ(PictureOf("p"), "");
  }
}

}  // namespace language::commands::picture_commands_test
