// Where tip texts come from. A tip is the short help a form object, a list
// box header or a web page shows when the mouse rests on it; the text is
// found by key in a table of 'LiHe' entries, in the 'HEQ7' resources of the
// structure, in an 'STR#' list, or in the companion resource of the object
// that asks (GetTipText runs those look-ups in that order).
//
// Two managers read the tables: the design manager over the structure's
// resources (made when a database opens or is created, gone when it
// closes) and the module manager over the application's own resource file,
// which serves the application's own dialog forms and may be switched to a
// dialog's resource file. Neither draws anything; the tip window is the
// view kit's (debugger/ui/TipWindow.h).
//
// 'LiHe' 0 holds 18-byte entries, big-endian: a length-prefixed text of at
// most 15 characters in 16 bytes, then a 16-bit key. An entry's text is the
// tip itself or a string reference ":list,item" naming an item of an
// 'STR#' list.
#pragma once

#include <memory>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VArrayWord;
class VMacResFile;
class VResourceFile;

namespace debugger {

inline constexpr ResType kTipEntriesType = 'LiHe';
inline constexpr ResType kTipTextType = 'HEQ7';
inline constexpr SInt32 kTipEntrySize = 18;
// Tip texts are at most this long.
inline constexpr SInt32 kMaxTipText = 255;

// Parses ":list,item" (both numbers not 0, nothing else around them) into
// its list id and item number; false for any other text.
bool ParseTipStringRef(ConstStringPtr text, SInt16* list, SInt16* item);

class TipsManager : public VObject {
 public:
  ~TipsManager() override;

  // The tip of a key (or of list and item) into text, a C string cut to
  // size - 1 characters; true when one was found.
  virtual bool GetTip(SInt16 key, SInt16 list, SInt16 item, char* text, SInt32 size,
                      bool resolveReferences) = 0;
  // The same into a length-prefixed string.
  virtual bool GetTipString(SInt16 key, SInt16 list, SInt16 item, StringPtr text) = 0;
  // Keeps the resources open between look-ups; true when this call opened
  // them (false when they already were).
  virtual bool Open();
  virtual void Close();
  virtual void AddKey(SInt16 key);
  virtual bool HasKey(SInt16 key);
  virtual void RemoveKey(SInt16 key);
  // Loads the entry table when it is not loaded (no table: no entries).
  virtual void OpenResources();
  // Releases the entry table, so that the next OpenResources loads it again.
  virtual void CloseResources();

  // The entry text of a key, a C string cut to size - 1; false when no entry
  // has the key. Opens the resources for the look-up when they are not open.
  bool FindEntryText(SInt16 key, char* text, SInt32 size);
  // The list id and item number of a key's entry when its text is a string
  // reference; false for no entry or any other text.
  bool FindEntryRef(SInt16 key, SInt16* list, SInt16* item);

  bool IsOpened() const { return fOpened; }
  SInt32 EntryCount() const { return fEntryCount; }
  VResourceFile* GetResourceFile() const { return fFile; }

 protected:
  // Reads through file; owned makes the manager delete it.
  TipsManager(VResourceFile* file, bool owned);
  // The length-prefixed text (at most 15 characters) of the key's entry.
  bool FindEntry(SInt16 key, StringPtr text);

  VResourceFile* fFile;
  bool fOwnsFile;
  bool fOpened = false;
  Handle fEntries = nullptr;
  SInt32 fEntryCount = 0;
  std::unique_ptr<VArrayWord> fKeys;
};

// The tips the database's designer stored in the structure.
class DesignTipsManager : public TipsManager {
 public:
  DesignTipsManager(VResourceFile* structure, bool owned);

  bool GetTip(SInt16 key, SInt16 list, SInt16 item, char* text, SInt32 size,
              bool resolveReferences) override;
  bool GetTipString(SInt16 key, SInt16 list, SInt16 item, StringPtr text) override;
  // A structure without an entry table is given an empty one first.
  void OpenResources() override;
};

// The tips of the application's own forms, read from the application's
// resource file or from the dialog's own one the manager was switched to.
class ModuleTipsManager : public TipsManager {
 public:
  // Over an open resource file, which the manager does not close.
  explicit ModuleTipsManager(SInt16 refNum);

  // Item `item` of 'STR#' `list` of the current source; the key plays no part.
  bool GetTip(SInt16 key, SInt16 list, SInt16 item, char* text, SInt32 size,
              bool resolveReferences) override;
  bool GetTipString(SInt16 key, SInt16 list, SInt16 item, StringPtr text) override;
  // Reads from another open resource file from now on; nothing when it is
  // the current one.
  void SelectSource(SInt16 refNum);
  SInt16 GetSource() const { return fSource; }

 private:
  VMacResFile* MacFile() const;

  SInt16 fSource;
};

// The two managers of the program (null while they do not exist).
struct TipsState {
  DesignTipsManager* design = nullptr;
  ModuleTipsManager* module = nullptr;
  // Whether tips are shown at all (plug-ins read and change it).
  bool shown = true;
};
TipsState& Tips();

// The design manager over the structure of the database just opened or
// created (replacing one left from an earlier database).
void CreateDesignTips();
void DeleteDesignTips();
// The module manager over the application's resource file.
void CreateModuleTips();
void DeleteModuleTips();

// The tip text of an object: by key from the module manager inside an
// application dialog, else from the design manager; then item `item` of
// 'STR#' `list`; then, outside an active application dialog, the related
// resource ('Fi' for the type's first two characters) of objectResource with
// that id. References between angle brackets are expanded with the object
// resource as context. text receives a C string cut to size - 1; true when
// it is not empty.
bool GetTipText(SInt16 key, SInt16 list, SInt16 item, Handle objectResource, SInt16 id, char* text,
                SInt32 size);

}  // namespace debugger
