// The opcode walker over pictures the recorder makes: it must step from
// opcode to opcode exactly as the player does, for every opcode it sizes,
// or a correction made through it (ClampPictComponentSizes) would patch
// bytes that are no component size.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VImageParser.h"
#include "framework/system/VPtrStream.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/PicturePlayer.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace {

namespace pict = platform::pict;

// Records the drawing into a picture of a port without pixels.
std::vector<UInt8> RecordForWalk(const std::function<void()>& draw) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  CGrafPtr port = CreateNewPort();
  SetPort(reinterpret_cast<GrafPtr>(port));
  OpenCPicParams params{Rect{0, 0, 120, 160}, 0x00480000, 0x00480000, -2, 0, 0};
  PicHandle picture = OpenCPicture(&params);
  EXPECT_NE(picture, nullptr);
  draw();
  ClosePicture();
  SetPort(saved);
  DisposePort(port);
  std::vector<UInt8> bytes;
  if (picture) {
    Handle h = reinterpret_cast<Handle>(picture);
    bytes.assign(*h, *h + GetHandleSize(h));
    KillPicture(picture);
  }
  return bytes;
}

// A world of the depth whose pixels are a pattern of colours, for CopyBits
// into the picture.
struct WorldForWalk {
  WorldForWalk(SInt16 depth, SInt16 width, SInt16 height) {
    const Rect bounds{0, 0, height, width};
    EXPECT_EQ(NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    for (SInt16 y = 0; y < height; y += 2) {
      const RGBColor c{UInt16(y * 4000), UInt16(0xFFFF - y * 3000), UInt16(y * 1000)};
      RGBForeColor(&c);
      const Rect band{y, SInt16(y % 5), SInt16(y + 2), width};
      PaintRect(&band);
    }
    SetGWorld(savedPort, savedDevice);
  }
  ~WorldForWalk() { DisposeGWorld(world); }
  void CopyInto(SInt16 top, SInt16 left) const {
    const PixMapHandle pm = GetGWorldPixMap(world);
    const Rect src = (**pm).bounds;
    const Rect dst{top, left, SInt16(top + src.bottom), SInt16(left + src.right)};
    GrafPtr port = nullptr;
    GetPort(&port);
    CopyBits(reinterpret_cast<const BitMap*>(*pm),
             GetPortBitMapForCopyBits(reinterpret_cast<CGrafPtr>(port)), &src, &dst, srcCopy,
             nullptr);
  }
  GWorldPtr world = nullptr;
};

void DrawTextForWalk(const char* text) {
  Str255 s;
  s[0] = UInt8(std::strlen(text));
  std::memcpy(s + 1, text, s[0]);
  DrawString(s);
}

struct WalkRecording {
  const char* name;
  std::function<void()> draw;
  // The opcode at which the walk ends: the end of the picture, or one
  // whose length the walker does not know.
  UInt16 walkEndsAt = pict::kOpEndPic;
};

// Drawing that together makes the recorder write every kind of opcode the
// walker sizes, with texts and comments of odd and even lengths.
std::vector<WalkRecording> RecordingsForWalk() {
  return {
      {"shapes",
       [] {
         const Rect r{10, 10, 40, 60};
         PenSize(3, 2);
         PenMode(patXor);
         FrameRect(&r);
         PaintRect(&r);  // the same rectangle
         FrameRoundRect(&r, 8, 6);
         PaintOval(&r);
         const Rect r2{50, 20, 90, 70};
         FrameArc(&r2, 30, 120);
         PaintArc(&r2, 30, 120);
         InvertOval(&r2);
         EraseRect(&r2);
       }},
      {"lines",
       [] {
         MoveTo(5, 5);
         LineTo(9, 7);      // short
         LineTo(150, 110);  // long, from the last point
         MoveTo(3, 100);
         Line(-4, 5);
         Line(200, -90);
       }},
      {"polygons and regions",
       [] {
         PolyHandle poly = OpenPoly();
         MoveTo(10, 10);
         LineTo(50, 15);
         LineTo(30, 60);
         LineTo(10, 10);
         ClosePoly();
         FramePoly(poly);
         PaintPoly(poly);
         KillPoly(poly);
         RgnHandle rgn = NewRgn();
         OpenRgn();
         const Rect a{10, 10, 30, 30}, b{20, 20, 50, 60};
         FrameRect(&a);
         FrameRect(&b);
         CloseRgn(rgn);
         FrameRgn(rgn);
         PaintRgn(rgn);
         DisposeRgn(rgn);
       }},
      {"text",
       [] {
         TextFont(3);
         TextSize(12);
         TextFace(bold);
         MoveTo(10, 20);
         DrawTextForWalk("Hi");  // even
         MoveTo(10, 40);         // down only
         DrawTextForWalk("x");
         MoveTo(30, 60);  // both ways
         DrawTextForWalk("four");
         DrawTextForWalk("odd");  // across only
         const Str255 name = {7, 'C', 'o', 'u', 'r', 'i', 'e', 'r'};
         SInt16 family = 0;
         GetFNum(name, &family);
         TextFont(family);
         TextSize(9);
         TextFace(italic | underline);
         MoveTo(4, 100);
         DrawTextForWalk("a longer line of text, of odd length");
       }},
      {"colours and patterns",
       [] {
         const RGBColor red{0xFFFF, 0, 0}, grey{0x8000, 0x8000, 0x8000};
         RGBForeColor(&red);
         RGBBackColor(&grey);
         Pattern stripes = {{0xF0, 0xF0, 0x0F, 0x0F, 0xF0, 0xF0, 0x0F, 0x0F}};
         PenPat(&stripes);
         BackPat(&stripes);
         const Rect r{5, 5, 25, 45};
         PaintRect(&r);
         EraseOval(&r);
         PixPatHandle rgb = NewPixPat();
         MakeRGBPat(rgb, &red);
         PenPixPat(rgb);
         const Rect r2{30, 30, 70, 90};
         PaintRect(&r2);
         PenNormal();
         DisposePixPat(rgb);
       }},
      {"bits",
       [] {
         WorldForWalk(8, 40, 9).CopyInto(10, 0);   // indexed, packed
         WorldForWalk(32, 30, 7).CopyInto(30, 0);  // direct, packed
         WorldForWalk(32, 1, 3).CopyInto(50, 0);   // direct, narrow
         WorldForWalk(4, 70, 2).CopyInto(60, 0);   // indexed, more than 250 row bytes
       }},
      {"narrow indexed bits", [] { WorldForWalk(8, 3, 2).CopyInto(20, 0); }, pict::kBitsRect},
      {"16-bit direct bits", [] { WorldForWalk(16, 20, 3).CopyInto(20, 0); },
       pict::kDirectBitsRect},
      {"comments and clip",
       [] {
         PicComment(130, 0, nullptr);
         Handle odd = NewHandleClear(5);
         PicComment(100, 5, odd);
         Handle even = NewHandleClear(20);
         PicComment(101, 20, even);
         DisposeHandle(odd);
         DisposeHandle(even);
         RgnHandle clip = NewRgn();
         OpenRgn();
         const Rect a{0, 0, 30, 30}, b{10, 40, 60, 90};
         FrameOval(&a);
         FrameRect(&b);
         CloseRgn(clip);
         SetClip(clip);
         DisposeRgn(clip);
         const Rect r{0, 0, 100, 100};
         PaintRect(&r);
       }},
  };
}

class PictWalkAgreementTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    platform::sim::DrawEveryFamilyWithTestFont(true);
  }
  void TearDown() override {
    platform::sim::DrawEveryFamilyWithTestFont(false);
    FrameworkTest::TearDown();
  }
};

// Each opcode the player reads and the offset of its word.
std::vector<std::pair<UInt16, SInt64>> PlayedOpcodes(const std::vector<UInt8>& bytes) {
  std::vector<std::pair<UInt16, SInt64>> played;
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 120, 160};
  EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  Handle picture = NewHandle(Size(bytes.size()));
  std::memcpy(*picture, bytes.data(), bytes.size());
  platform::sim::SetPictureOpcodeTrace(
      [&](UInt16 opcode, SInt64 offset) { played.emplace_back(opcode, offset); });
  DrawPicture(reinterpret_cast<PicHandle>(picture), &bounds);
  platform::sim::SetPictureOpcodeTrace(nullptr);
  DisposeHandle(picture);
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  return played;
}

TEST_F(PictWalkAgreementTest, TheWalkSkipsWhatThePlayerReads) {
  std::set<UInt16> sized;
  for (const WalkRecording& r : RecordingsForWalk()) {
    SCOPED_TRACE(r.name);
    const std::vector<UInt8> bytes = RecordForWalk(r.draw);
    const auto played = PlayedOpcodes(bytes);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().first, pict::kOpEndPic);
    VPtrStream stream(bytes.data(), SInt32(bytes.size()));
    ASSERT_EQ(stream.DoOpenReading(), 0);
    stream.SetByteOrder(-1, -3);
    for (size_t i = 0; i + 1 < played.size(); ++i) {
      const auto [opcode, at] = played[i];
      stream.SetPos(SInt32(at + 2));
      const SInt32 length = GetPictOpcodeDataLength(&stream, opcode);
      if (length < 0) continue;  // a length it does not know ends a walk
      sized.insert(opcode);
      EXPECT_EQ(stream.GetPos() + length, played[i + 1].second)
          << "opcode 0x" << std::hex << opcode << " at " << std::dec << at;
    }

    // Walked through the parser, the picture ends where its recording
    // says.
    VPtrStream walked(bytes.data(), SInt32(bytes.size()));
    VPictParser parser(&walked, false);
    ASSERT_EQ(parser.Open(), 0);
    const SInt32 found = parser.FindOpcode(r.walkEndsAt);
    EXPECT_GT(found, 0);
    if (r.walkEndsAt == pict::kOpEndPic) {
      EXPECT_EQ(found, SInt32(bytes.size()) - 2);
    }
    EXPECT_EQ(parser.FindOpcode(r.walkEndsAt), -1);
    parser.Close();
  }
  // The recordings reach every kind of length the walker computes.
  for (UInt16 opcode :
       {pict::kClipRgn, pict::kPnSize, pict::kRGBFgCol, pict::kOvSize, pict::kShortLine,
        pict::kLineFrom, pict::kLongText, pict::kDHText, pict::kDVText, pict::kDHDVText,
        pict::kFontName, pict::kFramePoly, pict::kFrameRgn, pict::kFrameArc, pict::kShortComment,
        pict::kLongComment, pict::kPnPixPat, pict::kPackBitsRect, pict::kDirectBitsRect})
    EXPECT_TRUE(sized.count(opcode)) << "no recording sized 0x" << std::hex << opcode;
}

}  // namespace
