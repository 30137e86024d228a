// Test support for the icon and picture calls: a fixture that opens a
// resource file of its own (on top of the chain, writable) and draws into a
// 32-bit world, with helpers to add resources, build colour icons and
// record pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

// Where DirectPixelsPicture keeps the low byte of its component size
// (12 bytes further with the clip region).
constexpr size_t kDirectPixelsComponentSize = 40 + 38 + 1;
constexpr size_t kClipOpcodeSize = 12;

// A version 2 picture of one DirectBitsRect row of ten 32-bit pixels whose
// pixel map says the given component size, after a clip region when asked
// (as recorders write them).
inline std::vector<UInt8> DirectPixelsPicture(UInt16 componentSize, bool withClip = false) {
  std::vector<UInt8> p;
  auto word = [&p](UInt16 w) {
    p.push_back(UInt8(w >> 8));
    p.push_back(UInt8(w));
  };
  auto rect = [&word](UInt16 t, UInt16 l, UInt16 b, UInt16 r) {
    word(t), word(l), word(b), word(r);
  };
  word(0);  // size word, not read
  rect(0, 0, 1, 10);
  word(0x0011), word(0x02FF);  // version 2
  word(0x0C00), word(0xFFFE), word(0);
  for (int i = 0; i < 10; ++i) word(i == 1 || i == 3 ? 0x0048 : 0);  // 72 dpi, then the frame
  if (withClip) word(0x0001), word(10), rect(0, 0, 1, 10);
  word(0x009A);
  word(0), word(0x00FF);                         // base address
  word(0x8000 | 40);                             // row bytes, a pixel map
  rect(0, 0, 1, 10);                             // bounds
  word(0), word(1), word(0), word(0);            // version, pack type 1 (unpacked), pack size
  word(0x0048), word(0), word(0x0048), word(0);  // resolutions
  word(16), word(32), word(3), word(componentSize);
  word(0), word(0), word(0), word(0), word(0), word(0);  // plane bytes, table, reserved
  rect(0, 0, 1, 10), rect(0, 0, 1, 10), word(0);         // source, destination, mode
  for (int i = 0; i < 40; ++i) p.push_back(0x80);
  word(0x00FF);
  return p;
}

class IconResourcesTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    dir_ = platform::test::MakeTempFolder("q7icons-");
    ASSERT_FALSE(dir_.empty());
    const std::string path = dir_ + "/icons.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    ASSERT_GT(platform::OpenResFileAtPath(path, fsRdWrPerm), 0);
    const Rect bounds{0, 0, 40, 40};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    for (PicHandle p : pictures_) KillPicture(p);
    for (CIconHandle icon : icons_) DisposeCIcon(icon);
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    platform::CloseAllResFiles();
    platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
  }
  // Adds a resource to the test's file; the handle is the file's.
  static Handle Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes, const char* name) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    Str255 pname{};
    pname[0] = UInt8(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    AddResource(h, type, id, pname);
    EXPECT_EQ(ResError(), noErr);
    return h;
  }
  // A 4 x 4 icon, 8 bits a pixel: pixel (x, y) takes colour (y * 4 + x) %
  // the number of colours; the mask covers `maskRows` rows (all by default),
  // and the rows below it take colour `outside` when it is given.
  static std::vector<UInt8> Icon(std::vector<RGBColor> colors, int maskRows = 4, int outside = -1) {
    platform::test::ColorIconSpec s;
    s.width = 4;
    s.height = 4;
    s.pixelSize = 8;
    s.rowBytes = 4;
    s.bitsRowBytes = 2;
    s.mask = std::vector<UInt8>(8, 0);
    for (int row = 0; row < maskRows; ++row) s.mask[size_t(row * 2)] = 0xF0;
    s.image = std::vector<UInt8>(8, 0);
    for (int row = 0; row < 4; ++row) s.image[size_t(row * 2)] = 0xA0;
    s.pixels = std::vector<UInt8>(16, 0);
    for (size_t i = 0; i < 16; ++i)
      s.pixels[i] = UInt8(outside >= 0 && int(i / 4) >= maskRows ? outside : i % colors.size());
    s.colors = std::move(colors);
    return platform::test::BuildColorIconResource(s);
  }
  // The 'cicn' added under the id and loaded; disposed by the fixture.
  CIconHandle LoadIcon(SInt16 id, const std::vector<UInt8>& bytes) {
    Add('cicn', id, bytes, "icon");
    CIconHandle icon = GetCIcon(id);
    EXPECT_NE(icon, nullptr);
    if (icon) icons_.push_back(icon);
    return icon;
  }
  // A picture recorded in the current port; killed by the fixture.
  PicHandle Record(const Rect& frame, const std::function<void()>& draw) {
    const OpenCPicParams params{frame, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle picture = OpenCPicture(&params);
    EXPECT_NE(picture, nullptr);
    draw();
    ClosePicture();
    if (picture) pictures_.push_back(picture);
    return picture;
  }
  static RGBColor Pixel(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c;
  }
  static std::string Hex(const RGBColor& c) {
    char text[20];
    std::snprintf(text, sizeof text, "%04X %04X %04X", c.red, c.green, c.blue);
    return text;
  }
  std::string dir_;
  GWorldPtr world_ = nullptr;
  std::vector<CIconHandle> icons_;
  std::vector<PicHandle> pictures_;
};
