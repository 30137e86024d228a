// What the looks' tests share: framework look handlers that answer every
// colour index with a colour naming it (red = index, blue = the look), and
// a manager made with the seams of its settings set by the test.
#pragma once

#include <gtest/gtest.h>

#include "forms/looks/ui/VI_Manager.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemColors.h"

namespace forms::test {

class NamingLook : public VLookHandler {
 public:
  explicit NamingLook(SInt32 look) : look_(look) {}
  PackedRGB GetColor(SInt32 index) override {
    return PackedRGB(UInt32(index & 0xFF) | (UInt32(look_ & 0xFF) << 16));
  }

 private:
  SInt32 look_;
};

// The colour a NamingLook answers for an index.
inline RGBColor NamedColor(SInt32 look, SInt32 index) {
  return RGBColor{UInt16((index & 0xFF) * 257), 0, UInt16((look & 0xFF) * 257)};
}

// Installs NamingLooks for looks 1 to 7 and puts back what was there.
class NamingLooks {
 public:
  NamingLooks() {
    for (int look = 0; look < 8; ++look) {
      saved_[look] = Framework().lookHandlers[look];
      Framework().lookHandlers[look] = look == 0 ? nullptr : new NamingLook(look);
    }
  }
  ~NamingLooks() {
    for (int look = 0; look < 8; ++look) {
      delete Framework().lookHandlers[look];
      Framework().lookHandlers[look] = saved_[look];
    }
  }
  NamingLooks(const NamingLooks&) = delete;
  NamingLooks& operator=(const NamingLooks&) = delete;

 private:
  VLookHandler* saved_[8] = {};
};

// The settings a manager reads, set by the test.
struct LookSettings {
  bool structureOpen = false;
  bool hasWindowsLook = false, hasMacLook = false;
  SInt8 windowsLook = -1, macLook = -1;
  bool hasDatabaseLook = true;
  SInt8 databaseLook = 5;
  bool conversionFlagSet = true;
};
inline LookSettings gLookSettings;

// Installs gLookSettings as the manager's sources; the destructor puts back
// the defaults and deletes the manager.
class ScriptedLookSettings {
 public:
  ScriptedLookSettings() {
    gLookSettings = LookSettings{};
    LookSettingsSeams& seams = LookSettingsSources();
    seams.structureOpen = [] { return gLookSettings.structureOpen; };
    seams.readLookPreference = [](SInt16 id, SInt8* byte) {
      if (id == 2 && gLookSettings.hasWindowsLook) *byte = gLookSettings.windowsLook;
      if (id == 3 && gLookSettings.hasMacLook) *byte = gLookSettings.macLook;
    };
    seams.databaseLookByte = [](SInt8* byte) {
      *byte = gLookSettings.databaseLook;
      return gLookSettings.hasDatabaseLook;
    };
    seams.conversionFlagSet = [] { return gLookSettings.conversionFlagSet; };
  }
  ~ScriptedLookSettings() {
    DeleteAppearanceManager();
    LookSettingsSources() = LookSettingsSeams{};
  }
  ScriptedLookSettings(const ScriptedLookSettings&) = delete;
  ScriptedLookSettings& operator=(const ScriptedLookSettings&) = delete;
};

}  // namespace forms::test
