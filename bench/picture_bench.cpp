// Pictures against their peers doing the same work in the same run.
//
// Playback: a recorded picture of 10,000 mixed drawing calls (rectangles
// painted, framed, filled and erased, rounded rectangles, ovals, lines,
// text, pen pattern and colour changes) played into a 1024 x 768 world,
// against the same 10,000 calls made directly on the same world: the peer
// is the same rasterizer without the picture. Goal: playback within 1.5 x
// the direct drawing.
//
// Recording: the same 10,000 calls recorded into a picture on a port of no
// pixels (what the language's operators and command 679 do), against the
// direct drawing above: recording writes opcodes where drawing fills pixels.
//
// Image: a 1024 x 768 picture of one DirectBitsRect (32 bits, three
// PackBits planes, as the recorder and the picture commands write it)
// played into a 1024 x 768 world, against libpng decoding a PNG of the same
// pixels and storing them into the same world. Goal: within 1.0 x libpng.
// The image is half flat blocks of colour (a drawing, a form, a screen) and
// half a smooth two-way gradient (a photograph's sky), so neither side is
// met only by its best case.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCalls = 10000;

GWorldPtr MakeWorld() {
  const Rect bounds{0, 0, SInt16(kHeight), SInt16(kWidth)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    std::fprintf(stderr, "picture_bench: no world\n");
    std::exit(1);
  }
  SetGWorld(world, nullptr);
  return world;
}

// One drawing call of the mixed set, with what it needs.
struct Call {
  enum Kind : UInt8 { kPaint, kFrame, kFill, kErase, kRRect, kOval, kLine, kText, kPat, kColor };
  Kind kind;
  Rect r;
  RGBColor color;
  UInt8 pattern;
};

std::vector<Call> MixedCalls() {
  std::vector<Call> calls;
  UInt32 seed = 12345;
  auto next = [&seed](UInt32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < kCalls; ++i) {
    Call c{};
    c.kind = Call::Kind(next(10));
    const auto left = SInt16(next(kWidth - 64)), top = SInt16(next(kHeight - 48));
    c.r = Rect{top, left, SInt16(top + 4 + next(44)), SInt16(left + 4 + next(60))};
    c.color = RGBColor{UInt16(next(0x10000)), UInt16(next(0x10000)), UInt16(next(0x10000))};
    c.pattern = UInt8(next(256));
    calls.push_back(c);
  }
  return calls;
}

constexpr char kBenchText[] = "Picture text";

void DrawDirectly(const std::vector<Call>& calls) {
  Pattern gray;
  GetQDGlobalsGray(&gray);
  for (const Call& c : calls) {
    switch (c.kind) {
      case Call::kPaint: PaintRect(&c.r); break;
      case Call::kFrame: FrameRect(&c.r); break;
      case Call::kFill: FillRect(&c.r, &gray); break;
      case Call::kErase: EraseRect(&c.r); break;
      case Call::kRRect: PaintRoundRect(&c.r, 12, 12); break;
      case Call::kOval: PaintOval(&c.r); break;
      case Call::kLine:
        MoveTo(c.r.left, c.r.top);
        LineTo(c.r.right, c.r.bottom);
        break;
      case Call::kText:
        MoveTo(c.r.left, c.r.bottom);
        DrawText(kBenchText, 0, SInt16(sizeof kBenchText - 1));
        break;
      case Call::kPat: {
        Pattern p;
        std::memset(p.pat, c.pattern | 0x11, 8);
        PenPat(&p);
        break;
      }
      case Call::kColor: RGBForeColor(&c.color); break;
    }
  }
}

// The same calls recorded as a picture on a port of no pixels.
Handle MixedPicture(const std::vector<Call>& calls) {
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  PortSize(kWidth, kHeight);
  OpenCPicParams params{
      Rect{0, 0, SInt16(kHeight), SInt16(kWidth)}, 0x00480000, 0x00480000, -2, 0, 0};
  PicHandle pic = OpenCPicture(&params);
  DrawDirectly(calls);
  ClosePicture();
  DisposePort(port);
  SetGWorld(saved, device);
  if (!pic) std::exit(1);
  return reinterpret_cast<Handle>(pic);
}

void ResetPort(GWorldPtr world) {
  const Rect all{0, 0, SInt16(kHeight), SInt16(kWidth)};
  SetGWorld(world, nullptr);
  PenNormal();
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  EraseRect(&all);
}

void BM_DirectMixedCalls(benchmark::State& state) {
  GWorldPtr world = MakeWorld();
  const std::vector<Call> calls = MixedCalls();
  for (auto _ : state) {
    state.PauseTiming();
    ResetPort(world);
    state.ResumeTiming();
    DrawDirectly(calls);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  DisposeGWorld(world);
}

void BM_RecordMixedCalls(benchmark::State& state) {
  CGrafPtr port = CreateNewPort();
  SetGWorld(port, nullptr);
  const std::vector<Call> calls = MixedCalls();
  const Rect all{0, 0, SInt16(kHeight), SInt16(kWidth)};
  Size bytes = 0;
  for (auto _ : state) {
    PicHandle picture = OpenPicture(&all);
    ClipRect(&all);
    DrawDirectly(calls);
    ClosePicture();
    state.PauseTiming();
    bytes = GetHandleSize(reinterpret_cast<Handle>(picture));
    KillPicture(picture);
    PenNormal();
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["picture_bytes"] = double(bytes);
  DisposePort(port);
}

void BM_PlayMixedPicture(benchmark::State& state) {
  GWorldPtr world = MakeWorld();
  Handle picture = MixedPicture(MixedCalls());
  const Rect all{0, 0, SInt16(kHeight), SInt16(kWidth)};
  for (auto _ : state) {
    state.PauseTiming();
    ResetPort(world);
    state.ResumeTiming();
    DrawPicture(reinterpret_cast<PicHandle>(picture), &all);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["picture_bytes"] = double(GetHandleSize(picture));
  DisposeHandle(picture);
  DisposeGWorld(world);
}

platform::RGBImage BenchImage() {
  platform::RGBImage image{kWidth, kHeight, std::vector<UInt8>(size_t(kWidth) * kHeight * 3)};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      UInt8* px = image.rgb.data() + (size_t(y) * kWidth + x) * 3;
      if (y < kHeight / 2) {
        // Blocks of 64 x 48 in eight colours, with a dark border.
        const int block = (x / 64 + y / 48 * 3) % 8;
        const bool border = x % 64 == 0 || y % 48 == 0;
        px[0] = border ? 32 : UInt8(block & 1 ? 230 : 40);
        px[1] = border ? 32 : UInt8(block & 2 ? 200 : 60);
        px[2] = border ? 32 : UInt8(block & 4 ? 250 : 90);
      } else {
        px[0] = UInt8(x * 255 / kWidth);
        px[1] = UInt8((y - kHeight / 2) * 255 / (kHeight / 2));
        px[2] = UInt8(255 - x * 255 / kWidth / 2);
      }
    }
  }
  return image;
}

void BM_PlayPackBitsImage(benchmark::State& state) {
  GWorldPtr world = MakeWorld();
  Handle picture = nullptr;
  if (platform::WritePixelPict(BenchImage(), &picture) != noErr) std::exit(1);
  const Rect all{0, 0, SInt16(kHeight), SInt16(kWidth)};
  for (auto _ : state) DrawPicture(reinterpret_cast<PicHandle>(picture), &all);
  benchmark::DoNotOptimize(GetPixBaseAddr(GetGWorldPixMap(world))[4]);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["bytes"] = double(GetHandleSize(picture));
  DisposeHandle(picture);
  DisposeGWorld(world);
}

void BM_LibpngDecodeImage(benchmark::State& state) {
  GWorldPtr world = MakeWorld();
  std::vector<UInt8> png;
  if (platform::draw::EncodePng(BenchImage(), &png) != noErr) std::exit(1);
  PixMapHandle pm = GetGWorldPixMap(world);
  auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
  const SInt32 rowBytes = GetPixRowBytes(pm);
  for (auto _ : state) {
    platform::RGBImage image;
    if (platform::draw::DecodePng(png.data(), SInt64(png.size()), kWidth, kHeight, &image) != noErr)
      std::exit(1);
    for (int y = 0; y < kHeight; ++y) {
      const UInt8* in = image.rgb.data() + size_t(y) * kWidth * 3;
      UInt8* out = base + size_t(y) * rowBytes;
      for (int x = 0; x < kWidth; ++x) {
        out[x * 4] = 0;
        std::memcpy(out + x * 4 + 1, in + x * 3, 3);
      }
    }
  }
  benchmark::DoNotOptimize(base[4]);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["bytes"] = double(png.size());
  DisposeGWorld(world);
}

BENCHMARK(BM_DirectMixedCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMixedPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMixedCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayPackBitsImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecodeImage)->Unit(benchmark::kMillisecond);

}  // namespace
