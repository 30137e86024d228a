/*
 * Builds and owns the look handlers, works out from stored settings which one is current, and
 * answers colour requests through them. Building fills the numbered slots, reads the preferences
 * and the database's look byte, selects the current handler and then opens them all. The settings
 * are read through a replaceable set of functions. The free functions at the end work on one
 * global manager, and without one they return fixed looks or do nothing.
 */
#include "forms/looks/ui/VI_Manager.h"

#include <cstdint>
#include <new>

#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Looks.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/SystemColors.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"

namespace forms {

namespace {

constexpr ResType kLookResType = 0x4C6F6F6B;            // 'Look'
constexpr ResType kStructurePrefsResType = 0x50525137;  // 'PRQ7'
// Id 128 is looked up in the open structure, ids 2 and 3 among the preference resources.
constexpr SInt16 kDatabaseLookId = 128;
constexpr SInt16 kWindowsLookId = 2;
constexpr SInt16 kMacLookId = 3;
// The database look byte before any database is open: look 6.
constexpr SInt8 kNoDatabaseLookByte = 5;

VI_Manager* gManager = nullptr;

// Look numbers outside -1..7 count as the default look.
bool IsDefaultLook(SInt16 look) { return look <= 0 || look >= VI_Manager::kHandlerSlots; }

}  // namespace

bool StructureIsOpen() { return CurPseudoResFile() != 0; }

void ReadLookPreference(SInt16 id, SInt8* byte) {
  // Reads into a copy, so a failed read leaves the caller's default in place.
  SInt8 read = *byte;
  if (ReadPrefResource(kLookResType, id, &read, 1, true) == noErr) *byte = read;
}

// Returns true on every path, with look byte 5 standing in when no usable resource is found.
bool ReadDatabaseLookByte(SInt8* byte) {
  *byte = kNoDatabaseLookByte;
  if (!StructureIsOpen()) return true;
  Handle look = GetPseudoResource(kLookResType, kDatabaseLookId, false);
  if (look != nullptr && *look != nullptr && GetHandleSize(look) >= 1) *byte = SInt8(**look);
  return true;
}

// The flag byte of the structure's header record ('PRQ7' 0). A record
// missing or too short to hold it is none the conversion wrote (which
// always leaves the whole header): it counts as made by this version.
bool StructureConversionFlagSet() {
  if (!StructureIsOpen()) return true;
  Handle header = GetPseudoResource(kStructurePrefsResType, 0, false);
  // The flag is read at index kPrMadeByThisVersion, so a record of exactly that size is still one
  // byte too short.
  if (header == nullptr || *header == nullptr || GetHandleSize(header) <= kPrMadeByThisVersion)
    return true;
  return (*header)[kPrMadeByThisVersion] != 0;
}

LookSettingsSeams& LookSettingsSources() {
  // One shared set handed out by reference, so a changed source stays in force for later loads.
  static LookSettingsSeams seams;
  return seams;
}

VI_Manager::VI_Manager() { Build(); }

// The order matters: LoadLookSettings selects a look, which needs the slots and the dialog handler
// in place, and the handlers are opened only once the current look is known.
void VI_Manager::Build() {
  static constexpr SInt16 kOrder[] = {3, 5, 4, 2, 1, 7, 6};
  for (SInt16 look : kOrder) handlers[look] = NewHandler(look);
  dialogHandler = handlers[6];
  LoadLookSettings();
  for (VI_Handler* handler : handlers)
    if (handler != nullptr) handler->Open();
}

// Each handler is closed before it is deleted. The dialog and current handlers point into the
// slots, so they are only cleared.
VI_Manager::~VI_Manager() {
  for (VI_Handler*& handler : handlers) {
    if (handler == nullptr) continue;
    handler->CloseLook();
    delete handler;
    handler = nullptr;
  }
  dialogHandler = currentHandler = nullptr;
}

VI_Handler* VI_Manager::NewHandler(SInt16 look) {
  switch (look) {
    case 1: return new VI_Handler_MacOS;
    case 2: return new VI_Handler_311;
    case 3: return new VI_Handler_2000;
    case 4: return new VI_Handler_Platinum;
    case 5:
    case 6: return new VI_Handler_MacTheme;
    case 7: return new VI_Handler_Printer;
    default: return nullptr;
  }
}

// Null means the current handler. The all-ones pointer is a marker for platform -1's look and must
// be caught before the call through the handler.
SInt16 VI_Manager::GetLookIndex(const VI_Handler* handler) const {
  if (handler == nullptr) handler = currentHandler;
  if (reinterpret_cast<std::uintptr_t>(handler) == ~std::uintptr_t(0)) return GetPlatformLook(-1);
  return handler != nullptr ? handler->GetLookNumber() : SInt16(kDefaultLook);
}

void VI_Manager::LoadLookSettings() {
  LookSettingsSeams& sources = LookSettingsSources();
  if (!sources.structureOpen()) {
    windowsDefaultLook = macDefaultLook = kDefaultLook;
  } else {
    SInt8 windowsLook = -1;
    sources.readLookPreference(kWindowsLookId, &windowsLook);
    windowsDefaultLook = windowsLook == -1 ? SInt16(kDefaultLook) : SInt16(windowsLook);
    // With the conversion flag clear, look 1 is the start value for the mac preference; with it
    // set, the start value -1 leads to kDefaultLook.
    SInt8 macLook = sources.conversionFlagSet() ? SInt8(-1) : SInt8(1);
    sources.readLookPreference(kMacLookId, &macLook);
    macDefaultLook = macLook == -1 ? SInt16(kDefaultLook) : SInt16(macLook);
  }
  SInt8 byte = 0;
  if (!sources.databaseLookByte(&byte)) {
    SelectLook(-1);
    return;
  }
  // Stored bytes count from 0 and looks from 1, so byte 5 selects look 6. Negative bytes pass
  // unchanged.
  const SInt16 look = byte >= 0 ? SInt16(byte + 1) : SInt16(byte);
  SelectLook(look);
  // Any look but -1 overrides both preferences. It happens after SelectLook, which may still need
  // the mac preference to resolve a number out of range.
  if (look != -1) windowsDefaultLook = macDefaultLook = look;
}

SInt16 VI_Manager::GetPlatformLook(SInt16 platform) const {
  switch (platform) {
    case -1:
    case 4: return macDefaultLook;
    case 3: return windowsDefaultLook;
    default: return 5;
  }
}

// Resolves in two steps: look 0 becomes macDefaultLook, and if that is, say, -2, it becomes
// kDefaultLook. The result is null if the slot is empty.
VI_Handler* VI_Manager::GetHandler(SInt16 look) const {
  if (IsDefaultLook(look)) look = macDefaultLook;
  // A stored preference outside 1..7 is the default of defaults.
  if (IsDefaultLook(look)) look = kDefaultLook;
  return handlers[look];
}

// The pointer is only compared and never followed, so any address may be asked about.
VI_Handler* VI_Manager::KnownHandler(const void* pointer) const {
  if (pointer == nullptr) return nullptr;
  for (VI_Handler* handler : handlers)
    if (handler != nullptr && handler == pointer) return handler;
  return nullptr;
}

void VI_Manager::SelectLook(SInt16 look) {
  VI_Handler* handler = GetHandler(look);
  // A handler whose allocation failed is answered by the current one, and
  // the first selection by the dialog handler, so currentHandler is never
  // left null while one exists.
  if (handler == nullptr) handler = currentHandler != nullptr ? currentHandler : dialogHandler;
  // Last resort: the first filled slot.
  if (handler == nullptr)
    for (VI_Handler* any : handlers)
      if (any != nullptr) {
        handler = any;
        break;
      }
  currentHandler = handler;
}

VI_Manager* GetAppearanceManager() { return gManager; }

void CreateAppearanceManager() {
  // The global is set only after the constructor returns, so VI_ functions called while the
  // handlers open still find no manager here.
  if (gManager == nullptr) gManager = new VI_Manager;
}

void DeleteAppearanceManager() {
  delete gManager;
  gManager = nullptr;
}

// Takes ownership of the manager passed in. Setting the same one again must not delete it.
void SetAppearanceManager(VI_Manager* manager) {
  if (gManager != manager) delete gManager;
  gManager = manager;
}

SInt16 VI_GetLookIndex(const VI_Handler* handler) {
  return gManager != nullptr ? gManager->GetLookIndex(handler) : SInt16(VI_Manager::kDefaultLook);
}

SInt16 VI_GetPlatformLook(SInt16 platform) {
  return gManager != nullptr ? gManager->GetPlatformLook(platform) : SInt16(5);
}

void VI_SelectLook(SInt16 look) {
  if (gManager != nullptr) gManager->SelectLook(look);
}

namespace {

// False means the look has no such colour, and then the output is not written, so the callers
// below leave the port's colour alone.
bool LookColor(SInt16 index, const VI_Handler* handler, RGBColor* out) {
  VLookHandler* look = GetLookHandler(VI_GetLookIndex(handler));
  if (look == nullptr) return false;
  const PackedRGB packed = look->GetColor(index);
  if (packed == kNoPackedRGB) return false;
  PackedRGBToRGBColor(packed, out);
  return true;
}

}  // namespace

void VI_UseLookColor(SInt16 colorIndex, const VI_Handler* handler) {
  RGBColor color;
  if (LookColor(colorIndex, handler, &color)) RGBForeColor(&color);
}

void VI_UseLookBackColor(SInt16 colorIndex, const VI_Handler* handler) {
  RGBColor color;
  if (LookColor(colorIndex, handler, &color)) RGBBackColor(&color);
}

void VI_UseLookRGBColor(SInt32 kind, const VI_Handler* handler) {
  RGBColor color;
  // Starts from the current colour, because a kind that no look answers leaves it unchanged and
  // the port then keeps what it had.
  GetForeColor(&color);
  VI_GetLookSystemColor(kind, &color, VI_GetLookIndex(handler));
  RGBForeColor(&color);
}

void VI_GetLookSystemColor(SInt32 kind, RGBColor* out, SInt16 look) {
  if (gManager == nullptr) return;
  VI_Handler* handler = gManager->GetHandler(look);
  if (handler == nullptr) handler = gManager->currentHandler;
  if (handler != nullptr) handler->GetSystemColor(kind, out);
}

void VI_AverageColors(const RGBColor& a, const RGBColor& b, RGBColor* out) {
  // Widened to 32 bits because the sum of two components can pass 0xFFFF: 0xFFFF + 0xFFFF is
  // 0x1FFFE, and half of that is 0xFFFF again. Odd sums round down.
  const auto mean = [](UInt16 x, UInt16 y) { return UInt16((UInt32(x) + UInt32(y)) / 2); };
  *out = RGBColor{mean(a.red, b.red), mean(a.green, b.green), mean(a.blue, b.blue)};
}

void VI_ForeColorAverage(const RGBColor& a, const RGBColor& b) {
  RGBColor mean;
  VI_AverageColors(a, b, &mean);
  RGBForeColor(&mean);
}

}  // namespace forms
