// VI_Manager: the appearance manager, sole owner of the seven look handlers.
// It maps look numbers to handlers, keeps the current look (the open
// database's, else the platform default) and the default looks per platform,
// and deletes the handlers at quit. The program-wide VI_* calls below reach
// it without a pointer.
//
// Look numbers: 1 classic, 2 black outlines, 3 grey 3D, 4 Platinum, 5 the
// theme, 6 a second theme handler (the program's own dialogs, and the default
// wherever a look is unset), 7 printing. 0 and -1 stand for the default look
// (macDefaultLook); a number outside -1..7 counts as the default look too.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class VI_Handler;

// The structure layer's answers LoadLookSettings reads (the seams' defaults).
bool StructureIsOpen();
void ReadLookPreference(SInt16 id, SInt8* byte);
bool ReadDatabaseLookByte(SInt8* byte);
bool StructureConversionFlagSet();

// Where LoadLookSettings reads the settings: the structure layer's readers
// above by default. Installed nowhere: the running server keeps the defaults;
// tests replace them and put back the defaults. An empty member is never
// called: every member has its default.
struct LookSettingsSeams {
  // Whether a structure is open.
  bool (*structureOpen)() = &StructureIsOpen;
  // A one-byte structure preference ('Look' 2 or 3) into *byte, untouched
  // when the preference is missing or short.
  void (*readLookPreference)(SInt16 id, SInt8* byte) = &ReadLookPreference;
  // The database look byte ('Look' 128: 0-based, -1 none); false when there
  // is no database look.
  bool (*databaseLookByte)(SInt8* byte) = &ReadDatabaseLookByte;
  // The structure header's conversion flag is non-zero: a missing 'Look' 3
  // then means automatic (6), else look 1 (a converted older structure).
  bool (*conversionFlagSet)() = &StructureConversionFlagSet;
};
LookSettingsSeams& LookSettingsSources();

class VI_Manager {
 public:
  enum { kHandlerSlots = 8, kDefaultLook = 6 };

  // Creates the handlers (looks 3, 5, 4, 2, 1, 7, 6), loads the settings,
  // then opens every handler. A handler that cannot be allocated stays null.
  VI_Manager();
  // Closes and deletes every handler.
  virtual ~VI_Manager();
  VI_Manager(const VI_Manager&) = delete;
  VI_Manager& operator=(const VI_Manager&) = delete;

  // The handler's own look number; null means currentHandler, and the
  // all-bits-set pointer the running platform's look.
  SInt16 GetLookIndex(const VI_Handler* handler) const;
  // Reads the look settings and selects the current handler.
  void LoadLookSettings();
  // -1 and 4 macDefaultLook, 3 windowsDefaultLook, anything else 5.
  SInt16 GetPlatformLook(SInt16 platform) const;
  // The handler of a look (the default one for 0, -1 and numbers outside
  // -1..7); null when its allocation failed.
  VI_Handler* GetHandler(SInt16 look) const;
  // `pointer` when it is one of the manager's handlers, else null (a slot
  // that holds another kind of look handler, or a dead one).
  VI_Handler* KnownHandler(const void* pointer) const;
  // currentHandler := GetHandler(look); nothing is redrawn. A look whose
  // handler is missing keeps the current one.
  void SelectLook(SInt16 look);
  // The initial platform choice of the open-database dialog: 0.
  SInt16 GetDefaultPlatformChoice() const { return 0; }

  VI_Handler* dialogHandler = nullptr;
  VI_Handler* currentHandler = nullptr;
  VI_Handler* handlers[kHandlerSlots] = {};
  SInt16 windowsDefaultLook = 0;
  SInt16 macDefaultLook = 0;

 protected:
  // Makes the handler of a look (tests make failing ones); null on failure.
  virtual VI_Handler* NewHandler(SInt16 look);
  // Construction's steps, for a subclass that changes NewHandler.
  void Build();
  explicit VI_Manager(bool deferBuild) { (void)deferBuild; }
};

// The manager, or null before CreateAppearanceManager and after
// DeleteAppearanceManager.
VI_Manager* GetAppearanceManager();
// Start-up (before any form is drawn) and quit.
void CreateAppearanceManager();
void DeleteAppearanceManager();
// Installs a manager made elsewhere (tests); the previous one is deleted.
void SetAppearanceManager(VI_Manager* manager);

// The program-wide calls: each does nothing (or answers the default) without
// a manager.
SInt16 VI_GetLookIndex(const VI_Handler* handler);
SInt16 VI_GetPlatformLook(SInt16 platform);
void VI_SelectLook(SInt16 look);
// The framework look colour of an index for the handler's look made the
// foreground (or background) colour.
void VI_UseLookColor(SInt16 colorIndex, const VI_Handler* handler);
void VI_UseLookBackColor(SInt16 colorIndex, const VI_Handler* handler);
// A colour kind resolved for the handler's look made the foreground.
void VI_UseLookRGBColor(SInt32 kind, const VI_Handler* handler);
// The colour kind resolved by the handler of `look` (0 and -1: the default).
void VI_GetLookSystemColor(SInt32 kind, RGBColor* out, SInt16 look);
// out := channel-wise (a + b) / 2, summed in 32 bits.
void VI_AverageColors(const RGBColor& a, const RGBColor& b, RGBColor* out);
void VI_ForeColorAverage(const RGBColor& a, const RGBColor& b);

}  // namespace forms
