// VSystem: the framework's system object (Framework().system), holding the
// international settings that the strings read to write and parse numbers,
// dates and times, and answering today's date and time.
//
// The separators and the date order are those of the international record
// 'itl0' of the platform (read and written through, so the date texts of
// subsystem 2 and the parsers here always agree); the AM and PM markers and
// the clock flags are loaded from it at construction (LoadIntlFormats). The
// boolean texts are 'STR#' 9003 items 1 (false) and 2 (true) of the
// application's resources; the AM and PM texts are 'STR#' 9003 items 1 and 2
// of the framework's own resources (Framework().ownResFile). Both are read on
// first use.
#pragma once

#include <string>
#include <vector>

#include "framework/core/VObject.h"
#include "framework/system/VShape.h"

class VFolder;
class VString;
class VResourceFile;
class VTSMTEDoc;

// Today as VSystem::GetToday answers it: eight signed 16-bit fields.
struct SystemDateTime {
  SInt16 year;
  SInt16 month;      // 1..12
  SInt16 day;        // 1..31
  SInt16 dayOfWeek;  // 0 Sunday .. 6 Saturday
  SInt16 hour;
  SInt16 minute;
  SInt16 second;
  SInt16 reserved;  // 0
};

class VSystem : public VObject {
 public:
  // Date orders: which field comes first, second and third in date text.
  enum DateOrder : SInt32 {
    kMonthDayYear = 0,
    kDayMonthYear = 1,
    kYearMonthDay = 2,
    kMonthYearDay = 3,
    kDayYearMonth = 4,
    kYearDayMonth = 5,
  };

  VSystem();
  ~VSystem() override;

  // Fills today's local date and time from the platform clock.
  void GetToday(SystemDateTime* out) const;
  // Copies the true text (which true) or the false text, Mac Roman.
  void GetBooleanText(Str255 out, bool which);

  // From 'itl0' (without it: "AM" and "PM" markers, both clock flags set):
  // the markers, the 12-hour flag (time cycle not 0) and the hour-zero flag
  // (time cycle not 1). Run at construction.
  void LoadIntlFormats();

  UniChar GetDecimalSeparator() const;
  UniChar GetThousandsSeparator() const;
  UniChar GetDateSeparator() const;
  UniChar GetTimeSeparator() const;
  SInt32 GetDateOrder() const;
  // The markers as length-prefixed Mac Roman text of at most 8 characters.
  ConstStringPtr GetAMMarker() const { return fAMMarker; }
  ConstStringPtr GetPMMarker() const { return fPMMarker; }
  // The marker as written after a time: with a space before it unless it
  // starts with one; empty for an empty marker.
  void GetMarkerSuffix(StringPtr out, bool pm) const;
  bool Is12HourCycle() const { return f12HourCycle; }
  bool IsHourZero() const { return fHourZero; }
  // The AM (or PM) text of the framework's resources, at most 15
  // characters; "AM" and "PM" when the framework has none.
  void GetAMPMText(StringPtr out, bool pm);

  // The separators are single Mac Roman characters.
  void SetDecimalSeparator(UniChar c);
  void SetDateSeparator(UniChar c);
  void SetTimeSeparator(UniChar c);
  void SetDateOrder(SInt32 order);
  // Markers longer than 8 characters are cut.
  void SetMarkers(const char* am, const char* pm);

  // ---- Machine facts, clicks and characters (VSystemServices.cpp).

  // a + r x |b - a| / 65,536 with r from the platform's Random shifted to
  // 0..65,535: from a up to, not including, a + |b - a|.
  static SInt32 RandomInRange(SInt32 a, SInt32 b);
  // Classes of 8-bit Mac Roman characters: 0 printable, 1 letters and digits
  // of names, 2 letters, 3 ASCII identifier characters, 4 ASCII identifier
  // start, 5 digits; any other class accepts nothing.
  static bool IsCharOfClass(UInt8 c, SInt32 charClass);
  // The click number of a mouse-down (1 single, 2 double, 3 triple...): a
  // click counts on from the last when it moved less than 3 pixels each way
  // within the double-click time; otherwise the count restarts. A click at
  // the very place and time of the last is the same click again.
  SInt32 CountClicks(SInt32 h, SInt32 v, UInt32 when);
  // The 'sysv' answer of Gestalt (0 when it has none).
  static SInt32 GetSystemVersion();
  // Font names and numbers over the platform's font table, its hidden
  // families included (the framework's symbol font "%Menu" among them): the
  // number of a name, 0 when unknown; the name of a number, empty when
  // unknown.
  static SInt16 GetFontNumber(const VString& name);
  static void GetFontName(SInt16 number, VString& out);
  // The running program's file; null when it cannot be found.
  static class VFile* GetApplicationFile();
  // Whether any key is down; with ignoreModifiers, keys 56 to 63 and 65 are
  // not counted.
  static bool IsAnyKeyDown(bool ignoreModifiers);
  // There is no colour picker on a server: nothing is chosen.
  bool PickColor(UInt32* packedColor) {
    (void)packedColor;
    return false;
  }

  // The screens and the font lists are the window code's: see
  // framework/ui/VSystemScreens.h and framework/ui/VSystemFonts.h.

  // ---- Serial ports (VSystemSerialPorts.cpp).

  // Empties both lists, then lists every serial port with its number (from
  // 0) and device path. False when the system's device list cannot be read.
  static bool ListSerialPorts(std::vector<SInt32>* numbers, std::vector<std::string>* names);

  // ---- Text input (VSystemTextInput.cpp).

  // Unless forced, nothing happens while some text-input document is active
  // or the framework's own is; otherwise the framework's document is
  // activated.
  void ActivateTextInput(bool force);
  // Forced, or while the framework's document is not the active one, it is
  // deactivated; unforced while it is active, nothing happens.
  void DeactivateTextInput(bool force);
  // The framework's text-input document, made on first use.
  VTSMTEDoc* GetTextInputDocument();

  // ---- File dialogs (VSystemFileDialogs.cpp), run by the navigation
  // dialogs (NavFileDialogs.h): one question each to the platform's
  // Responder (whose daemon policy cancels); an answer names the chosen item
  // by colon path and must name one the dialog could have offered. A
  // default location is offered only when it exists. Each answers a new
  // object that the caller owns, or null when cancelled.

  // preferenceKey names where the dialog keeps its last folder (0: none).
  static VFile* GetFileDialog(const std::string& message, VFolder* defaultLocation,
                              UInt32 preferenceKey = 0);
  static VFile* PutFileDialog(const std::string& message, const std::string& defaultName,
                              VFolder* defaultLocation);
  static VFolder* GetFolderDialog(const std::string& message, VFolder* defaultLocation);
  // The open dialog described by 'FGET' id of the file (its message and its
  // filters); *chosenType receives the default type of the filter picked
  // (the default one unless the answer picked another), 0 when there is
  // none.
  static VFile* GetFileDialogFromResource(VResourceFile* file, SInt16 id, OSType* chosenType,
                                          VFolder* defaultLocation);
  // The save dialog described by 'FPUT' id, proposing the name, starting in
  // the default file's folder.
  static VFile* PutFileDialogFromResource(const std::string& name, VResourceFile* file, SInt16 id,
                                          OSType* chosenType, VFile* defaultFile);
  // The same with the 'FGET' or 'FPUT' resource found by its name.
  static VFile* GetFileDialogFromNamedResource(VResourceFile* file, const std::string& resourceName,
                                               OSType* chosenType, VFolder* defaultLocation);
  static VFile* PutFileDialogFromNamedResource(const std::string& name, VResourceFile* file,
                                               const std::string& resourceName, OSType* chosenType,
                                               VFile* defaultFile);

  // ---- The file-type map: four parallel columns, positions from 1, tying
  // the framework's type codes to native file types and name extensions.
  // '????' stands for any type: every lookup answers it unchanged.
  // Implemented in VSystemFileTypeMap.cpp.

  // Appends the rows of every 'FMAP' resource of the framework's resource
  // file, in id order, then the row '????', '????', 0, false.
  void LoadFileTypeMap();
  bool IsRegisteredType(OSType type) const;
  // Of the first row with the type code; 0 when no row has it.
  OSType GetNativeFileType(OSType type) const;
  OSType GetExtensionCodeForType(OSType type) const;
  bool GetFileTypeFlag(OSType type) const;
  // Type code of the first row with the extension code; 0 when none.
  OSType GetTypeForExtension(OSType extension) const;
  // Type code of the first row with the native type; 0 when none.
  OSType GetTypeForNativeType(OSType nativeType) const;
  // The type code of a file found on disk with native type t, by its name's
  // extension for 'TEXT' files; 0 (or 'TEXT') when nothing matches.
  OSType MapFileType(OSType nativeType, bool flag, const std::string* name) const;
  // Position of the type's row, appended (flag false) when it is new.
  SInt32 RegisterFileType(OSType type, OSType extension, OSType nativeType);
  // Append a row under a generated type code and answer that code.
  OSType RegisterNativeType(OSType nativeType);
  OSType RegisterExtension(OSType extension);
  // Deletes the first row with the type code; later rows move up.
  void UnregisterFileType(OSType type);
  SInt32 CountFileTypes() const { return SInt32(fTypeCodes.size()); }
  // Trailing spaces become zero bytes, a leading '.' goes, and a code with
  // anything but digits and capitals is upper-cased.
  static void NormalizeTypeCode(OSType* code);
  // Up to four characters after a '.' among the last six of the name (not
  // the last), normalised; 0 when the name has no extension.
  static OSType ExtensionCodeFromName(const std::string& name);

 private:
  SInt32 FindTypeRow(OSType type) const;  // index from 0, -1 when absent
  OSType NextGeneratedTypeCode() const;
  void AppendFileTypeRow(OSType type, OSType nativeType, OSType extension, bool flag);

  SInt32 fLastClickH = -32000;
  SInt32 fLastClickV = -32000;
  UInt32 fLastClickTime = 0;
  SInt32 fClickCount = 0;

  VTSMTEDoc* fTextInputDoc = nullptr;

  std::vector<OSType> fTypeCodes;
  std::vector<OSType> fNativeTypes;
  std::vector<OSType> fExtensionCodes;
  std::vector<bool> fTypeFlags;

  unsigned char fAMMarker[9] = {0};
  unsigned char fPMMarker[9] = {0};
  bool f12HourCycle = true;
  bool fHourZero = true;
  unsigned char fAMText[16] = {0};
  unsigned char fPMText[16] = {0};
  bool fBooleanTextsLoaded = false;
  Str255 fFalseText = {0};
  Str255 fTrueText = {0};
};
