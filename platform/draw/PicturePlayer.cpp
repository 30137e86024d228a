// The picture player: DrawPicture reads a version 1 or 2 picture opcode by
// opcode and makes the same calls through the current port's bottlenecks,
// every coordinate mapped from the picture's frame onto the destination
// rectangle. A port that is itself recording therefore records what the
// picture draws. docs/formats/pict.md says what is read.
//
// Pictures come from outside: every length is checked against the bytes the
// handle has before it is read, and damaged data ends the playback where it
// is. The end opcode stops reading, so bytes kept after it (the language's
// trailer) are never looked at.
#include "platform/draw/PicturePlayer.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/PictPixelOpcodes.h"
#include "platform/Resources.h"
#include "platform/draw/CompressedImageOpcode.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/PortState.h"
#include "platform/draw/RegionBytes.h"
#include "platform/draw/StandardColors.h"
#include "platform/draw/UnicodeText.h"

namespace {

namespace pict = platform::pict;
using platform::PictByteReader;
using platform::ReadBE16;

// The grey a compressed image stands as until its codec is played.
constexpr RGBColor kPlaceholderGrey{0x8080, 0x8080, 0x8080};
constexpr ResType kPictResourceType = 0x50494354;  // 'PICT'

SInt16 PictClampToShort(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

// Division rounding towards minus infinity, so a mapping is the same on
// either side of the frame's top-left.
SInt64 PictFloorDiv(SInt64 a, SInt64 b) {
  const SInt64 q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Picture coordinates onto the destination: the frame (moved by the origin
// opcodes met so far) scaled onto the destination rectangle.
class PictMapping {
 public:
  PictMapping(const Rect& from, const Rect& to) : from_(from), to_(to) {
    fromW_ = std::max<SInt64>(1, SInt64(from.right) - from.left);
    fromH_ = std::max<SInt64>(1, SInt64(from.bottom) - from.top);
    toW_ = SInt64(to.right) - to.left;
    toH_ = SInt64(to.bottom) - to.top;
  }
  void MoveOrigin(SInt16 dh, SInt16 dv) {
    origin_.h = PictClampToShort(SInt64(origin_.h) + dh);
    origin_.v = PictClampToShort(SInt64(origin_.v) + dv);
  }
  SInt16 H(SInt64 h) const {
    return PictClampToShort(to_.left + PictFloorDiv((h - origin_.h - from_.left) * toW_, fromW_));
  }
  SInt16 V(SInt64 v) const {
    return PictClampToShort(to_.top + PictFloorDiv((v - origin_.v - from_.top) * toH_, fromH_));
  }
  Point Pt(Point p) const { return Point{V(p.v), H(p.h)}; }
  Rect R(const Rect& r) const { return Rect{V(r.top), H(r.left), V(r.bottom), H(r.right)}; }
  // A size (pen, oval): scaled, at least 1 where it was not 0.
  SInt16 Width(SInt64 w) const { return Scale(w, toW_, fromW_); }
  SInt16 Height(SInt64 h) const { return Scale(h, toH_, fromH_); }
  // The frame in picture coordinates as the origin now has it, for MapRgn.
  Rect From() const {
    Rect r = from_;
    OffsetRect(&r, origin_.h, origin_.v);
    return r;
  }
  const Rect& To() const { return to_; }

 private:
  static SInt16 Scale(SInt64 v, SInt64 num, SInt64 den) {
    if (v == 0) return 0;
    const SInt64 s = v * num / den;
    if (s == 0) return v > 0 ? 1 : -1;
    return PictClampToShort(s);
  }
  Rect from_;
  Rect to_;
  Point origin_{0, 0};
  SInt64 fromW_, fromH_, toW_, toH_;
};

// Everything of the port a picture may change, put back when it ends.
struct PictSavedPort {
  explicit PictSavedPort(GrafPtr p) : port(p) {
    pen = p->pen;
    txFont = p->txFont;
    txSize = p->txSize;
    txFace = p->txFace;
    txMode = p->txMode;
    fg = p->rgbFgColor;
    bk = p->rgbBkColor;
    op = p->rgbOpColor;
    hilite = p->rgbHiliteColor;
    ownHilite = p->ownHilite;
    bkPat = p->bkPat;
    pnPixPat = p->pnPixPat;
    bkPixPat = p->bkPixPat;
    fillPat = p->fillPat;
    fillPixPat = p->fillPixPat;
    clip = NewRgn();
    if (clip) CopyRgn(p->clip, clip);
  }
  void Restore() const {
    port->pen = pen;
    port->txFont = txFont;
    port->txSize = txSize;
    port->txFace = txFace;
    port->txMode = txMode;
    port->rgbFgColor = fg;
    port->rgbBkColor = bk;
    port->rgbOpColor = op;
    port->rgbHiliteColor = hilite;
    port->ownHilite = ownHilite;
    port->bkPat = bkPat;
    port->pnPixPat = pnPixPat;
    port->bkPixPat = bkPixPat;
    port->fillPat = fillPat;
    port->fillPixPat = fillPixPat;
    if (clip) CopyRgn(clip, port->clip);
  }
  ~PictSavedPort() {
    if (clip) DisposeRgn(clip);
  }
  PictSavedPort(const PictSavedPort&) = delete;
  PictSavedPort& operator=(const PictSavedPort&) = delete;

  GrafPtr port;
  PenState pen;
  SInt16 txFont, txSize, txMode;
  Style txFace;
  RGBColor fg, bk, op, hilite;
  bool ownHilite;
  Pattern bkPat, fillPat;
  PixPatHandle pnPixPat, bkPixPat, fillPixPat;
  RgnHandle clip = nullptr;
};

platform::sim::PictureOpcodeTrace& PictOpcodeTrace() {
  static platform::sim::PictureOpcodeTrace trace;
  return trace;
}

// The codecs of compressed images met so far, each logged once.
std::set<UInt32>& PictLoggedCodecs() {
  static std::set<UInt32> codecs;
  return codecs;
}

std::string PictCodecText(UInt32 codec) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((codec >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

class PicturePlayer {
 public:
  PicturePlayer(GrafPtr port, const UInt8* data, SInt64 size, const Rect& dst)
      : port_(port), data_(data), size_(size), dst_(dst), map_(Frame(data), dst) {}

  ~PicturePlayer() {
    for (PixPatHandle pp : pixPats_) DisposePixPat(pp);
    if (lastRgn_) DisposeRgn(lastRgn_);
  }
  PicturePlayer(const PicturePlayer&) = delete;
  PicturePlayer& operator=(const PicturePlayer&) = delete;

  void Play() {
    PictSavedPort saved(port_);
    if (!saved.clip) return;
    StartState(saved);
    PictByteReader r(data_, size_, 10);
    UInt8 first = 0, second = 0;
    if (!r.Has(2)) {
      saved.Restore();
      return;
    }
    (void)r.Byte(&first);
    (void)r.Byte(&second);
    if (first == 0x11 && second == pict::kVersion1Byte) {
      version_ = 1;
    } else if (first == 0x00 && second == 0x11) {
      UInt16 v = 0;
      if (!r.Word(&v) || v != pict::kVersion2) {
        saved.Restore();
        return;
      }
      version_ = 2;
    } else {
      saved.Restore();
      return;
    }
    while (Step(&r, saved)) {
    }
    saved.Restore();
  }

 private:
  static Rect Frame(const UInt8* data) {
    return Rect{SInt16(ReadBE16(data + 2)), SInt16(ReadBE16(data + 4)), SInt16(ReadBE16(data + 6)),
                SInt16(ReadBE16(data + 8))};
  }

  // What every picture starts from, whatever the port had.
  void StartState(const PictSavedPort& saved) {
    Pattern black, white;
    GetQDGlobalsBlack(&black);
    GetQDGlobalsWhite(&white);
    port_->pen.pnSize = Point{1, 1};
    port_->pen.pnMode = patCopy;
    port_->pen.pnPat = black;
    port_->pnPixPat = nullptr;
    port_->bkPat = white;
    port_->bkPixPat = nullptr;
    port_->fillPat = black;
    port_->fillPixPat = nullptr;
    port_->txFont = 0;
    port_->txSize = 0;
    port_->txFace = 0;
    port_->txMode = srcOr;
    port_->rgbFgColor = RGBColor{0, 0, 0};
    port_->rgbBkColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    CopyRgn(saved.clip, port_->clip);
    ApplyTextSize();
  }

  const CQDProcs& Procs() const { return platform::draw::CurrentProcs(); }

  // One opcode; false when the picture ends (its end, or damage).
  bool Step(PictByteReader* r, const PictSavedPort& saved) {
    UInt16 op = 0;
    if (version_ == 2 && r->At() % 2 != 0 && !r->Skip(1)) return false;  // even offsets
    const SInt64 at = r->At();
    if (version_ == 1) {
      UInt8 b = 0;
      if (!r->Byte(&b)) return false;
      op = b;
    } else if (!r->Word(&op)) {
      return false;
    }
    if (PictOpcodeTrace()) PictOpcodeTrace()(op, at);
    if (op == pict::kOpEndPic) return false;
    return Opcode(r, op, saved);
  }

  bool Opcode(PictByteReader* r, UInt16 op, const PictSavedPort& saved) {
    using namespace pict;
    if (op >= 0x0030 && op <= 0x008F) return Shape(r, op);
    switch (op) {
      case kClipRgn: return Clip(r, saved);
      case kBkPat: return ReadPattern(r, &port_->bkPat) && (port_->bkPixPat = nullptr, true);
      case kPnPat: return ReadPattern(r, &port_->pen.pnPat) && (port_->pnPixPat = nullptr, true);
      case kFillPat: return ReadPattern(r, &port_->fillPat) && (port_->fillPixPat = nullptr, true);
      case kTxFont: return Word(r, [this](UInt16 v) { port_->txFont = FamilyOf(SInt16(v)); });
      case kTxFace: {
        UInt8 face = 0;
        if (!r->Byte(&face)) return false;
        port_->txFace = face;
        return true;
      }
      case kTxMode: return Word(r, [this](UInt16 v) { port_->txMode = SInt16(v); });
      case kPnMode: return Word(r, [this](UInt16 v) { port_->pen.pnMode = SInt16(v); });
      case kTxSize:
        return Word(r, [this](UInt16 v) {
          textSize_ = SInt16(v);
          ApplyTextSize();
        });
      case kPnSize: {
        Point p;
        if (!r->PointAt(&p)) return false;
        port_->pen.pnSize = Point{map_.Height(p.v), map_.Width(p.h)};
        return true;
      }
      case kOvSize: return r->PointAt(&ovalSize_);
      case kOrigin: {
        UInt16 dh = 0, dv = 0;
        if (!r->Word(&dh) || !r->Word(&dv)) return false;
        map_.MoveOrigin(SInt16(dh), SInt16(dv));
        return true;
      }
      case kFgColor:
      case kBkColor: {
        UInt32 c = 0;
        if (!r->Long(&c)) return false;
        (op == kFgColor ? port_->rgbFgColor : port_->rgbBkColor) =
            platform::draw::ClassicColor(SInt32(c));
        return true;
      }
      case kTxRatio: {
        Point numer, denom;
        if (!r->PointAt(&numer) || !r->PointAt(&denom)) return false;
        // Only a positive ratio scales text; any other is taken as 1:1.
        const bool positive = numer.v > 0 && denom.v > 0;
        ratioNumer_ = positive ? numer.v : 1;
        ratioDenom_ = positive ? denom.v : 1;
        ApplyTextSize();
        return true;
      }
      case kVersion: return r->Skip(version_ == 1 ? 1 : 2);
      case kBkPixPat:
      case kPnPixPat:
      case kFillPixPat: return PixPat(r, op);
      case kRGBFgCol:
      case kRGBBkCol:
      case kHiliteColor:
      case kOpColor: {
        RGBColor c;
        if (!r->Word(&c.red) || !r->Word(&c.green) || !r->Word(&c.blue)) return false;
        if (op == kRGBFgCol) port_->rgbFgColor = c;
        if (op == kRGBBkCol) port_->rgbBkColor = c;
        if (op == kOpColor) port_->rgbOpColor = c;
        if (op == kHiliteColor) {
          port_->rgbHiliteColor = c;
          port_->ownHilite = true;
        }
        return true;
      }
      case kHiliteMode: LMSetHiliteMode(UInt8(LMGetHiliteMode() & 0x7F)); return true;
      case kDefHilite: port_->ownHilite = false; return true;
      case kLine:
      case kLineFrom:
      case kShortLine:
      case kShortLineFrom: return Line(r, op);
      case kLongText:
      case kDHText:
      case kDVText:
      case kDHDVText: return Text(r, op);
      case kFontName: return FontName(r);
      case kBitsRect:
      case kBitsRgn:
      case kPackBitsRect:
      case kPackBitsRgn:
      case kDirectBitsRect:
      case kDirectBitsRgn: return Bits(r, op);
      case kShortComment: {
        UInt16 kind = 0;
        if (!r->Word(&kind)) return false;
        Procs().commentProc(SInt16(kind), 0, nullptr);
        return true;
      }
      case kLongComment: return LongComment(r);
      case kHeaderOp: return Header(r);
      case kCompressedQuickTime:
      case kUncompressedQuickTime: return CompressedImage(r, op);
      default: return Skip(r, op);
    }
  }

  template <typename F>
  static bool Word(PictByteReader* r, F&& set) {
    UInt16 v = 0;
    if (!r->Word(&v)) return false;
    set(v);
    return true;
  }

  static bool ReadPattern(PictByteReader* r, Pattern* pat) {
    if (!r->Has(8)) return false;
    std::memcpy(pat->pat, r->Here(), 8);
    return r->Skip(8);
  }

  // A reserved or unknown opcode: passed over by its documented length.
  bool Skip(PictByteReader* r, UInt16 op) {
    const pict::DataLength len = pict::OpcodeDataLength(op, version_);
    switch (len.form) {
      case pict::DataForm::kFixed: return r->Skip(len.bytes);
      case pict::DataForm::kSizeWord: {
        UInt16 size = 0;
        return r->Word(&size) && size >= 2 && r->Skip(SInt64(size) - 2);
      }
      case pict::DataForm::kLengthWord: {
        UInt16 length = 0;
        return r->Word(&length) && r->Skip(length);
      }
      case pict::DataForm::kLengthLong: {
        UInt32 length = 0;
        return r->Long(&length) && r->Skip(length);
      }
      default: return false;  // nothing else is left unplayed
    }
  }

  void ApplyTextSize() {
    // Size 0 is the default size; a scaled picture scales that too.
    SInt64 size = textSize_ == 0 ? 12 : textSize_;
    size = size * ratioNumer_ / ratioDenom_;
    const SInt16 scaled = map_.Height(size);
    const bool unscaled = textSize_ == 0 && scaled == 12 && ratioNumer_ == ratioDenom_;
    port_->txSize = unscaled ? 0 : std::max<SInt16>(1, scaled);
  }

  bool Clip(PictByteReader* r, const PictSavedPort& saved) {
    RgnHandle rgn = ReadRegion(r);
    if (!rgn) return false;
    const Rect from = map_.From();
    MapRgn(rgn, &from, &map_.To());
    SectRgn(rgn, saved.clip, port_->clip);
    DisposeRgn(rgn);
    return true;
  }

  // A region's byte form at the reader, read and checked; null for damage.
  RgnHandle ReadRegion(PictByteReader* r) {
    if (!r->Has(2)) return nullptr;
    const UInt16 size = ReadBE16(r->Here());
    if (size < 10 || size % 2 != 0 || !r->Has(size)) return nullptr;
    RgnHandle rgn = NewRgn();
    if (!rgn) return nullptr;
    if (platform::draw::RegionFromBytes(r->Here(), size, rgn) != noErr) {
      DisposeRgn(rgn);
      return nullptr;
    }
    r->Skip(size);
    return rgn;
  }

  bool Shape(PictByteReader* r, UInt16 op) {
    const auto verb = GrafVerb(op & 0x0007);
    const bool same = (op & 0x0008) != 0;
    const UInt16 run = op & 0xFFF0;
    if ((op & 0x0007) > pict::kVerbFill) return Skip(r, op);  // the reserved three of a run
    switch (run) {
      case 0x0030:
      case 0x0040:
      case 0x0050:
      case 0x0060: {
        if (!same && !r->RectAt(&lastRect_)) return false;
        const Rect mapped = map_.R(lastRect_);
        if (run == 0x0030) Procs().rectProc(verb, &mapped);
        if (run == 0x0040)
          Procs().rRectProc(verb, &mapped, map_.Width(ovalSize_.h), map_.Height(ovalSize_.v));
        if (run == 0x0050) Procs().ovalProc(verb, &mapped);
        if (run == 0x0060) {
          UInt16 start = 0, arc = 0;
          if (!r->Word(&start) || !r->Word(&arc)) return false;
          Procs().arcProc(verb, &mapped, SInt16(start), SInt16(arc));
        }
        return true;
      }
      case 0x0070: return Poly(r, verb, same);
      default: return Region(r, verb, same);
    }
  }

  bool Poly(PictByteReader* r, GrafVerb verb, bool same) {
    if (!same) {
      if (!r->Has(2)) return false;
      const UInt16 size = ReadBE16(r->Here());
      if (size < 10 || (size - 10) % 4 != 0 || !r->Has(size)) return false;
      lastPoly_.assign(r->Here(), r->Here() + size);
      r->Skip(size);
    }
    if (lastPoly_.empty()) return true;
    const size_t points = (lastPoly_.size() - 10) / 4;
    const Size bytes = Size(10 + points * 4);
    Handle h = NewHandle(bytes);
    if (!h) return false;
    auto poly = reinterpret_cast<PolyHandle>(h);
    (**poly).polySize = SInt16(bytes);
    Rect box{0, 0, 0, 0};
    for (size_t i = 0; i < points; ++i) {
      const UInt8* at = lastPoly_.data() + 10 + i * 4;
      const Point p = map_.Pt(Point{SInt16(ReadBE16(at)), SInt16(ReadBE16(at + 2))});
      (**poly).polyPoints[i] = p;
      if (i == 0) box = Rect{p.v, p.h, p.v, p.h};
      box.top = std::min(box.top, p.v);
      box.left = std::min(box.left, p.h);
      box.bottom = std::max(box.bottom, p.v);
      box.right = std::max(box.right, p.h);
    }
    (**poly).polyBBox = box;
    Procs().polyProc(verb, poly);
    DisposeHandle(h);
    return true;
  }

  bool Region(PictByteReader* r, GrafVerb verb, bool same) {
    if (!same) {
      RgnHandle rgn = ReadRegion(r);
      if (!rgn) return false;
      const Rect from = map_.From();
      MapRgn(rgn, &from, &map_.To());
      if (lastRgn_) DisposeRgn(lastRgn_);
      lastRgn_ = rgn;
    }
    if (lastRgn_) Procs().rgnProc(verb, lastRgn_);
    return true;
  }

  bool Line(PictByteReader* r, UInt16 op) {
    Point from = pen_, to{0, 0};
    if (op == pict::kLine || op == pict::kShortLine) {
      if (!r->PointAt(&from)) return false;
    }
    if (op == pict::kLine || op == pict::kLineFrom) {
      if (!r->PointAt(&to)) return false;
    } else {
      UInt8 dh = 0, dv = 0;
      if (!r->Byte(&dh) || !r->Byte(&dv)) return false;
      to = Point{PictClampToShort(SInt64(from.v) + SInt8(dv)),
                 PictClampToShort(SInt64(from.h) + SInt8(dh))};
    }
    const Point a = map_.Pt(from), b = map_.Pt(to);
    MoveTo(a.h, a.v);
    Procs().lineProc(b);
    pen_ = to;
    return true;
  }

  bool Text(PictByteReader* r, UInt16 op) {
    if (op == pict::kLongText) {
      if (!r->PointAt(&textAt_)) return false;
    } else {
      UInt8 dh = 0, dv = 0;
      if ((op == pict::kDHText || op == pict::kDHDVText) && !r->Byte(&dh)) return false;
      if ((op == pict::kDVText || op == pict::kDHDVText) && !r->Byte(&dv)) return false;
      textAt_.h = PictClampToShort(SInt64(textAt_.h) + dh);
      textAt_.v = PictClampToShort(SInt64(textAt_.v) + dv);
    }
    UInt8 count = 0;
    if (!r->Byte(&count) || !r->Has(count)) return false;
    const Point at = map_.Pt(textAt_);
    MoveTo(at.h, at.v);
    if (count > 0) Procs().textProc(count, r->Here(), Point{1, 1}, Point{1, 1});
    return r->Skip(count);
  }

  // The family number in a picture is the recording system's own; only the
  // name says which face it meant there (Courier is 22 on one system and
  // unknown on another), so a name this system knows gives the number its
  // family for the rest of the picture. An unknown name, or one that does
  // not fit the opcode, leaves the number as it is.
  bool FontName(PictByteReader* r) {
    UInt16 length = 0, id = 0;
    if (!r->Word(&length) || !r->Has(length)) return false;
    const SInt64 end = r->At() + length;
    if (length < 2 || !r->Word(&id)) return r->Skip(end - r->At());
    UInt8 nameLength = 0;
    if (length >= 3 && r->Byte(&nameLength) && nameLength <= end - r->At()) {
      Str255 name{};
      name[0] = nameLength;
      std::memcpy(name + 1, r->Here(), nameLength);
      SInt16 family = 0;
      GetFNum(name, &family);
      if (family != 0) NameFamily(SInt16(id), family);
    }
    port_->txFont = FamilyOf(SInt16(id));
    return r->Skip(end - r->At());
  }

  void NameFamily(SInt16 id, SInt16 family) {
    for (auto& named : namedFamilies_) {
      if (named.first == id) {
        named.second = family;
        return;
      }
    }
    namedFamilies_.emplace_back(id, family);
  }

  SInt16 FamilyOf(SInt16 id) const {
    for (const auto& named : namedFamilies_)
      if (named.first == id) return named.second;
    return id;
  }

  bool LongComment(PictByteReader* r) {
    UInt16 kind = 0, length = 0;
    if (!r->Word(&kind) || !r->Word(&length) || !r->Has(length)) return false;
    Handle h = nullptr;
    if (length > 0 && PtrToHand(r->Here(), &h, Size(length)) != noErr) return false;
    // A run of UTF-16 text names its place in the picture's coordinates:
    // it is drawn at that place mapped, as text opcodes are.
    Point at{0, 0};
    if (SInt16(kind) == kUnicodeTextComment && h &&
        platform::draw::ReadUnicodeTextComment(*h, length, &at, nullptr)) {
      const Point mapped = map_.Pt(at);
      platform::WriteBE16(*h, UInt16(mapped.v));
      platform::WriteBE16(*h + 2, UInt16(mapped.h));
      MoveTo(mapped.h, mapped.v);
    }
    Procs().commentProc(SInt16(kind), SInt16(length), h);
    if (h) DisposeHandle(h);
    return r->Skip(length);
  }

  bool Header(PictByteReader* r) {
    if (!r->Has(24)) return false;
    const auto headerVersion = SInt16(ReadBE16(r->Here()));
    if (headerVersion == pict::kHeaderVersionExtended) {
      // Drawn at the header's resolution: the opcodes are in its source
      // rectangle's coordinates.
      PictByteReader at(r->Here(), 24, 12);
      Rect src;
      if (at.RectAt(&src) && !EmptyRect(&src)) {
        map_ = PictMapping(src, dst_);
        ApplyTextSize();
      }
    }
    return r->Skip(24);
  }

  // A table the pixel map can keep: entries by value (or in order for a
  // device's table), with the standard table's seed when it is the standard
  // table, so copies onto standard maps move values as they are.
  static CTabHandle TableOf(const platform::PictPixelRecord& rec) {
    size_t count = rec.table.size();
    const bool inOrder = (rec.ctFlags & 0x8000) != 0;
    if (!inOrder)
      for (const platform::PictColorEntry& e : rec.table)
        count = std::max<size_t>(count, e.value + 1u);
    count = std::clamp<size_t>(count, 1, size_t(1) << rec.pixelSize);
    Handle h = NewHandleClear(Size(8 + count * sizeof(ColorSpec)));
    if (!h) return nullptr;
    auto* t = reinterpret_cast<ColorTable*>(*h);
    t->ctSize = SInt16(count - 1);
    for (size_t i = 0; i < rec.table.size(); ++i) {
      const size_t at = inOrder ? i : rec.table[i].value;
      if (at >= count) continue;
      t->ctTable[at].value = SInt16(at);
      t->ctTable[at].rgb = rec.table[i].rgb;
    }
    const ColorTable& standard = platform::draw::StandardColorTable(rec.pixelSize);
    bool same = standard.ctSize == t->ctSize;
    for (size_t i = 0; same && i < count; ++i) {
      const RGBColor& a = standard.ctTable[i].rgb;
      const RGBColor& b = t->ctTable[i].rgb;
      same = a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    static SInt32 nextSeed = 0x50494300;
    t->ctSeed = same ? standard.ctSeed : nextSeed++;
    return reinterpret_cast<CTabHandle>(h);
  }

  bool Bits(PictByteReader* r, UInt16 op) {
    using namespace pict;
    const platform::PictPixelForm form =
        (op == kBitsRect || op == kBitsRgn)           ? platform::PictPixelForm::kBits
        : (op == kPackBitsRect || op == kPackBitsRgn) ? platform::PictPixelForm::kPackedBits
                                                      : platform::PictPixelForm::kDirectBits;
    const bool masked = op == kBitsRgn || op == kPackBitsRgn || op == kDirectBitsRgn;
    platform::PictPixelRecord rec;
    if (platform::ReadPictPixelRecord(r, form, masked, &rec) != noErr) return false;
    CTabHandle table = rec.pixelSize <= 8 && rec.pixMap ? TableOf(rec) : nullptr;
    PixMapHandle pm = platform::draw::NewPixelMap(rec.bounds, rec.pixelSize, table);
    if (table) DisposeHandle(reinterpret_cast<Handle>(table));
    if (!pm) return false;
    const SInt64 rowBytes = (**pm).rowBytes & kRowBytesMask;
    bool ok = platform::ReadPictPixelRows(r, rec, reinterpret_cast<UInt8*>((**pm).baseAddr),
                                          rowBytes) == noErr;
    RgnHandle mask = nullptr;
    if (ok && rec.maskRegion) {
      mask = NewRgn();
      ok = mask && platform::draw::RegionFromBytes(rec.maskRegion, size_t(rec.maskRegionSize),
                                                   mask) == noErr;
      if (ok) {
        const Rect from = map_.From();
        MapRgn(mask, &from, &map_.To());
      }
    }
    if (ok) {
      const Rect dst = map_.R(rec.dstRect);
      // A bit map (no pixel map record) is coloured through the port's
      // fore and back colours, so it goes as a plain BitMap.
      BitMap bits{(**pm).baseAddr, SInt16(rowBytes), rec.bounds};
      const BitMap* src = rec.pixMap ? reinterpret_cast<const BitMap*>(*pm) : &bits;
      Procs().bitsProc(src, &rec.srcRect, &dst, rec.mode, mask);
    }
    if (mask) DisposeRgn(mask);
    platform::draw::DisposePixelMap(pm);
    return ok;
  }

  bool PixPat(PictByteReader* r, UInt16 op) {
    UInt16 type = 0;
    Pattern pat1;
    if (!r->Word(&type) || !ReadPattern(r, &pat1)) return false;
    PixPatHandle pp = NewPixPat();
    if (!pp) return false;
    pixPats_.push_back(pp);
    (**pp).pat1Data = pat1;
    if (type == 2) {
      RGBColor c;
      if (!r->Word(&c.red) || !r->Word(&c.green) || !r->Word(&c.blue)) return false;
      MakeRGBPat(pp, &c);
      (**pp).pat1Data = pat1;
    } else if (type == kFullColorPixPat) {
      platform::PictPixelRecord rec;
      if (platform::ReadPictPixelRecord(r, platform::PictPixelForm::kPatternMap, false, &rec) !=
          noErr)
        return false;
      CTabHandle table = rec.pixelSize <= 8 ? TableOf(rec) : nullptr;
      PixMapHandle pm = platform::draw::NewPixelMap(rec.bounds, rec.pixelSize, table);
      if (table) DisposeHandle(reinterpret_cast<Handle>(table));
      if (!pm) return false;
      (**pp).patMap = pm;
      (**pp).patType = kFullColorPixPat;
      if (platform::ReadPictPixelRows(r, rec, reinterpret_cast<UInt8*>((**pm).baseAddr),
                                      (**pm).rowBytes & kRowBytesMask) != noErr)
        return false;
    } else if (type != kOldPixPat) {
      return false;
    }
    if (op == pict::kPnPixPat) port_->pnPixPat = pp;
    if (op == pict::kBkPixPat) port_->bkPixPat = pp;
    if (op == pict::kFillPixPat) port_->fillPixPat = pp;
    return true;
  }

  // A compressed image (0x8200) or an uncompressed movie frame (0x8201):
  // its frame decoded into 32-bit pixels and copied like any pixel map,
  // placed by the record's matrix (scale and translation) or else over the
  // destination. A codec that is not played, or a frame that does not
  // decode, leaves a mid-grey rectangle where the image goes, logged once
  // per codec. Only damage to the opcode's own length ends the picture.
  bool CompressedImage(PictByteReader* r, UInt16 op) {
    UInt32 length = 0;
    if (!r->Long(&length) || !r->Has(length)) return false;
    platform::draw::CompressedImage image;
    const OSErr read = ReadImageOpcode(r->Here(), length, op, &image);
    const platform::draw::ImageDescription& desc = image.description;
    platform::RGBImage pixels;
    OSErr err = read;
    if (read == noErr) {
      // A description without a data size leaves the rest of the opcode.
      const SInt64 available = length - (image.data - r->Here());
      const SInt64 size = desc.dataSize > 0 ? SInt64(desc.dataSize) : available;
      err = platform::draw::DecodeCompressedImage(desc, image.data, size, &pixels);
    }
    Rect src = image.srcRect;
    if (err == noErr) {
      // The source rectangle within the decoded frame; the whole frame when
      // it has nothing of it (or none was given).
      const Rect whole{0, 0, SInt16(pixels.height), SInt16(pixels.width)};
      if (op == pict::kUncompressedQuickTime || !SectRect(&image.srcRect, &whole, &src))
        src = whole;
    }
    const Rect where = Placed(image.matrix, src, read == noErr);
    if (err == noErr && CopyDecoded(pixels, src, where, image.mode)) return r->Skip(length);
    const UInt32 codec = read == noErr ? desc.codecType : 0;
    if (PictLoggedCodecs().insert(codec).second) {
      platform::Logf(platform::LogLevel::kWarning,
                     err == unimpErr
                         ? "picture: an image of codec '%s' is drawn as a grey rectangle"
                         : "picture: an image of codec '%s' does not decode and is drawn as a "
                           "grey rectangle",
                     read == noErr ? PictCodecText(codec).c_str() : "none");
    }
    Placeholder(where);
    return r->Skip(length);
  }

  // 0x8200's record as it is; 0x8201's (no mode, source rectangle,
  // accuracy or mask) read through the same reader with those four added
  // as "copy the whole image, no mask".
  static OSErr ReadImageOpcode(const UInt8* data, SInt64 length, UInt16 op,
                               platform::draw::CompressedImage* image) {
    if (op == pict::kCompressedQuickTime)
      return platform::draw::ReadCompressedImage(data, length, image);
    constexpr SInt64 kBeforeMode = 2 + 36 + 4 + 8;
    if (length < kBeforeMode) return paramErr;
    std::vector<UInt8> as8200(data, data + kBeforeMode);
    as8200.resize(kBeforeMode + 2 + 8 + 4 + 4, 0);
    as8200.insert(as8200.end(), data + kBeforeMode, data + length);
    const OSErr err =
        platform::draw::ReadCompressedImage(as8200.data(), SInt64(as8200.size()), image);
    if (err == noErr) image->data = data + (image->data - as8200.data()) - (2 + 8 + 4 + 4);
    image->mode = srcCopy;
    return err;
  }

  // Where the source rectangle goes: through the matrix when it only scales
  // and moves, else (or for an unreadable record) the destination.
  Rect Placed(const Fixed (&matrix)[9], const Rect& src, bool readable) const {
    const SInt32 a = matrix[0], dd = matrix[4];
    if (!readable || a <= 0 || dd <= 0 || matrix[1] != 0 || matrix[3] != 0) return dst_;
    const SInt64 tx = matrix[6], ty = matrix[7];
    const Rect placed{PictClampToShort((src.top * SInt64(dd) + ty) >> 16),
                      PictClampToShort((src.left * SInt64(a) + tx) >> 16),
                      PictClampToShort((src.bottom * SInt64(dd) + ty) >> 16),
                      PictClampToShort((src.right * SInt64(a) + tx) >> 16)};
    return EmptyRect(&placed) ? dst_ : map_.R(placed);
  }

  // The decoded pixels through the copy bottleneck, in vertical bands no
  // wider than a 32-bit pixel map's row.
  bool CopyDecoded(const platform::RGBImage& image, const Rect& src, const Rect& where,
                   SInt16 mode) {
    if (EmptyRect(&src)) return false;
    const bool known = (mode >= srcCopy && mode <= notSrcBic) || (mode >= blend && mode <= adMin);
    const SInt16 copyMode = known ? mode : SInt16(srcCopy);
    // Whole 16-byte units, as pixel maps align their rows.
    constexpr SInt32 kBand = kMaxRowBytes / 16 * 4;
    const SInt64 srcW = SInt64(src.right) - src.left;
    const SInt64 dstW = SInt64(where.right) - where.left;
    for (SInt32 x0 = src.left; x0 < src.right; x0 += kBand) {
      const SInt32 x1 = std::min<SInt32>(src.right, x0 + kBand);
      const Rect bounds{0, 0, SInt16(src.bottom - src.top), SInt16(x1 - x0)};
      PixMapHandle pm = platform::draw::NewPixelMap(bounds, 32, nullptr);
      if (!pm) return false;
      const SInt64 rowBytes = (**pm).rowBytes & kRowBytesMask;
      auto* base = reinterpret_cast<UInt8*>((**pm).baseAddr);
      for (SInt32 y = src.top; y < src.bottom; ++y) {
        UInt8* out = base + SInt64(y - src.top) * rowBytes;
        const UInt8* in = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x0)) * 3];
        for (SInt32 x = x0; x < x1; ++x, out += 4, in += 3) {
          out[0] = 0xFF;
          std::memcpy(out + 1, in, 3);
        }
      }
      const Rect band{
          where.top, PictClampToShort(where.left + PictFloorDiv((x0 - src.left) * dstW, srcW)),
          where.bottom, PictClampToShort(where.left + PictFloorDiv((x1 - src.left) * dstW, srcW))};
      Procs().bitsProc(reinterpret_cast<const BitMap*>(*pm), &bounds, &band, copyMode, nullptr);
      platform::draw::DisposePixelMap(pm);
    }
    return true;
  }

  void Placeholder(const Rect& where) {
    const PenState pen = port_->pen;
    const RGBColor fg = port_->rgbFgColor;
    const PixPatHandle pnPixPat = port_->pnPixPat;
    GetQDGlobalsBlack(&port_->pen.pnPat);
    port_->pen.pnMode = patCopy;
    port_->pnPixPat = nullptr;
    port_->rgbFgColor = kPlaceholderGrey;
    Procs().rectProc(kQDGrafVerbPaint, &where);
    port_->pen = pen;
    port_->rgbFgColor = fg;
    port_->pnPixPat = pnPixPat;
  }

  GrafPtr port_;
  const UInt8* data_;
  SInt64 size_;
  Rect dst_;
  PictMapping map_;
  int version_ = 2;
  Point pen_{0, 0};
  Point textAt_{0, 0};
  Point ovalSize_{0, 0};
  SInt16 textSize_ = 0;
  SInt64 ratioNumer_ = 1;
  SInt64 ratioDenom_ = 1;
  Rect lastRect_{0, 0, 0, 0};
  std::vector<UInt8> lastPoly_;
  RgnHandle lastRgn_ = nullptr;
  std::vector<PixPatHandle> pixPats_;
  // Picture family number -> this system's family, from the font names.
  std::vector<std::pair<SInt16, SInt16>> namedFamilies_;
};

}  // namespace

void DrawPicture(PicHandle myPicture, const Rect* dstRect) {
  GrafPtr port = platform::draw::CurrentPort();
  auto h = reinterpret_cast<Handle>(myPicture);
  if (!port || !h || !*h || !dstRect) return;
  const Size size = GetHandleSize(h);
  // The size word, the frame and at least the version opcode.
  if (size < 12) return;
  const SInt8 state = HGetState(h);
  HLock(h);
  {
    PicturePlayer player(port, reinterpret_cast<const UInt8*>(*h), size, *dstRect);
    player.Play();
  }
  HSetState(h, state);
}

void platform::sim::SetPictureOpcodeTrace(PictureOpcodeTrace trace) {
  PictOpcodeTrace() = std::move(trace);
}

PicHandle GetPicture(SInt16 picID) {
  return reinterpret_cast<PicHandle>(GetResource(kPictResourceType, picID));
}
