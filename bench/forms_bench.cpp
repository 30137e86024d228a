// Forms at run time, with the hooks the server installs (the forms' method
// seams and the debug log's lines, the log closed):
//   - BM_LoadForm: a compact form of 500 variables on one page, each with an
//     object method of its own, loaded by id into a fresh form context with
//     its run-time objects (the disposal afterwards is not timed);
//   - BM_DispatchFormEvent: one click (form event 4) dispatched through that
//     form, whose objects hold their methods from an earlier event: the
//     form's mask, then for each object its mask, its entry on the call
//     chain, the debug log's object lines and its empty method; the form has
//     no form method and no table, so no trigger;
//   - BM_InterpreterAlone, the peer: the language running the same 500 empty
//     methods one after the other as it runs a method it calls, each on a
//     call chain entry of its own, with a result and no form object.
// The dispatch should take at most 1.5 times the peer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/DebugLogServices.h"
#include "app/FormsRuntimeServices.h"
#include "bench/LanguageBenchSupport.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace {

constexpr int kObjects = 500;
constexpr SInt16 kFormId = 4000;
constexpr SInt16 kFirstMethodId = 5000;
constexpr UInt8 kClickEvent = 4;

// A structure in memory with the form and its 500 methods of one empty line,
// one process with its call chain and variable tables, and what the cases
// run prepared: the form loaded into a context whose objects have run once
// (so they hold their methods, as after a form's first event), and the same
// methods loaded for the peer. An empty `failure` says all went well.
struct World : BenchLanguageProcess {
  struct Method {
    SInt16 id;
    Handle code;
    SInt16 lines;
  };
  forms::VFormContext* context = nullptr;
  std::vector<Method> methods;
  std::string failure;

  World() {
    app::InstallDebugLogServices();
    app::InstallFormsRuntimeServices();

    forms::test::Bytes form = forms::test::FormHead(1);
    for (int i = 0; i < kObjects; ++i) {
      const SInt16 id = SInt16(kFirstMethodId + i);
      language::test::MethodBuilder method;
      method.Add(language::test::LineBuilder());
      AddPseudoResource(method.ResourceData(), language::kMethodCodeType, id);
      const SInt16 top = SInt16(i * 22);
      form.Append(forms::test::VariableItem("v" + std::to_string(i), 0, 12, 0, "", top,
                                            SInt16(top + 20), 3, id));
      methods.push_back(Method{id, nullptr, 0});
    }
    form.Step(0);
    Handle bytes = nullptr;
    PtrToHand(form.b.data(), &bytes, Size(form.b.size()));
    AddPseudoResource(bytes, forms::kFormResourceType, kFormId);

    context = new forms::VFormContext(nullptr, false);
    if (!context->LoadFormById(kFormId, 0, nullptr)) {
      failure = "the form did not load";
      return;
    }
    if (MethodsRunBy([&] { context->DispatchFormEvent(kClickEvent, false); }) != kObjects) {
      failure = "the click did not reach every object's method";
      return;
    }
    for (Method& m : methods) m.code = language::LoadMethodResource(m.id, &m.lines, nullptr);
    if (MethodsRunBy([&] { RunMethodsAlone(); }) != kObjects) failure = "not every method ran";
  }

  ~World() {
    delete context;
    for (const Method& m : methods)
      if (m.code != nullptr) language::DisposeMethodLines(m.code);
    app::RemoveFormsRuntimeServices();
    language::DebugLog() = language::DebugLogHooks{};
    Release();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The peer: each method run as the language runs a method it calls, on
  // a call chain entry of its own, with a result and no form object.
  void RunMethodsAlone() {
    for (const Method& m : methods) {
      debugger::PushProcDesc(m.id, true);
      language::MethodResult result;
      language::CallObjectMethod(m.code, m.lines, nullptr, kClickEvent, 0, result.Parameters(),
                                 m.id);
      debugger::PopCodeDesc();
    }
  }

  // The methods the language ran while `run` ran, counted through the debug
  // log's method lines.
  template <typename Run>
  static int MethodsRunBy(Run run) {
    language::DebugLogHooks& log = language::DebugLog();
    const auto kept = log.beginMethod;
    static int counted;
    counted = 0;
    log.beginMethod = [](SInt16) { ++counted; };
    run();
    log.beginMethod = kept;
    return counted;
  }
};
World& TheWorld() {
  static World world;
  return world;
}

bool Ready(benchmark::State& state) {
  if (TheWorld().failure.empty()) return true;
  state.SkipWithError(TheWorld().failure.c_str());
  return false;
}

void BM_LoadForm(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    auto* context = new forms::VFormContext(nullptr, false);
    const bool loaded = context->LoadFormById(kFormId, 0, nullptr);
    state.PauseTiming();
    delete context;
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the form did not load");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_DispatchFormEvent(benchmark::State& state) {
  if (!Ready(state)) return;
  forms::VFormContext& context = *TheWorld().context;
  for (auto _ : state) {
    context.DispatchFormEvent(kClickEvent, false);
    if (shell::LanguageErrorCode() != 0) {
      state.SkipWithError("a method failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_InterpreterAlone(benchmark::State& state) {
  if (!Ready(state)) return;
  World& world = TheWorld();
  for (auto _ : state) {
    world.RunMethodsAlone();
    if (shell::LanguageErrorCode() != 0) {
      state.SkipWithError("a method failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BM_LoadForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DispatchFormEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpreterAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Pictures to GIF:
//   - BM_ConvertPictureToGif: a 1024 x 768 picture of filled and framed
//     shapes in eight colours converted to GIF data (played into an 8-bit
//     world of the standard table, then written by the one GIF writer);
//   - BM_GiflibEncodeAlone, the peer: giflib encoding the same 8-bit pixels
//     from memory, so the difference is the drawing and the copy.
// The conversion should take at most 1.5 times the peer.
#include <gif_lib.h>

#include <cstring>

#include "forms/runtime/PictureGifConversion.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr SInt16 kGifWidth = 1024;
constexpr SInt16 kGifHeight = 768;

struct GifWorld {
  std::vector<UInt8> pict;
  std::vector<UInt8> indexes;  // the picture played at 8 bits, rows top first
  std::vector<RGBColor> table;
  std::string failure;

  GifWorld() {
    const Rect frame{0, 0, kGifHeight, kGifWidth};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 8, &frame, nullptr, nullptr, 0) != noErr) {
      failure = "no 8-bit world";
      return;
    }
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    PicHandle picture = OpenPicture(&frame);
    static const RGBColor kColours[8] = {
        {0xFFFF, 0, 0},      {0, 0xFFFF, 0},      {0, 0, 0xFFFF},           {0xFFFF, 0xFFFF, 0},
        {0, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0xFFFF}, {0x3333, 0x3333, 0x3333}, {0, 0, 0}};
    for (int i = 0; i < 64; ++i) {
      const SInt16 left = SInt16((i % 8) * 128), top = SInt16((i / 8) * 96);
      const Rect r{top, left, SInt16(top + 80), SInt16(left + 112)};
      RGBForeColor(&kColours[i % 8]);
      if (i % 3 == 0)
        PaintOval(&r);
      else
        PaintRect(&r);
      RGBForeColor(&kColours[7]);
      FrameRect(&r);
    }
    ClosePicture();
    const auto* bytes = reinterpret_cast<const UInt8*>(*picture);
    pict.assign(bytes, bytes + GetHandleSize(reinterpret_cast<Handle>(picture)));
    EraseRect(&frame);
    DrawPicture(picture, &frame);
    KillPicture(picture);
    SetGWorld(savedPort, savedDevice);
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    for (SInt32 y = 0; y < kGifHeight; ++y)
      indexes.insert(indexes.end(), base + SInt64(y) * GetPixRowBytes(pm),
                     base + SInt64(y) * GetPixRowBytes(pm) + kGifWidth);
    const ColorTable& colours = **(**pm).pmTable;
    for (int i = 0; i <= colours.ctSize; ++i) table.push_back(colours.ctTable[i].rgb);
    DisposeGWorld(world);
  }
};
GifWorld& TheGifWorld() {
  static GifWorld world;
  return world;
}

int GifToVector(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<UInt8>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

void BM_ConvertPictureToGif(benchmark::State& state) {
  const GifWorld& w = TheGifWorld();
  if (!w.failure.empty()) {
    state.SkipWithError(w.failure.c_str());
    return;
  }
  std::vector<UInt8> out;
  for (auto _ : state) {
    if (forms::ConvertPictureToGifBytes(w.pict.data(), SInt64(w.pict.size()), &out) != noErr) {
      state.SkipWithError("the conversion failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
  state.SetItemsProcessed(state.iterations() * kGifWidth * kGifHeight);
}

void BM_GiflibEncodeAlone(benchmark::State& state) {
  const GifWorld& w = TheGifWorld();
  if (!w.failure.empty()) {
    state.SkipWithError(w.failure.c_str());
    return;
  }
  GifColorType colours[256] = {};
  for (size_t i = 0; i < w.table.size() && i < 256; ++i)
    colours[i] = GifColorType{GifByteType(w.table[i].red >> 8), GifByteType(w.table[i].green >> 8),
                              GifByteType(w.table[i].blue >> 8)};
  std::vector<UInt8> out;
  std::vector<GifPixelType> row(kGifWidth);
  for (auto _ : state) {
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifToVector, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kGifWidth, kGifHeight, 8, 0, map);
    const GifByteType control[4] = {0x01, 0, 0, 0};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, 0, 0, kGifWidth, kGifHeight, false, nullptr);
    for (SInt32 y = 0; y < kGifHeight; ++y) {
      std::memcpy(row.data(), w.indexes.data() + size_t(y) * kGifWidth, kGifWidth);
      EGifPutLine(gif, row.data(), kGifWidth);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
  state.SetItemsProcessed(state.iterations() * kGifWidth * kGifHeight);
}

BENCHMARK(BM_ConvertPictureToGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibEncodeAlone)->Unit(benchmark::kMillisecond);

}  // namespace
