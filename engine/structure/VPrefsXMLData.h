// The data file's XML preferences: a UTF-8 XML document kept in the data
// file's own blocks (length at header offset 24, data address at offset 28,
// -1 none). The data file names its structure there
// ("/PreferencesQ7/PreferencesDatabase/StructurePath") and keeps its pairing
// key ("/PreferencesQ7/PreferencesDatabase/WEDD"). One object serves the open
// data file; it is read on first use and dropped when the data file closes.
//
// A text that does not parse is discarded (its space freed) and an empty
// document takes its place; a read error disables the object (state -1)
// until the data file closes. A new text is written to its place before the
// header points to it, and the space it replaces is freed last, so the
// header never names a half-written text.
#pragma once

#include <memory>
#include <string>

#include "framework/core/VObject.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/MacTypes.h"

constexpr const char* kPrefsStructurePathNode = "/PreferencesQ7/PreferencesDatabase/StructurePath";
constexpr const char* kPrefsPairingKeyNode = "/PreferencesQ7/PreferencesDatabase/WEDD";
// The identity of the structure the data file belongs to (16 hexadecimal
// digits; StructureDataPairing.h).
constexpr const char* kPrefsStructureIdentityNode =
    "/PreferencesQ7/PreferencesDatabase/StructureIdentity";

class VPrefsXMLData : public VObject {
 public:
  enum State : SInt16 { kUsable = 0, kReadFailed = -1, kNoSpace = -3 };

  VPrefsXMLData() = default;
  ~VPrefsXMLData() override = default;

  // A node's text (UTF-8); false when there is none or the object is disabled.
  bool GetString(const std::string& path, std::string* out);
  // Sets a node and writes the document back into the data file; noErr or
  // the error (the state tells a lasting failure).
  [[nodiscard]] OSErr SetString(const std::string& path, const std::string& text);
  // Frees the stored text: its block, then address -1 and length 0 in the header.
  [[nodiscard]] OSErr FreeText();
  SInt16 GetState() const { return state_; }

 private:
  [[nodiscard]] OSErr Load();
  [[nodiscard]] OSErr Write(const std::string& text);

  std::unique_ptr<VXmlPrefs> document_;
  SInt32 busy_ = 0;
  SInt16 state_ = kUsable;
};

// The object of the open data file, made on first use; null when no data
// file is open.
VPrefsXMLData* DataFilePrefs();

// The pairing key (a Mac Roman text of up to 255 characters) and the
// structure's colon path kept in the data file. Reads answer 0 or -1
// (none); writes 0 or -1.
[[nodiscard]] OSErr GetDataPairingKey(std::string* key);
[[nodiscard]] OSErr SetDataPairingKey(const std::string& key);
[[nodiscard]] OSErr GetStructurePath(std::string* path);
[[nodiscard]] OSErr SetStructurePath(const std::string& path);
