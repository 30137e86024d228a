#include "shell/InitApplication.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cstddef>
#include <cstring>

#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/LowMemoryHandler.h"
#include "framework/system/ScrapFunctions.h"
#include "framework/system/StringLists.h"
#include "framework/system/TextSettings.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/draw/PixelTypes.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/CharacterOrderTables.h"
#include "shell/EngineHooks.h"
#include "shell/ErrorReporting.h"
#include "shell/ExtensionResFiles.h"
#include "shell/OffscreenDrawing.h"
#include "shell/ProcessContextTable.h"
#include "shell/ResourceListening.h"

namespace shell {
namespace {

constexpr SInt16 kSettingsCount = SInt16(kSettingsBytes / 2);
constexpr SInt16 kPluginFolderListId = 10135;
constexpr SInt16 kSymbolListId = 104;
constexpr ResType kTokenizerResType = 'w2mT';
constexpr ResType kDisplayFormatsResType = 'COM#';
constexpr ResType kSortPrefResType = 'TRI2';
constexpr ResType kScriptResType = 'Scrp';

std::array<SInt16, kSettingsCount> gSettings{};
TextMeasureHooks gTextMeasuring;

// The toolbox's family number of the application font.
constexpr SInt16 kApplicationFontFamily = 1;

// The three lines of the interface fonts (settings 1 to 5: font, two sizes,
// the second font and its size).
void MeasureInterfaceLines(ApplicationGlobals& app) {
  app.lines.fill(MeasuredLine{});
  const auto measure = gTextMeasuring.measureLine;
  if (measure == nullptr) return;
  app.lines[kStandardLine] = measure(kApplicationFontFamily, app.interfaceFonts[2]);
  app.lines[kApplicationLine] = measure(kApplicationFontFamily, app.interfaceFonts[1]);
  app.lines[kSecondFontLine] = measure(app.interfaceFonts[3], app.interfaceFonts[4]);
}

// The window text and the two system version flags, noted once.
void MeasureWindowText(ApplicationGlobals& app) {
  const auto measure = gTextMeasuring.measureLine;
  app.windowText = measure ? measure(kWindowTextFont, kWindowTextSize) : MeasuredLine{};
  SInt32 version = 0;
  if (Gestalt('sysv', &version) != noErr) version = 0;
  app.systemVersion10 = version >= 0x1000 ? 1 : 0;
  app.systemVersion103 = version >= 0x1030 ? 1 : 0;
}

// The item count of a string list, 0 when it is missing.
SInt16 CountStringListItems(SInt16 id) {
  Handle list = GetResource('STR#', id);
  if (!list || GetHandleSize(list) < 2) return 0;
  return SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*list)));
}

// Copies up to `limit` bytes of a resource; the bytes copied, 0 when missing.
Size CopyResourceBytes(ResType type, SInt16 id, void* out, Size limit) {
  Handle h = GetResource(type, id);
  if (!h || !*h) return 0;
  const Size n = std::min(GetHandleSize(h), limit);
  BlockMoveData(*h, out, n);
  return n;
}

std::string StringListItem(SInt16 id, SInt16 index) {
  Str255 text;
  GetIndString(text, id, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A closed polygon of three points, its bounding box computed.
Handle MakeTriangle(const std::array<Point, 3>& points) {
  Handle h = NewHandleClear(Size(offsetof(MacPolygon, polyPoints) + sizeof(Point) * points.size()));
  if (h == nullptr) return nullptr;
  auto poly = reinterpret_cast<PolyHandle>(h);
  (*poly)->polySize = SInt16(GetHandleSize(h));
  Rect box{points[0].v, points[0].h, points[0].v, points[0].h};
  for (size_t i = 0; i < points.size(); ++i) {
    (*poly)->polyPoints[i] = points[i];
    box.top = std::min(box.top, points[i].v);
    box.left = std::min(box.left, points[i].h);
    box.bottom = std::max(box.bottom, points[i].v);
    box.right = std::max(box.right, points[i].h);
  }
  (*poly)->polyBBox = box;
  return h;
}

}  // namespace

void CopySystemPatterns() {
  ApplicationGlobals& app = AppGlobals();
  app.systemPatterns.fill({});
  Handle list = GetResource('PAT#', 0);
  if (list == nullptr || GetHandleSize(list) < 2) return;
  const auto* bytes = reinterpret_cast<const UInt8*>(*list);
  const Size held = (GetHandleSize(list) - 2) / Size(sizeof(Pattern));
  const Size count =
      std::min<Size>({SInt16(platform::ReadBE16(bytes)), held, Size(app.systemPatterns.size())});
  for (Size i = 0; i < count; ++i)
    std::memcpy(app.systemPatterns[size_t(i)].data(), bytes + 2 + i * 8, 8);
}

void BuildTrianglePolygons() {
  KillTrianglePolygons();
  ApplicationGlobals& app = AppGlobals();
  // Points as (h, v), the order QuickDraw's calls take them in.
  app.triangles[0] = MakeTriangle({Point{5, 0}, Point{0, 5}, Point{10, 5}});
  app.triangles[1] = MakeTriangle({Point{5, 0}, Point{0, 5}, Point{5, 10}});
}

void KillTrianglePolygons() {
  for (Handle& poly : AppGlobals().triangles) {
    if (poly != nullptr) DisposeHandle(poly);
    poly = nullptr;
  }
}

TextMeasureHooks& TextMeasuring() { return gTextMeasuring; }

void ReadApplicationSettings() {
  gSettings.fill(0);
  Handle h = GetResource(kSettingsResType, 0);
  if (!h || !*h) return;
  const Size n = std::min(GetHandleSize(h), kSettingsBytes);
  const auto* bytes = reinterpret_cast<const UInt8*>(*h);
  for (Size i = 0; i + 1 < n; i += 2)
    gSettings[size_t(i / 2)] = SInt16(platform::ReadBE16(bytes + i));
}

SInt16 ApplicationSetting(SInt16 position) {
  if (position < 1 || position > kSettingsCount) return 0;
  return gSettings[size_t(position - 1)];
}

void SetPluginFolderNames() {
  ApplicationGlobals& app = AppGlobals();
  const std::string mac = StringListItem(kPluginFolderListId, 1).substr(0, 33);
  const std::string win = StringListItem(kPluginFolderListId, 2).substr(0, 33);
  app.pluginFolderMac = mac.empty() ? "ZorO7Z" : mac;
  app.pluginFolderWin = win.empty() ? "WinQ7X" : win;
}

void FillBitMaskTables() {
  ApplicationGlobals& app = AppGlobals();
  for (int i = 0; i < 32; ++i) {
    app.lowMasks[size_t(i)] = 0xFFFFFFFFu >> i;
    app.highMasks[size_t(i)] = ~app.lowMasks[size_t(i)];
  }
}

bool HasBromResource() {
  const bool load = GetResLoad();
  SetResLoad(false);
  Handle h = GetResource('BROM', 128);
  SetResLoad(load);
  return h != nullptr;
}

std::string ApplicationStringText(SInt16 list, SInt16 item) {
  Str255 text{};
  const SInt16 saved = CurResFile();
  if (AppGlobals().applicationResFile > 0) UseResFile(AppGlobals().applicationResFile);
  GetIndStringText(text, list, item);
  UseResFile(saved);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void ShowApplicationNote(SInt16 list, SInt16 item) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "note";
  q.source = "STR# " + std::to_string(list) + " item " + std::to_string(item);
  q.texts = {ApplicationStringText(list, item)};
  IgnoreStatus(platform::Ask(q).result, "a note has only its OK button");
}

bool ApplicationHoldsResource(ResType type, SInt16 id) {
  const SInt16 app = AppGlobals().applicationResFile;
  if (app <= 0) return false;
  const SInt16 saved = CurResFile();
  UseResFile(app);
  const bool load = GetResLoad();
  SetResLoad(false);
  Handle h = Get1Resource(type, id);
  SetResLoad(load);
  UseResFile(saved);
  return h != nullptr;
}

void InitApplication() {
  ApplicationGlobals& app = AppGlobals();
  // 1-3: the XML library; the default look.
  RunStartupStep(StartupStep::kInitXml);
  app.interfaceLook = kDefaultInterfaceLook;
  if (app.applicationResFile <= 0) app.applicationResFile = CurResFile();

  // 4: extension files on top of the application's resources.
  OpenExtensionResFiles();
  RunStartupStep(StartupStep::kInitQDPatterns);

  // 5: tokenizer settings, the text-encoding flag.
  app.tokenizerSettings.fill(0);
  CopyResourceBytes(kTokenizerResType, 128, app.tokenizerSettings.data(),
                    Size(app.tokenizerSettings.size()));
  {
    const bool load = GetResLoad();
    SetResLoad(false);
    app.systemTextEncodingFlag = GetResource('ISLA', 128) != nullptr;
    SetResLoad(load);
  }

  // 6-7: plug-in folders, web defaults.
  SetPluginFolderNames();
  app.webHomePage.clear();
  app.webTimeout = 18000;
  app.webSettings.fill(1);

  // 8: the program-wide state of the engine, language and shell.
  ErrorReports().errorDialogsOn = 1;
  if (auto clear = EngineCalls().clearDataFileBusyMarks) clear();
  app.cacheBase = nullptr;
  app.cacheBytes = 0;
  app.cacheReserve = kCacheReserveBytes;
  app.quitting = app.quitRequested = app.restart = app.finalQuit = 0;
  app.modalEntryCount = 0;
  app.cacheFlushSlot = 0;
  app.shutdownMethodState = 0;
  ResetProcessContextTable();
  platform::gProcessGlobals.processContext = nullptr;
  platform::gProcessGlobals.tableContexts = nullptr;

  // 9: menu bars and the window layer.
  RunStartupStep(StartupStep::kBuildMenuBars);
  RunStartupStep(StartupStep::kStartWindowLayer);
  RunStartupStep(StartupStep::kStartSerialSupport);

  // 10: script support; single-byte unless 'Scrp' 128 says otherwise.
  {
    UInt8 script = 0;
    app.doubleByteScript = CopyResourceBytes(kScriptResType, 128, &script, 1) == 1 && script != 0;
    // The framework's text calls cannot read the shell's globals.
    TextSettings().doubleByteScriptActive = app.doubleByteScript;
  }

  // 11: interface fonts.
  for (SInt16 i = 0; i < 5; ++i) app.interfaceFonts[size_t(i)] = ApplicationSetting(SInt16(1 + i));

  // 12: language defaults.
  LanguageErrorCode() = 0;
  RunStartupStep(StartupStep::kCreateSemaphoreList);
  // From here on a clipboard replaced by anyone else shows as changed.
  GetCurrentScrapRef();
  std::fesetround(FE_TONEAREST);
  app.realTolerance = 1e-06;
  app.mainStringCount = CountStringListItems(8);
  app.symbolStringCount = CountStringListItems(kSymbolListId);
  CopySystemPatterns();
  app.databaseOpen = 0;
  RunStartupStep(StartupStep::kCreateInterprocessVariables);

  // 13: the default print record.
  RunStartupStep(StartupStep::kMakeDefaultPrintRecord);

  // 14: the triangles, language tables and the sort order preference.
  BuildTrianglePolygons();
  app.languageNamesListId = 8;
  app.sortOrderPreference = ReadPreferencesFileWord(kSortPrefResType, 3, 0x4444);
  BuildCharacterOrderTables();
  RunStartupStep(StartupStep::kBuildLanguageTables);

  // 15: the cache reserve and the low-memory handler; no plug-ins yet.
  app.cacheReserve = kCacheReserveBytes;
  ArmLowMemoryHandler();
  app.pluginCount = 0;

  // 16: display formats, the line heights, the decimal separator.
  {
    UInt8 formats[10] = {};
    if (CopyResourceBytes(kDisplayFormatsResType, 8, formats, 10) > 0)
      for (int i = 0; i < 10; ++i) app.displayFormats[size_t(i)] = formats[i];
  }
  MeasureInterfaceLines(app);
  MeasureWindowText(app);
  app.systemDecimalSeparator = '.';  // the C locale the server runs in
  app.decimalSeparatorKnown = 1;

  // 17: short keywords.
  RunStartupStep(StartupStep::kReadShortKeywords);

  // 18: date and time settings, bit masks.
  for (SInt16 i = 0; i < 3; ++i)
    app.dateTimeSettings[size_t(i)] = ApplicationSetting(SInt16(15 + i));
  FillBitMaskTables();

  // 19: scratch handles.
  if (!app.valueScratch) app.valueScratch = NewHandleClear(kValueScratchBytes);
  if (!app.largeScratch) app.largeScratch = NewHandleClear(kLargeScratchBytes);

  // 20-21: the remaining subsystems, proxy settings.
  StartResourceListening();
  RunStartupStep(StartupStep::kStartRemainingSubsystems);
  RunStartupStep(StartupStep::kReadProxySettings);

  // The language's constants come from the application's resources (and
  // the extension files above them).
  LoadConstantsResources();

  // 22: no double buffering until a database asks for it; the cache of
  // interface bitmaps; the method-name table; done.
  SetOffscreenDrawingMode(kOffscreenModeOff);
  StartCachedBitmaps();
  RunStartupStep(StartupStep::kLoadMethodNameTable);
  LastFileError() = noErr;
  app.startupEndTick = TickCount();
  app.startupAndOpeningDone = 1;
}

}  // namespace shell
