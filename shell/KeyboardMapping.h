// The keyboard-mapping file "KeyboardMapping.xml": the application's file of
// keyboard and language settings, in the extensions folder.
//
// It serves two readers. Before the framework starts, the entry point reads
// the forced dialect from it (element "ForceDialect" under the document
// element, set by hand and never written). Afterwards the framework's keyboard
// manager asks, through the host calls served here, for the keyboard settings
// it holds, and asks for them to be written back when it had to fall back to
// its built-in table. Both routes resolve the file in the one folder that
// KeyboardMappingFolder answers.
//
// Layout (node paths of the XML preference files):
//   /KeyboardMapping                     comment: one "DC_NAME = code" line per
//                                        built-in dialect
//   /KeyboardMapping/Version             settings version (read default -1)
//   /KeyboardMapping/Enable_Keyboard_Switching   0 disables switching (1)
//   /KeyboardMapping/KeyBoardSync        keyboard sync (-1)
//   /KeyboardMapping/Mapping/Keyboard[n] DialectCode, DialectName,
//                                        MappingMode ("None", "By Name",
//                                        "By ID"), KeyboardID, KeyboardName
// Every failure while reading degrades to the defaults.
#pragma once

#include <string>

#include "framework/system/HostCallback.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/MacTypes.h"

class VKeyboardSettings;
class VKeyboardSettingsV2;

// The colon path (with its trailing ':') of the folder that holds the file:
// the one set by SetKeyboardMappingFolder, else the folder "Q7 Extensions"
// two levels above the running program.
std::string KeyboardMappingFolder();
// Overrides the folder (empty restores the default).
void SetKeyboardMappingFolder(const std::string& colonFolder);

// The "ForceDialect" value (the first child of the document element with that
// name in any letter case whose first child is a text holding a decimal
// number), or -2 when there is none or it cannot be read.
SInt16 ReadForcedDialect();

// A new keyboard-settings handle (layout in framework/system/VKeyboardManager.h)
// filled from the file: version -1, switching 1, sync -1 and no entries when
// the file gives none. Null only when memory is short.
Handle ReadKeyboardMappingHandle();
// Frees such a handle and its entries.
void DisposeKeyboardMappingHandle(Handle settings);
// A new older-form settings object filled from the file (its keyboard sync is
// not carried over).
VKeyboardSettings* NewKeyboardSettingsObject();
// Writes the settings to the file; nothing without settings. Answers the
// framework file code of the save (0 on success); a file that cannot be
// loaded is left as it is.
SInt16 SaveKeyboardMapping(const VKeyboardSettingsV2* settings);

// Serves the host selectors 591, 592, 598 and 599 (given negated or not) with
// the object or handle in the block's result slot. False for other selectors.
bool ServeKeyboardMappingCall(SInt32 selector, HostParamBlock* block);

// A "Keyboard" element of the mapping list: fields 1 DialectCode,
// 2 DialectName, 3 MappingMode, 4 KeyboardID, 5 KeyboardName.
class VXmlKeyboardMapping : public VXmlComplexNode {
 public:
  VXmlKeyboardMapping();
  ~VXmlKeyboardMapping() override;

  VXmlComplexNode* NewInstance() const override;
  bool GetFieldName(SInt32 field, std::string* out) const override;
  // Decimal numbers; the mode as "None", "By Name" or "By ID" (another mode
  // leaves out as it was).
  bool GetFieldValue(SInt32 field, std::string* out) const override;
  // Numbers take the text's first 14 characters in decimal (non-numeric text
  // gives 0); the mode is 1 for "By Name" and 2 for "By ID" in any letter
  // case, else 0.
  bool SetFieldValue(SInt32 field, const std::string& value) override;

  std::string keyboardName;
  SInt32 keyboardId = 0;
  SInt32 dialect = 0;
  std::string dialectName;
  SInt16 mode = 0;
};
