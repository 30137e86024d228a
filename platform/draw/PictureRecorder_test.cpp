#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/QuickDraw.h"

namespace {

namespace pict = platform::pict;

// One opcode of a recorded picture: its number, where it starts and its
// data (without the pad byte).
struct RecordedOp {
  UInt16 opcode = 0;
  size_t at = 0;
  std::vector<UInt8> data;
};

// Reads picture bytes as the recorder lays them out; a layout it cannot
// follow fails the test.
class PictureWalk {
 public:
  explicit PictureWalk(Handle h)
      : bytes_(reinterpret_cast<const UInt8*>(*h),
               reinterpret_cast<const UInt8*>(*h) + GetHandleSize(h)) {}
  const std::vector<UInt8>& Bytes() const { return bytes_; }

  // Every opcode after the version, in order; the end opcode last.
  std::vector<RecordedOp> Ops() {
    std::vector<RecordedOp> ops;
    at_ = 14;
    while (at_ + 2 <= bytes_.size()) {
      EXPECT_EQ(at_ % 2, 0u) << "opcode on an odd offset";
      RecordedOp op;
      op.at = at_;
      op.opcode = Word();
      const size_t start = at_;
      if (!Skip(op.opcode)) {
        ADD_FAILURE() << "cannot size opcode " << std::hex << op.opcode << " at " << op.at;
        break;
      }
      op.data.assign(bytes_.begin() + SInt64(start), bytes_.begin() + SInt64(at_));
      ops.push_back(op);
      if (op.opcode == pict::kOpEndPic) break;
      if (at_ % 2) ++at_;
    }
    return ops;
  }

 private:
  UInt16 Word() {
    const UInt16 v = at_ + 2 <= bytes_.size() ? platform::ReadBE16(bytes_.data() + at_) : 0;
    at_ += 2;
    return v;
  }
  UInt8 Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  void Rows(SInt32 rowBytes, SInt32 height) {
    if (rowBytes < pict::kPackedRowMinimum) {
      at_ += size_t(rowBytes) * size_t(height);
      return;
    }
    for (SInt32 y = 0; y < height; ++y) at_ += rowBytes > 250 ? Word() : Byte();
  }
  bool Skip(UInt16 opcode) {
    const pict::DataLength len = pict::OpcodeDataLength(opcode);
    switch (len.form) {
      case pict::DataForm::kFixed: at_ += len.bytes; break;
      case pict::DataForm::kSizeWord: at_ += Word() - 2; break;
      case pict::DataForm::kLengthWord: at_ += Word(); break;
      case pict::DataForm::kLengthLong: at_ += (UInt32(Word()) << 16) | Word(); break;
      case pict::DataForm::kLongComment: at_ += 2, at_ += Word(); break;
      case pict::DataForm::kText: at_ += len.bytes, at_ += Byte(); break;
      case pict::DataForm::kEnd: break;
      case pict::DataForm::kPixPat: {
        const UInt16 type = Word();
        at_ += 8;
        if (type == 2) {
          at_ += 6;
          break;
        }
        at_ += 4;  // base address
        const SInt32 rowBytes = Word() & 0x3FFF;
        const SInt16 top = SInt16(Word()), left = SInt16(Word()), bottom = SInt16(Word());
        (void)left;
        at_ += 2 + 36 + 6;
        at_ += (size_t(Word()) + 1) * 8;
        Rows(rowBytes, bottom - top);
        break;
      }
      case pict::DataForm::kBits:
      case pict::DataForm::kDirectBits: {
        const bool direct = len.form == pict::DataForm::kDirectBits;
        if (direct) at_ += 4;
        const UInt16 rowWord = Word();
        const SInt16 top = SInt16(Word());
        at_ += 2;
        const SInt16 bottom = SInt16(Word());
        at_ += 2;
        SInt16 packType = 0;
        if (rowWord & 0x8000) {
          at_ += 2;
          packType = SInt16(Word());
          at_ += 32;
          if (!direct) {
            at_ += 6;
            at_ += (size_t(Word()) + 1) * 8;
          }
        }
        at_ += 18;  // source and destination rectangles, mode
        if (opcode & 1) at_ += Word() - 2;
        const SInt32 rowBytes = rowWord & 0x3FFF;
        if (packType == pict::kPackTypeNone)
          at_ += size_t(rowBytes) * size_t(bottom - top);
        else
          Rows(rowBytes, bottom - top);
        break;
      }
    }
    return at_ <= bytes_.size();
  }

  std::vector<UInt8> bytes_;
  size_t at_ = 0;
};

// Draws the text at the pen.
void Draw(const std::string& text) { DrawText(text.data(), 0, SInt16(text.size())); }

std::vector<UInt16> Opcodes(const std::vector<RecordedOp>& ops) {
  std::vector<UInt16> out;
  for (const RecordedOp& op : ops) out.push_back(op.opcode);
  return out;
}

// The opcodes after the header and the default hilite, the clip and the
// end left out when asked.
std::vector<UInt16> DrawingOpcodes(Handle h, bool withClip = false) {
  std::vector<UInt16> out;
  for (UInt16 op : Opcodes(PictureWalk(h).Ops())) {
    if (op == pict::kHeaderOp || op == pict::kDefHilite || op == pict::kOpEndPic) continue;
    if (op == pict::kClipRgn && !withClip) continue;
    out.push_back(op);
  }
  return out;
}

const RecordedOp* FindOp(const std::vector<RecordedOp>& ops, UInt16 opcode) {
  for (const RecordedOp& op : ops)
    if (op.opcode == opcode) return &op;
  return nullptr;
}

class PictureRecorderTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override { platform::sim::DrawEveryFamilyWithTestFont(true); }
  void TearDown() override {
    platform::sim::DrawEveryFamilyWithTestFont(false);
    platform::sim::FailAllocationAfter(0);
    platform::SetLogSink(nullptr);
    DisposeWorlds();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }
  // Records `draw` on a port without pixels, the clip set to the frame.
  static PicHandle Record(const Rect& frame, const std::function<void()>& draw) {
    CGrafPtr port = CreateNewPort();
    SetPort(port);
    PicHandle h = OpenPicture(&frame);
    EXPECT_NE(h, nullptr);
    ClipRect(&frame);
    draw();
    ClosePicture();
    DisposePort(port);
    return h;
  }
  static Handle H(PicHandle p) { return reinterpret_cast<Handle>(p); }
};

TEST_F(PictureRecorderTest, APictureStartsWithItsVersionAndHeaderAndEndsEvenWithItsSize) {
  const Rect frame{-5, 10, 45, 110};
  struct Case {
    const char* label;
    bool extended;
    UInt16 headerVersion;
  };
  const Case cases[] = {{"OpenPicture", false, 0xFFFF}, {"OpenCPicture", true, 0xFFFE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CGrafPtr port = CreateNewPort();
    SetPort(port);
    const OpenCPicParams params{frame, 0x00900000, 0x00480000, -2, 0, 0};
    PicHandle pic = c.extended ? OpenCPicture(&params) : OpenPicture(&frame);
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(IsPortPictureBeingDefined(port));
    // A second picture in the same port is refused.
    EXPECT_EQ(OpenPicture(&frame), nullptr);
    FrameRect(&frame);
    ClosePicture();
    EXPECT_FALSE(IsPortPictureBeingDefined(port));
    const std::vector<UInt8> b = PictureWalk(H(pic)).Bytes();
    ASSERT_GE(b.size(), 40u);
    EXPECT_EQ(platform::ReadBE16(b.data()), UInt16(b.size()));
    EXPECT_EQ(b.size() % 2, 0u);
    Rect got{};
    EXPECT_EQ(platform::ReadPictFrame(b.data(), SInt64(b.size()), &got), noErr);
    EXPECT_EQ(got.top, -5);
    EXPECT_EQ(got.right, 110);
    EXPECT_EQ(platform::ReadBE16(b.data() + 10), pict::kVersion);
    EXPECT_EQ(platform::ReadBE16(b.data() + 12), pict::kVersion2);
    EXPECT_EQ(platform::ReadBE16(b.data() + 14), pict::kHeaderOp);
    EXPECT_EQ(platform::ReadBE16(b.data() + 16), c.headerVersion);
    if (c.extended) {
      EXPECT_EQ(platform::ReadBE32(b.data() + 20), 0x00900000u);  // horizontal resolution
      EXPECT_EQ(platform::ReadBE32(b.data() + 24), 0x00480000u);
      EXPECT_EQ(SInt16(platform::ReadBE16(b.data() + 28)), -5);  // the frame as a rectangle
    } else {
      // The frame in fixed point: top -5, left 10.
      EXPECT_EQ(platform::ReadBE32(b.data() + 20), 0xFFFB0000u);
      EXPECT_EQ(platform::ReadBE32(b.data() + 24), 0x000A0000u);
    }
    EXPECT_EQ(platform::ReadBE16(b.data() + b.size() - 2), pict::kOpEndPic);
    KillPicture(pic);
    DisposePort(port);
  }
}

TEST_F(PictureRecorderTest, DrawingIsRecordedAndHiddenUntilThePictureCloses) {
  const Rect bounds{0, 0, 10, 10};
  GWorldPtr world = World(32, bounds);
  SetGWorld(world, nullptr);
  const Rect inner{2, 2, 8, 8};
  PicHandle pic = OpenPicture(&bounds);
  ASSERT_NE(pic, nullptr);
  PaintRect(&inner);
  MoveTo(0, 0);
  LineTo(9, 9);
  Draw("ab");
  platform::draw::PixelView v;
  ASSERT_TRUE(platform::draw::ViewOfPort(world, &v));
  for (SInt32 y = 0; y < 10; ++y)
    for (SInt32 x = 0; x < 10; ++x) ASSERT_EQ(platform::draw::ReadPixel(v, x, y), 0xFFFFFFu);
  ClosePicture();
  PaintRect(&inner);
  EXPECT_EQ(platform::draw::ReadPixel(v, 4, 4), 0u);
  // HidePen nests: one ShowPen of two HidePens still draws nothing.
  EraseRect(&bounds);
  HidePen();
  HidePen();
  ShowPen();
  PaintRect(&inner);
  EXPECT_EQ(platform::draw::ReadPixel(v, 4, 4), 0xFFFFFFu);
  ShowPen();
  PaintRect(&inner);
  EXPECT_EQ(platform::draw::ReadPixel(v, 4, 4), 0u);
  EXPECT_EQ(DrawingOpcodes(H(pic)), (std::vector<UInt16>{0x31, pict::kShortLine, pict::kLongText}));
  KillPicture(pic);
}

TEST_F(PictureRecorderTest, StateIsWrittenOnlyWhenItChangesAndShapesRepeatAsSame) {
  const Rect frame{0, 0, 200, 300};
  const Rect a{10, 10, 50, 60}, b{20, 30, 40, 90};
  const RGBColor red{0xFFFF, 0, 0};
  Pattern gray;
  GetQDGlobalsGray(&gray);
  struct Case {
    const char* label;
    std::function<void()> draw;
    std::vector<UInt16> opcodes;
  };
  auto poly = [](SInt16 dx) {
    PolyHandle p = OpenPoly();
    MoveTo(SInt16(10 + dx), 10);
    LineTo(SInt16(40 + dx), 10);
    LineTo(SInt16(25 + dx), 40);
    LineTo(SInt16(10 + dx), 10);
    ClosePoly();
    return p;
  };
  const Case cases[] = {
      {"the same rectangle in any verb",
       [&] {
         FrameRect(&a);
         PaintRect(&a);
         InvertRect(&b);
       },
       {0x30, 0x39, 0x33}},
      // Rectangles, rounded ones, ovals and arcs share the last rectangle.
      {"an oval after a rectangle",
       [&] {
         FrameRect(&a);
         PaintOval(&a);
         EraseOval(&b);
       },
       {0x30, 0x59, 0x52}},
      {"rounded rectangles and their oval size",
       [&] {
         FrameRoundRect(&a, 8, 6);
         PaintRoundRect(&a, 8, 6);
         FrameRoundRect(&b, 4, 4);
       },
       {pict::kOvSize, 0x40, 0x49, pict::kOvSize, 0x40}},
      {"arcs and the same arc",
       [&] {
         FrameArc(&a, 0, 90);
         PaintArc(&a, 90, 45);
       },
       {0x60, 0x69}},
      {"the pen only when it changes",
       [&] {
         PenSize(2, 3);
         FrameRect(&a);
         FrameRect(&b);
         PenMode(patXor);
         FrameRect(&a);
       },
       {pict::kPnSize, 0x30, 0x30, pict::kPnMode, 0x30}},
      {"patterns: pen, fill, background",
       [&] {
         PenPat(&gray);
         PaintRect(&a);
         FillRect(&b, &gray);
         BackPat(&gray);
         EraseRect(&b);
       },
       {pict::kPnPat, 0x31, pict::kFillPat, 0x34, pict::kBkPat, 0x3A}},
      {"colours",
       [&] {
         RGBForeColor(&red);
         PaintRect(&a);
         RGBBackColor(&red);
         PaintRect(&a);
       },
       {pict::kRGBFgCol, 0x31, pict::kRGBBkCol, 0x39}},
      {"lines: short, from, long",
       [&] {
         MoveTo(5, 5);
         LineTo(20, 30);
         LineTo(25, 10);
         LineTo(250, 150);
         MoveTo(0, 0);
         LineTo(200, 0);
       },
       {pict::kShortLine, pict::kShortLineFrom, pict::kLineFrom, pict::kLine}},
      {"text by its shortest move",
       [&] {
         MoveTo(10, 20);
         Draw("ab");
         MoveTo(40, 20);
         Draw("cd");
         MoveTo(40, 50);
         Draw("ef");
         MoveTo(50, 60);
         Draw("gh");
         MoveTo(5, 60);
         Draw("ij");
       },
       {pict::kLongText, pict::kDHText, pict::kDVText, pict::kDHDVText, pict::kLongText}},
      {"text state",
       [&] {
         TextFont(kTestFontFamily);
         TextSize(18);
         TextFace(bold);
         TextMode(srcCopy);
         MoveTo(10, 20);
         Draw("ab");
         Draw("cd");
       },
       {pict::kFontName, pict::kTxFont, pict::kTxFace, pict::kTxMode, pict::kTxSize,
        pict::kLongText, pict::kDHText}},
      {"polygons and the same polygon",
       [&] {
         PolyHandle p = poly(0), q = poly(50);
         FramePoly(p);
         PaintPoly(p);
         PaintPoly(q);
         KillPoly(p);
         KillPoly(q);
       },
       {0x70, 0x79, 0x71}},
      {"regions and the same region",
       [&] {
         RgnHandle r = NewRgn();
         RectRgn(r, &a);
         RgnHandle s = NewRgn();
         RectRgn(s, &b);
         UnionRgn(r, s, r);
         PaintRgn(r);
         InvertRgn(r);
         FrameRgn(s);
         DisposeRgn(r);
         DisposeRgn(s);
       },
       {0x81, 0x8B, 0x80}},
      {"comments short and long",
       [&] {
         PicComment(100, 0, nullptr);
         Handle data = nullptr;
         ASSERT_EQ(PtrToHand("abc", &data, 3), noErr);
         PicComment(101, 3, data);
         DisposeHandle(data);
       },
       {pict::kShortComment, pict::kLongComment}},
      {"an invert that highlights",
       [&] {
         LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << pHiliteBit)));
         InvertRect(&a);
         InvertRect(&a);
       },
       {pict::kHiliteMode, 0x33, 0x3B}},
      {"a new clip",
       [&] {
         FrameRect(&a);
         ClipRect(&b);
         FrameRect(&a);
       },
       {pict::kClipRgn, 0x30, pict::kClipRgn, 0x38}},
      {"the origin moved",
       [&] {
         FrameRect(&a);
         SetOrigin(10, 20);
         FrameRect(&a);
       },
       {pict::kClipRgn, 0x30, pict::kOrigin, 0x38}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PicHandle pic = Record(frame, c.draw);
    const bool clip =
        std::string(c.label) == "a new clip" || std::string(c.label) == "the origin moved";
    EXPECT_EQ(DrawingOpcodes(H(pic), clip), c.opcodes);
    KillPicture(pic);
  }
}

TEST_F(PictureRecorderTest, OpcodeDataCarriesTheCallsArguments) {
  const Rect frame{0, 0, 100, 100};
  const Rect a{10, 20, 30, 40};
  PicHandle pic = Record(frame, [&] {
    PenSize(2, 3);
    FrameArc(&a, 45, -90);
    MoveTo(5, 6);
    LineTo(1, 2);
    TextFont(20);
    MoveTo(7, 8);
    Draw("xyz");
    Handle data = nullptr;
    ASSERT_EQ(PtrToHand("hello", &data, 5), noErr);
    PicComment(200, 5, data);
    DisposeHandle(data);
  });
  const std::vector<RecordedOp> ops = PictureWalk(H(pic)).Ops();
  auto words = [](const RecordedOp* op) {
    std::vector<SInt16> w;
    for (size_t i = 0; op && i + 1 < op->data.size(); i += 2)
      w.push_back(SInt16(platform::ReadBE16(op->data.data() + i)));
    return w;
  };
  EXPECT_EQ(words(FindOp(ops, pict::kPnSize)), (std::vector<SInt16>{3, 2}));  // height, width
  EXPECT_EQ(words(FindOp(ops, 0x60)), (std::vector<SInt16>{10, 20, 30, 40, 45, -90}));
  const RecordedOp* line = FindOp(ops, pict::kShortLine);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->data, (std::vector<UInt8>{0, 6, 0, 5, 0xFC, 0xFC}));  // from 6,5 by -4,-4
  const RecordedOp* name = FindOp(ops, pict::kFontName);
  ASSERT_NE(name, nullptr);
  Str255 expected{};
  GetFontName(20, expected);
  ASSERT_GT(expected[0], 0);
  EXPECT_EQ(platform::ReadBE16(name->data.data()), 3 + expected[0]);
  EXPECT_EQ(SInt16(platform::ReadBE16(name->data.data() + 2)), 20);
  EXPECT_EQ(std::string(name->data.begin() + 5, name->data.end()),
            std::string(reinterpret_cast<const char*>(expected + 1), expected[0]));
  const RecordedOp* text = FindOp(ops, pict::kLongText);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->data, (std::vector<UInt8>{0, 8, 0, 7, 3, 'x', 'y', 'z'}));
  const RecordedOp* comment = FindOp(ops, pict::kLongComment);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->data, (std::vector<UInt8>{0, 200, 0, 5, 'h', 'e', 'l', 'l', 'o'}));
  KillPicture(pic);
}

TEST_F(PictureRecorderTest, TextLongerThanACountByteIsSplitIntoRuns) {
  const std::string text(300, 'w');
  PicHandle pic = Record({0, 0, 50, 50}, [&] {
    MoveTo(0, 20);
    DrawText(text.data(), 0, SInt16(text.size()));
  });
  const std::vector<RecordedOp> ops = PictureWalk(H(pic)).Ops();
  const RecordedOp* first = FindOp(ops, pict::kLongText);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->data[4], 255);
  // The second run starts where the first one's width ends (or further
  // than a byte can say, then again as a long text).
  size_t counted = first->data[4];
  for (const RecordedOp& op : ops)
    if (&op != first && (op.opcode == pict::kDHText || op.opcode == pict::kLongText))
      counted += op.data[op.opcode == pict::kDHText ? 1 : 4];
  EXPECT_EQ(counted, 300u);
  KillPicture(pic);
}

// Bits: every kind of map is recorded with the opcode its layout needs and
// its pixels come back from the rows.
TEST_F(PictureRecorderTest, BitsAreRecordedWithTheOpcodeAndPackingOfTheirMap) {
  struct Case {
    const char* label;
    SInt16 depth;  // 0: a plain 1-bit BitMap
    SInt16 width;
    bool masked;
    UInt16 opcode;
    SInt16 packType;  // direct maps
  };
  const Case cases[] = {
      {"narrow bit map", 0, 40, false, pict::kBitsRect, 0},
      {"wide bit map", 0, 80, false, pict::kPackBitsRect, 0},
      {"masked bit map", 0, 80, true, pict::kPackBitsRgn, 0},
      {"narrow 8 bits", 8, 6, false, pict::kBitsRect, 0},
      {"8 bits", 8, 40, false, pict::kPackBitsRect, 0},
      {"4 bits masked", 4, 40, true, pict::kPackBitsRgn, 0},
      {"16 bits", 16, 40, false, pict::kDirectBitsRect, pict::kPackTypeWords},
      {"32 bits", 32, 40, false, pict::kDirectBitsRect, pict::kPackTypeComponents},
      {"32 bits masked", 32, 40, true, pict::kDirectBitsRgn, pict::kPackTypeComponents},
      {"32 bits one wide", 32, 1, false, pict::kDirectBitsRect, pict::kPackTypeNone},
      {"32 bits past 250 row bytes", 32, 70, false, pict::kDirectBitsRect,
       pict::kPackTypeComponents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SInt16 height = 5;
    // The source: a map 10 pixels wider, the copied part starting at 10.
    const Rect srcBounds{0, 0, height, SInt16(c.width + 10)};
    const Rect srcRect{0, 10, height, SInt16(c.width + 10)};
    BitMap plain{};
    std::vector<UInt8> plainBits;
    GWorldPtr source = nullptr;
    const BitMap* src = nullptr;
    std::vector<UInt32> expect;
    if (c.depth == 0) {
      plain.rowBytes = SInt16((srcBounds.right + 15) / 16 * 2);
      plain.bounds = srcBounds;
      plainBits.assign(size_t(plain.rowBytes) * height, 0);
      for (SInt32 y = 0; y < height; ++y)
        for (SInt32 x = 10; x < srcBounds.right; ++x)
          if ((x * 7 + y * 3) % 5 < 2)
            plainBits[size_t(y * plain.rowBytes + x / 8)] |= 0x80 >> (x % 8);
      plain.baseAddr = reinterpret_cast<Ptr>(plainBits.data());
      src = &plain;
    } else {
      source = World(c.depth, srcBounds);
      platform::draw::PixelView v;
      ASSERT_TRUE(platform::draw::ViewOfPort(source, &v));
      for (SInt32 y = 0; y < height; ++y)
        for (SInt32 x = 0; x < srcBounds.right; ++x)
          platform::draw::WritePixel(v, x, y, UInt32(x * 0x010203 + y * 0x0F0000 + (x / 4) * 7));
      src = GetPortBitMapForCopyBits(source);
    }
    {
      platform::draw::PixelView v;
      ASSERT_TRUE(platform::draw::ViewOfBits(src, &v));
      for (SInt32 y = 0; y < height; ++y)
        for (SInt32 x = 10; x < srcBounds.right; ++x)
          expect.push_back(platform::draw::ReadPixel(v, x, y));
    }
    const Rect dst{50, 60, SInt16(50 + height), SInt16(60 + c.width)};
    RgnHandle mask = nullptr;
    if (c.masked) {
      mask = NewRgn();
      RectRgn(mask, &dst);
    }
    PicHandle pic = Record({0, 0, 200, 200}, [&] {
      CGrafPtr port = nullptr;
      GetPort(&port);
      CopyBits(src, GetPortBitMapForCopyBits(port), &srcRect, &dst, srcOr, mask);
    });
    if (mask) DisposeRgn(mask);
    const std::vector<RecordedOp> ops = PictureWalk(H(pic)).Ops();
    const RecordedOp* op = FindOp(ops, c.opcode);
    ASSERT_NE(op, nullptr) << std::hex << c.opcode;
    // Decode the recorded map.
    const UInt8* d = op->data.data();
    const bool direct = c.opcode >= pict::kDirectBitsRect;
    if (direct) {
      EXPECT_EQ(platform::ReadBE32(d), 0x000000FFu);
      d += 4;
    }
    const UInt16 rowWord = platform::ReadBE16(d);
    EXPECT_EQ((rowWord & 0x8000) != 0, c.depth != 0);
    const SInt32 rowBytes = rowWord & 0x3FFF;
    EXPECT_EQ(platform::ReadBE16(d + 2), 0u);  // bounds start at 0, 0
    EXPECT_EQ(platform::ReadBE16(d + 6), UInt16(height));
    EXPECT_EQ(platform::ReadBE16(d + 8), UInt16(c.width));
    const UInt8* after = d + 10;
    SInt16 depth = 1;
    CTabHandle table = nullptr;
    if (rowWord & 0x8000) {
      EXPECT_EQ(SInt16(platform::ReadBE16(d + 12)), direct ? c.packType : 0);
      depth = SInt16(platform::ReadBE16(d + 28));
      EXPECT_EQ(depth, c.depth);
      after = d + 46;
      if (!direct) {
        const SInt16 ctSize = SInt16(platform::ReadBE16(after + 6));
        EXPECT_EQ(ctSize, (1 << c.depth) - 1);
        after += 8 + (ctSize + 1) * 8;
      }
      (void)table;
    }
    EXPECT_EQ(SInt16(platform::ReadBE16(after + 8)), dst.top);  // the destination
    EXPECT_EQ(SInt16(platform::ReadBE16(after + 10)), dst.left);
    EXPECT_EQ(platform::ReadBE16(after + 16), UInt16(srcOr));
    after += 18;
    if (c.masked) after += platform::ReadBE16(after);
    // The rows, unpacked.
    std::vector<UInt8> rows;
    const UInt8* end = op->data.data() + op->data.size();
    const SInt32 plane =
        depth == 32 && c.packType == pict::kPackTypeComponents ? c.width * 3 : rowBytes;
    for (SInt32 y = 0; y < height; ++y) {
      std::vector<UInt8> row(static_cast<size_t>(plane));
      if (rowBytes < 8) {
        ASSERT_LE(after + rowBytes, end);
        std::memcpy(row.data(), after, size_t(rowBytes));
        after += rowBytes;
      } else {
        SInt32 count = rowBytes > 250 ? platform::ReadBE16(after) : *after;
        after += rowBytes > 250 ? 2 : 1;
        ASSERT_LE(after + count, end);
        ASSERT_TRUE(platform::UnpackBitsRow(after, count, row.data(), plane, depth == 16 ? 2 : 1));
        after += count;
      }
      rows.insert(rows.end(), row.begin(), row.end());
    }
    EXPECT_EQ(after, end) << "the rows end the opcode";
    std::vector<UInt32> got;
    for (SInt32 y = 0; y < height; ++y)
      for (SInt32 x = 0; x < c.width; ++x) {
        const UInt8* row = rows.data() + size_t(y) * size_t(plane);
        UInt32 value = 0;
        if (depth == 32 && c.packType == pict::kPackTypeComponents)
          value = UInt32(row[x]) << 16 | UInt32(row[c.width + x]) << 8 | row[2 * c.width + x];
        else if (depth == 32)
          value = platform::ReadBE32(row + x * 4) & 0xFFFFFF;
        else if (depth == 16)
          value = platform::ReadBE16(row + x * 2);
        else
          value = (row[x * depth / 8] >> (8 - depth - (x * depth) % 8)) & ((1u << depth) - 1);
        got.push_back(value);
      }
    EXPECT_EQ(got, expect);
    KillPicture(pic);
  }
}

TEST_F(PictureRecorderTest, AClipTooLargeForItsSizeWordIsRecordedAsItsBoundsAndLoggedOnce) {
  std::vector<std::string> logged;
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
  // Dots on diagonals that move 3 pixels a row: no edge of a row is one of
  // the row above, so every row writes all its points, far more than
  // 32,767 bytes.
  std::vector<UInt8> bits(size_t(40) * 400, 0);
  for (SInt32 y = 0; y < 400; ++y)
    for (SInt32 x = 0; x < 300; ++x)
      if ((x - 3 * y) % 7 == 0) bits[size_t(y * 40 + x / 8)] |= UInt8(0x80 >> (x % 8));
  const BitMap dots{reinterpret_cast<Ptr>(bits.data()), 40, {0, 0, 400, 300}};
  RgnHandle board = NewRgn();
  ASSERT_EQ(BitMapToRegion(board, &dots), noErr);
  Rect box{};
  GetRegionBounds(board, &box);
  const Rect a{1, 1, 5, 5};
  for (int round = 0; round < 2; ++round) {
    PicHandle pic = Record({0, 0, 400, 300}, [&] {
      SetClip(board);
      PaintRect(&a);
    });
    const std::vector<RecordedOp> ops = PictureWalk(H(pic)).Ops();
    const RecordedOp* clip = nullptr;
    for (const RecordedOp& op : ops)
      if (op.opcode == pict::kClipRgn) clip = &op;  // the last one, before the rectangle
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->data.size(), 10u);
    EXPECT_EQ(platform::ReadBE16(clip->data.data()), 10u);
    EXPECT_EQ(SInt16(platform::ReadBE16(clip->data.data() + 6)), box.bottom);
    EXPECT_EQ(SInt16(platform::ReadBE16(clip->data.data() + 8)), box.right);
    EXPECT_GT(box.bottom, 390);
    KillPicture(pic);
  }
  EXPECT_EQ(logged.size(), 1u);
  DisposeRgn(board);
}

TEST_F(PictureRecorderTest, ARecordingOutOfMemoryStopsAndClosesAsAnEmptyPictureOfSizeMinusOne) {
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  const Rect frame{0, 0, 50, 50};
  PicHandle pic = OpenPicture(&frame);
  ASSERT_NE(pic, nullptr);
  platform::sim::FailAllocationAfter(1);
  for (SInt16 i = 0; i < 40; ++i) {
    const Rect r{i, i, SInt16(i + 5), SInt16(i + 5)};
    PaintOval(&r);
  }
  platform::sim::FailAllocationAfter(0);
  ClosePicture();
  EXPECT_FALSE(IsPortPictureBeingDefined(port));
  ASSERT_EQ(GetHandleSize(H(pic)), 10);
  EXPECT_EQ(platform::ReadBE16(*pic), 0xFFFFu);
  EXPECT_TRUE(EmptyRect(&(**pic).picFrame));
  EXPECT_EQ((**pic).picFrame.right, 0);
  // The pen shows again and the port records the next picture.
  PicHandle next = OpenPicture(&frame);
  EXPECT_NE(next, nullptr);
  ClosePicture();
  EXPECT_EQ(platform::ReadBE16(*next), UInt16(GetHandleSize(H(next))));
  KillPicture(next);
  KillPicture(pic);
}

TEST_F(PictureRecorderTest, TheSizeWordIsTheLengthsLow16BitsPast32767Bytes) {
  GWorldPtr noise = World(32, {0, 0, 100, 300});
  platform::draw::PixelView v;
  ASSERT_TRUE(platform::draw::ViewOfPort(noise, &v));
  UInt32 seed = 12345;
  for (SInt32 y = 0; y < 100; ++y)
    for (SInt32 x = 0; x < 300; ++x) {
      seed = seed * 1103515245u + 12345u;
      platform::draw::WritePixel(v, x, y, seed >> 8);
    }
  const Rect all{0, 0, 100, 300};
  PicHandle pic = Record(all, [&] {
    CGrafPtr port = nullptr;
    GetPort(&port);
    CopyBits(GetPortBitMapForCopyBits(noise), GetPortBitMapForCopyBits(port), &all, &all, srcCopy,
             nullptr);
  });
  const Size size = GetHandleSize(H(pic));
  ASSERT_GT(size, 65536);
  EXPECT_EQ(platform::ReadBE16(*pic), UInt16(size & 0xFFFF));
  EXPECT_EQ(Opcodes(PictureWalk(H(pic)).Ops()).back(), pict::kOpEndPic);
  KillPicture(pic);
}

TEST_F(PictureRecorderTest, AProgramsPutBottleneckReceivesThePictureBytes) {
  static std::vector<UInt8> seen;
  seen.clear();
  CQDProcs procs;
  SetStdCProcs(&procs);
  procs.putPicProc = [](const void* data, SInt16 n) {
    seen.insert(seen.end(), static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + n);
    StdPutPic(data, n);
  };
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  SetPortGrafProcs(port, &procs);
  const Rect frame{0, 0, 20, 20};
  PicHandle pic = OpenPicture(&frame);
  FrameOval(&frame);
  ClosePicture();
  const std::vector<UInt8> bytes = PictureWalk(H(pic)).Bytes();
  ASSERT_EQ(seen.size(), bytes.size());
  // All but the size word, which ClosePicture sets in the handle.
  EXPECT_TRUE(std::equal(seen.begin() + 2, seen.end(), bytes.begin() + 2));
  SetPortGrafProcs(port, nullptr);
  KillPicture(pic);
}

TEST_F(PictureRecorderTest, PixelPatternsAreRecordedAsRGBOrFullColourPatterns) {
  const Rect a{0, 0, 10, 10};
  PixPatHandle rgb = NewPixPat();
  const RGBColor green{0, 0xFFFF, 0};
  MakeRGBPat(rgb, &green);
  PicHandle pic = Record({0, 0, 20, 20}, [&] {
    PenPixPat(rgb);
    PaintRect(&a);
    FillCRect(&a, rgb);
    BackPixPat(rgb);
    EraseRect(&a);
  });
  const std::vector<RecordedOp> ops = PictureWalk(H(pic)).Ops();
  EXPECT_EQ(DrawingOpcodes(H(pic)), (std::vector<UInt16>{pict::kPnPixPat, 0x31, pict::kFillPixPat,
                                                         0x3C, pict::kBkPixPat, 0x3A}));
  const RecordedOp* pen = FindOp(ops, pict::kPnPixPat);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(platform::ReadBE16(pen->data.data()), 2u);            // one colour: an RGB pattern
  EXPECT_EQ(platform::ReadBE16(pen->data.data() + 12), 0xFFFFu);  // green
  DisposePixPat(rgb);
  KillPicture(pic);
}

// What is recorded plays back as it was drawn: the same calls drawn
// directly into one world and recorded then played into another of the
// same size give the same pixels, at every depth of the worlds.
TEST_F(PictureRecorderTest, WhatIsRecordedPlaysBackPixelForPixelAsItWasDrawn) {
  const Rect bounds{0, 0, 60, 80};
  Pattern gray;
  GetQDGlobalsGray(&gray);
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0x8000, 0};
  GWorldPtr stripes = World(8, {0, 0, 12, 16});
  {
    platform::draw::PixelView v;
    ASSERT_TRUE(platform::draw::ViewOfPort(stripes, &v));
    for (SInt32 y = 0; y < 12; ++y)
      for (SInt32 x = 0; x < 16; ++x) platform::draw::WritePixel(v, x, y, UInt32((x + y) % 5 * 40));
  }
  GWorldPtr deep = World(32, {0, 0, 10, 30});
  {
    platform::draw::PixelView v;
    ASSERT_TRUE(platform::draw::ViewOfPort(deep, &v));
    for (SInt32 y = 0; y < 10; ++y)
      for (SInt32 x = 0; x < 30; ++x)
        platform::draw::WritePixel(v, x, y, UInt32(x * 0x080402 + y * 0x100000));
  }
  struct Case {
    const char* label;
    std::function<void(CGrafPtr)> draw;
  };
  const Case cases[] = {
      {"shapes in every verb",
       [&](CGrafPtr) {
         const Rect a{5, 5, 30, 40}, b{20, 30, 55, 75};
         PenSize(3, 2);
         FrameRect(&a);
         PaintOval(&b);
         FillRoundRect(&a, 10, 8, &gray);
         InvertRect(&b);
         EraseOval(&a);
         FrameArc(&b, 30, 200);
         PaintArc(&a, 270, 60);
       }},
      {"colours, patterns and modes",
       [&](CGrafPtr) {
         const Rect a{0, 0, 40, 50}, b{10, 20, 60, 80};
         RGBForeColor(&red);
         RGBBackColor(&blue);
         PenPat(&gray);
         PaintRect(&a);
         PenMode(patXor);
         PaintOval(&b);
         PenNormal();
         BackPat(&gray);
         EraseRect(&b);
       }},
      {"lines of every length",
       [&](CGrafPtr) {
         MoveTo(2, 2);
         LineTo(70, 50);
         LineTo(75, 52);
         PenSize(2, 2);
         LineTo(10, 58);
         MoveTo(40, 0);
         Line(0, 59);
       }},
      {"text in two sizes",
       [&](CGrafPtr) {
         TextFont(kTestFontFamily);
         TextSize(12);
         MoveTo(3, 20);
         Draw("Picture");
         TextSize(18);
         TextFace(bold);
         MoveTo(10, 50);
         Draw("text");
       }},
      {"polygons and regions",
       [&](CGrafPtr) {
         PolyHandle p = OpenPoly();
         MoveTo(10, 5);
         LineTo(70, 20);
         LineTo(30, 55);
         LineTo(10, 5);
         ClosePoly();
         PaintPoly(p);
         FramePoly(p);
         KillPoly(p);
         RgnHandle r = NewRgn(), s = NewRgn();
         const Rect a{30, 40, 50, 78}, b{35, 50, 45, 60};
         RectRgn(r, &a);
         RectRgn(s, &b);
         DiffRgn(r, s, r);
         RGBForeColor(&green);
         PaintRgn(r);
         DisposeRgn(r);
         DisposeRgn(s);
       }},
      {"clip changes",
       [&](CGrafPtr) {
         const Rect half{0, 0, 60, 40}, all{0, 0, 60, 80}, inner{10, 10, 50, 70};
         ClipRect(&half);
         PaintRect(&all);
         ClipRect(&inner);
         InvertOval(&all);
       }},
      {"bits of three depths, masked and scaled",
       [&](CGrafPtr port) {
         const Rect from{0, 0, 12, 16}, to{2, 2, 26, 34}, deepAll{0, 0, 10, 30};
         const Rect deepTo{30, 40, 40, 70};
         CopyBits(GetPortBitMapForCopyBits(stripes), GetPortBitMapForCopyBits(port), &from, &to,
                  srcCopy, nullptr);
         RgnHandle mask = NewRgn();
         SetRectRgn(mask, 45, 30, 60, 40);
         CopyBits(GetPortBitMapForCopyBits(deep), GetPortBitMapForCopyBits(port), &deepAll, &deepTo,
                  srcCopy, mask);
         DisposeRgn(mask);
         UInt8 bits[2 * 8] = {0xF0, 0x0F, 0x0F, 0xF0, 0xAA, 0x55, 0x55, 0xAA,
                              0xFF, 0x00, 0x00, 0xFF, 0x18, 0x18, 0x3C, 0x3C};
         const BitMap mono{reinterpret_cast<Ptr>(bits), 2, {0, 0, 8, 8}};
         const Rect monoFrom{0, 0, 8, 8}, monoTo{44, 4, 60, 20};
         RGBForeColor(&red);
         CopyBits(&mono, GetPortBitMapForCopyBits(port), &monoFrom, &monoTo, srcOr, nullptr);
       }},
      {"a highlighting invert over colour",
       [&](CGrafPtr) {
         const Rect a{5, 5, 40, 60}, b{20, 30, 55, 75};
         RGBForeColor(&blue);
         PaintRect(&a);
         RGBForeColor(&red);
         PaintOval(&b);
         LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << pHiliteBit)));
         InvertRect(&b);
       }},
      {"masked copies, 1-bit and deep masks",
       [&](CGrafPtr port) {
         UInt8 maskBits[2 * 12] = {};
         for (int y = 0; y < 12; ++y)
           maskBits[y * 2] = UInt8(0xFF >> (y % 8)), maskBits[y * 2 + 1] = 0xF0;
         const BitMap mask{reinterpret_cast<Ptr>(maskBits), 2, {0, 0, 12, 16}};
         const Rect from{0, 0, 12, 16}, to{5, 5, 17, 21}, scaled{20, 30, 44, 78};
         CopyMask(GetPortBitMapForCopyBits(stripes), &mask, GetPortBitMapForCopyBits(port), &from,
                  &from, &to);
         CopyDeepMask(GetPortBitMapForCopyBits(stripes), &mask, GetPortBitMapForCopyBits(port),
                      &from, &from, &scaled, srcCopy, nullptr);
       }},
      {"a full-colour pixel pattern",
       [&](CGrafPtr) {
         PixPatHandle pp = NewPixPat();
         MakeRGBPat(pp, &green);
         const Rect a{5, 5, 50, 70};
         FillCOval(&a, pp);
         DisposePixPat(pp);
       }},
  };
  for (SInt16 depth : {SInt16(1), SInt16(8), SInt16(32)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " at depth " + std::to_string(depth));
      GWorldPtr direct = World(depth, bounds);
      SetGWorld(direct, nullptr);
      c.draw(direct);
      GWorldPtr recorded = World(depth, bounds);
      SetGWorld(recorded, nullptr);
      PicHandle pic = OpenPicture(&bounds);
      ASSERT_NE(pic, nullptr);
      c.draw(recorded);
      ClosePicture();
      GWorldPtr played = World(depth, bounds);
      SetGWorld(played, nullptr);
      DrawPicture(pic, &bounds);
      platform::draw::PixelView want, got, untouched;
      ASSERT_TRUE(platform::draw::ViewOfPort(direct, &want));
      ASSERT_TRUE(platform::draw::ViewOfPort(played, &got));
      ASSERT_TRUE(platform::draw::ViewOfPort(recorded, &untouched));
      int wrong = 0, drawn = 0, drawnWhileRecording = 0;
      for (SInt32 y = 0; y < 60; ++y)
        for (SInt32 x = 0; x < 80; ++x) {
          const UInt32 w = platform::draw::ReadPixel(want, x, y);
          wrong += w != platform::draw::ReadPixel(got, x, y);
          drawn += w != platform::draw::ReadPixel(untouched, x, y);
          drawnWhileRecording += platform::draw::ReadPixel(untouched, x, y) !=
                                 platform::draw::ReadPixel(untouched, 0, 0);
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(drawn, 0) << "the case draws something";
      EXPECT_EQ(drawnWhileRecording, 0);
      KillPicture(pic);
      SetGWorld(nullptr, nullptr);
    }
  }
}

}  // namespace
