// What the drawing tests of the form objects share: the framework started as
// the server starts it, a 32-bit world made the current port, counts and
// boxes of a colour in it (0xRRGGBB), field and variable records in the test
// font, the print port as the printing paths set it, and a Greek dialect
// whose conversion file makes bytes Greek letters. Header only: it is
// linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/ui/LooksPixelTestSupport.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/system/VIntlConverterData.h"
#include "framework/system/VIntlMgr.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace forms::test {

// A Pascal string of `s` (at most 255 bytes).
inline void SetPString(Str255 out, const std::string& s) {
  const size_t n = std::min<size_t>(s.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, s.data(), n);
}

// Starts the framework as the server does, so the values' texts are
// converted through its international layer, with the test font
// registered. Call it under ASSERT_NO_FATAL_FAILURE; StopFrameworkForDrawing
// puts the fonts and the international resources back.
inline void StartFrameworkForDrawing() {
  platform::sim::ResetIntlResources();
  framework::ResetForTests();
  FakeHost::Instance().Reset();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  platform::sim::RegisterTestFont();
}
inline void StopFrameworkForDrawing() {
  platform::sim::ResetFonts();
  platform::sim::ResetIntlResources();
}

// A 32-bit world of width x height that is the current port while it lives;
// the port and device before are current again when it goes.
class CurrentTestWorld {
 public:
  CurrentTestWorld() = default;
  CurrentTestWorld(const CurrentTestWorld&) = delete;
  CurrentTestWorld& operator=(const CurrentTestWorld&) = delete;
  ~CurrentTestWorld() { Dispose(); }
  // Makes the world and makes it current; call it under
  // ASSERT_NO_FATAL_FAILURE.
  void Make(SInt16 width, SInt16 height) {
    width_ = width;
    height_ = height;
    GetGWorld(&savedPort_, &savedDevice_);
    const Rect bounds{0, 0, height, width};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
  }
  void Dispose() {
    if (world_ == nullptr) return;
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
    world_ = nullptr;
  }
  GWorldPtr World() const { return world_; }
  Rect All() const { return Rect{0, 0, height_, width_}; }

 private:
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  SInt16 width_ = 0, height_ = 0;
};

// Paints `all` of the current port in one colour, then leaves the port
// black on white.
inline void FillPort(const Rect& all, UInt32 rgb) {
  const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257),
                   UInt16((rgb & 0xFF) * 257)};
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&c);
  PaintRect(&all);
  RGBForeColor(&black);
  RGBBackColor(&white);
}

// How many pixels of the current port in `r` have the colour.
inline int CountPixels(const Rect& r, UInt32 rgb) {
  int n = 0;
  for (SInt16 v = r.top; v < r.bottom; ++v)
    for (SInt16 h = r.left; h < r.right; ++h) n += PixelAt(h, v) == rgb ? 1 : 0;
  return n;
}

// The bounding box of the pixels of one colour within `all`; an empty
// rectangle ({bottom, right, 0, 0} of `all`) where there are none.
inline Rect BoxOfPixels(const Rect& all, UInt32 rgb) {
  Rect box{all.bottom, all.right, 0, 0};
  for (SInt16 v = all.top; v < all.bottom; ++v)
    for (SInt16 h = all.left; h < all.right; ++h)
      if (PixelAt(h, v) == rgb) {
        box.top = std::min(box.top, v);
        box.left = std::min(box.left, h);
        box.bottom = std::max<SInt16>(box.bottom, SInt16(v + 1));
        box.right = std::max<SInt16>(box.right, SInt16(h + 1));
      }
  return box;
}

// The highlight colour as 0xRRGGBB.
inline UInt32 HilitePixel() {
  RGBColor c;
  LMGetHiliteRGB(&c);
  return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}

// A field object record (field `field` of table `table`, 0 for the form's
// own) black on white in the test font at 9 points, with its display format;
// the caller disposes it.
inline Handle NewTestFieldRecord(SInt16 table, SInt16 field, const Rect& r,
                                 const std::string& format = "") {
  Handle record = NewFieldObjectRecord();
  EXPECT_NE(record, nullptr);
  if (record == nullptr) return nullptr;
  FormObjectRecord::SetRect(record, r);
  FieldObjectRecord::tableNumber::Set(record, UInt8(table));
  FieldObjectRecord::fieldNumber::Set(record, field);
  FieldObjectRecord::fontNumber::Set(record, kTestFontFamily);
  FieldObjectRecord::fontSize::Set(record, 9);
  FieldObjectRecord::backColor::Set(record, 0xFFFFFF);
  Str255 p;
  SetPString(p, format);
  FieldObjectRecord::format::Set(record, p);
  return record;
}

// The print port as the printing paths ask for it, from Install until it
// goes: `port`, printing while Printing(true). Install it after the
// framework's reset (which empties the access).
class FakePrintPort {
 public:
  FakePrintPort() = default;
  FakePrintPort(const FakePrintPort&) = delete;
  FakePrintPort& operator=(const FakePrintPort&) = delete;
  ~FakePrintPort() {
    if (!installed_) return;
    CurrentPrintPortAccess() = PrintPortAccess{};
    Port() = nullptr;
    On() = false;
  }
  void Install(CGrafPtr port = nullptr) {
    installed_ = true;
    Port() = port;
    On() = false;
    CurrentPrintPortAccess().printingPort = [] { return Port(); };
    CurrentPrintPortAccess().printingOn = [] { return On(); };
  }
  void SetPort(CGrafPtr port) { Port() = port; }
  void Printing(bool on) { On() = on; }

 private:
  static CGrafPtr& Port() {
    static CGrafPtr port = nullptr;
    return port;
  }
  static bool& On() {
    static bool on = false;
    return on;
  }
  bool installed_ = false;
};

// A database whose dialect is Greek (1032, converter 7): its language
// pack's conversion file turns the bytes 0x80 to 0x88 of its texts into
// the letters alpha to iota (every other byte stands for itself), as the
// server reads such a file from its language support folder. Installed
// over the framework the fixture starts; the framework's own dialect comes
// back at Remove.
class GreekDialect {
 public:
  GreekDialect() = default;
  GreekDialect(const GreekDialect&) = delete;
  GreekDialect& operator=(const GreekDialect&) = delete;
  ~GreekDialect() { Remove(); }
  void Install() {
    dir_ = platform::test::MakeTempFolder("q7greek.");
    ASSERT_FALSE(dir_.empty());
    const SInt64 toUni = 12 + 512, fromUni = 12 + 65536;
    std::vector<UInt8> f(size_t(44 + 2 * toUni + 2 * fromUni), 0);
    std::memcpy(f.data(), "UCVT", 4);
    platform::WriteBE32(f.data() + 8, 7);
    const SInt64 macToUni = 44, uniToMac = macToUni + toUni, winToUni = uniToMac + fromUni,
                 uniToWin = winToUni + toUni;
    platform::WriteBE32(f.data() + 12, UInt32(macToUni));
    platform::WriteBE32(f.data() + 16, UInt32(uniToMac));
    platform::WriteBE32(f.data() + 20, UInt32(winToUni));
    platform::WriteBE32(f.data() + 24, UInt32(uniToWin));
    platform::WriteBE16(f.data() + uniToMac + 8, 1);
    for (int b = 0; b < 256; ++b) {
      const UInt16 unit = b >= 0x80 && b <= 0x88 ? UInt16(0x03B1 + (b - 0x80)) : UInt16(b);
      platform::WriteBE16(f.data() + macToUni + 12 + 2 * b, unit);
      platform::WriteBE16(f.data() + winToUni + 12 + 2 * b, UInt16(b));
      f[size_t(uniToMac + 12 + unit)] = UInt8(b);
    }
    FILE* out = std::fopen((dir_ + "/mac_greek").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const size_t written = std::fwrite(f.data(), 1, f.size(), out);
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_EQ(written, f.size());
    SetLanguageSupportFolder(FSRef{dir_});
    greek_ = VIntlMgr::GetForDialect(1032);
    ASSERT_NE(greek_, nullptr);
    saved_ = Framework().intlMgr;
    Framework().intlMgr = greek_;
    ASSERT_NE(greek_->GetConverter(), nullptr);
    ASSERT_TRUE(greek_->GetConverter()->LoadedFromFile());
  }
  void Remove() {
    if (greek_ != nullptr) {
      Framework().intlMgr = saved_;
      greek_->Release();
      greek_ = nullptr;
    }
    ClearLanguageSupportFolder();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
    dir_.clear();
  }

 private:
  std::string dir_;
  VIntlMgr* greek_ = nullptr;
  VIntlMgr* saved_ = nullptr;
};

}  // namespace forms::test
