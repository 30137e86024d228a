// What a file dialog lets the user choose. A filter set (VFileDialogFilter)
// holds the dialog's texts, options and the entries of its type pop-up; each
// entry (VFileFilter) names a description, the framework's registered type
// codes (see the file-type map of VSystem) with a companion code each (the
// creator used when saving with that type), and type identifier strings.
// A single VFileFilter also serves the folder iterator as its type filter.
//
// Filter sets come from their callers' lists or from the dialog resources:
// 'FGET' (open), big-endian: flags (1), unused (1), location h, v (2 + 2),
// message (32-byte string reference), default position (2), count (2), then
// per entry a description (32-byte string reference), the main type (4), a
// count n (2) and n further types (4 each). 'FPUT' (save): the same header
// with its own flags, then entries of 44 bytes: description, default type,
// type, companion code. A default position below 0 or above the count means
// 1; 0 means no entry is preselected.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/VObject.h"
#include "framework/system/VFileIterator.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

class VFolder;
class VResourceFile;
class VFileDialogFilter;

class VFileFilter : public VObject {
 public:
  VFileFilter() = default;
  // The type, when not 0, is added with AddType; it becomes the default type
  // whether registered or not.
  VFileFilter(const std::string& description, OSType type, OSType companion);
  ~VFileFilter() override;

  // Appends the type and its companion code when the file-type map knows
  // the type; the first one added becomes the default type when none is set.
  void AddType(OSType type, OSType companion);

  // Whether a file of this name and native type (0 when unknown) may be
  // chosen. With native type 0, or when the set accepts name matching, the
  // name's extension decides too.
  virtual bool MatchesNameAndType(const std::string& name, OSType nativeType,
                                  const VFileDialogFilter* set) const;
  // The same for an item on disk, by its Finder type and its name's
  // extension. An item whose catalog information cannot be read matches.
  virtual bool MatchesFSRef(const FSRef& ref, const VFileDialogFilter* set) const;
  // 1-based; empty outside the list.
  virtual std::string GetTypeIdentifierAt(SInt32 position) const;
  virtual SInt32 GetTypeIdentifierCount() const { return SInt32(fIdentifiers.size()); }
  // Appends a copy (cut at 255 characters).
  virtual void AddTypeIdentifier(const std::string& identifier);

  const std::string& GetDescription() const { return fDescription; }
  void SetDescription(const std::string& description);
  OSType GetDefaultType() const { return fDefaultType; }
  void SetDefaultType(OSType type) { fDefaultType = type; }
  const std::vector<OSType>& GetTypes() const { return fTypes; }
  const std::vector<OSType>& GetCompanions() const { return fCompanions; }

 private:
  std::string fDescription;  // at most 63 characters
  OSType fDefaultType = 0;
  std::vector<OSType> fTypes;
  std::vector<OSType> fCompanions;
  std::vector<std::string> fIdentifiers;
};

class VFileDialogFilter : public VObject {
 public:
  VFileDialogFilter();
  ~VFileDialogFilter() override;
  VFileDialogFilter(const VFileDialogFilter&) = delete;
  VFileDialogFilter& operator=(const VFileDialogFilter&) = delete;

  // Takes the filter over; entries keep the order they are added in.
  void AddFileFilter(VFileFilter* filter);
  SInt32 CountFileFilters() const { return SInt32(fFilters.size()); }
  // 1-based; null outside the list.
  VFileFilter* GetFileFilterAt(SInt32 position) const;

  void SetMessage(const std::string& text) { fMessage = text.substr(0, 255); }
  void SetTitle(const std::string& text) { fTitle = text.substr(0, 255); }
  void SetFileNameText(const std::string& text) { fFileNameText = text.substr(0, 255); }
  const std::string& GetMessage() const { return fMessage; }
  const std::string& GetTitle() const { return fTitle; }
  const std::string& GetFileNameText() const { return fFileNameText; }

  // Each non-empty title makes an extra button (cut at 80 characters); an
  // empty one removes that button.
  void SetCustomButtons(const std::string& title1, const std::string& title2);
  // Whether button 1 or 2 exists; its title in *title.
  bool GetCustomButtonTitle(SInt32 button, std::string* title) const;
  // The extra button that ended the dialog: 0, 1 or 2.
  SInt32 GetPressedButton() const { return fPressedButton; }
  void SetPressedButton(SInt32 button) { fPressedButton = SInt16(button); }

  SInt32 GetDefaultFilter() const { return fDefaultFilter; }
  void SetDefaultFilter(SInt32 position) { fDefaultFilter = SInt16(position); }
  // The pop-up entry the user picked last; 0 when none.
  SInt32 GetChosenFilter() const { return fChosenFilter; }
  void SetChosenFilter(SInt32 position) { fChosenFilter = SInt16(position); }
  // The default type of the chosen entry (of the default one when none was
  // chosen); 0 when that position holds no entry.
  OSType GetChosenType() const;

  void GetLocation(SInt16* h, SInt16* v) const;
  void SetLocation(SInt16 h, SInt16 v);

  // Types for which a name's extension may decide a match.
  void AddAcceptedType(OSType type);
  bool AcceptsType(OSType type) const;
  bool HasAcceptedTypes() const;

  // Where the dialog starts (copied; null: the platform's default place).
  void SetDefaultLocation(const VFolder* folder);
  const VFolder* GetDefaultLocation() const { return fDefaultLocation.get(); }
  void* GetParentWindow() const { return fParentWindow; }
  void SetParentWindow(void* window) { fParentWindow = window; }
  UInt32 GetPreferenceKey() const { return fPreferenceKey; }
  void SetPreferenceKey(UInt32 key) { fPreferenceKey = key; }
  // Names the set in the log and in the dialog's question ("FGET 128");
  // the resource constructors set it.
  const std::string& GetLogName() const { return fLogName; }
  void SetLogName(const std::string& name) { fLogName = name; }

  // Options. All off after construction except noTypePopupForOne.
  bool allowTranslation = false;
  bool allowPreviews = false;
  bool unreadFlag = false;  // carried by 'FGET', read by nothing
  bool acceptAllTypes = false;
  bool doNotResolveAliases = false;
  bool allowOpeningPackages = false;
  bool selectAllReadable = false;
  bool allowSeveralFiles = false;
  bool noTypePopupForOne = true;  // no pop-up when there is one entry
  bool supportPackages = false;

 protected:
  // Reads the header common to 'FGET' and 'FPUT' (location, message,
  // default position); answers the entry count, or -1 when the resource is
  // shorter than its header.
  SInt32 ReadHeader(VResourceFile* file, const UInt8* bytes, size_t size);
  // The entry's description (a string reference resolved by the file).
  static std::string ResolveDescription(VResourceFile* file, const UInt8* ref);

 private:
  SInt16 fLocationH = -1;
  SInt16 fLocationV = -1;
  std::string fMessage;
  std::string fTitle;
  std::string fFileNameText;
  std::vector<std::unique_ptr<VFileFilter>> fFilters;
  SInt16 fDefaultFilter = 1;
  SInt16 fChosenFilter = 0;
  SInt16 fPressedButton = 0;
  std::unique_ptr<std::string> fButtonTitles[2];
  std::vector<OSType> fAcceptedTypes;
  void* fParentWindow = nullptr;
  UInt32 fPreferenceKey = 0;
  std::unique_ptr<VFolder> fDefaultLocation;
  std::string fLogName;
};

// How a type list given to the list constructors is read.
enum class FilterListMode : SInt16 {
  kNativeTypes = 0,      // native types, an unknown one registered as an extension
  kNormalizedTypes = 1,  // normalised, then native types, an unknown one registered
  kRegisteredTypes = 2,  // the framework's own codes, as they are
};

// Open dialogs. The types registered on the fly while building are
// unregistered again by the destructor.
class VGetFileDialogFilter : public VFileDialogFilter {
 public:
  // From 'FGET' id of the file; a missing resource leaves the set empty.
  VGetFileDialogFilter(VResourceFile* file, SInt16 id);
  // One entry per description; another mode than those listed keeps the
  // previous entry's type. '????' stays '????'.
  VGetFileDialogFilter(const std::vector<OSType>& types,
                       const std::vector<std::string>& descriptions, SInt16 mode);
  ~VGetFileDialogFilter() override;

  const std::vector<OSType>& GetRegisteredOnTheFly() const { return fRegistered; }
  // A type registered for this set by someone else (the picture importers'
  // types), dropped again with the set.
  void NoteRegisteredType(OSType type) { fRegistered.push_back(type); }

 private:
  std::vector<OSType> fRegistered;
};

class VPutFileDialogFilter : public VFileDialogFilter {
 public:
  VPutFileDialogFilter(VResourceFile* file, SInt16 id);
  VPutFileDialogFilter(const std::vector<OSType>& types,
                       const std::vector<std::string>& descriptions, SInt16 mode, OSType companion);
  ~VPutFileDialogFilter() override;

  const std::vector<OSType>& GetRegisteredOnTheFly() const { return fRegistered; }

 private:
  std::vector<OSType> fRegistered;
};

class VGetFolderDialogFilter : public VFileDialogFilter {
 public:
  VGetFolderDialogFilter() = default;
};

// Type identifiers have no system functions to compare them on Linux; the
// outcome of the one look-up is remembered like the functions would be.
bool TypeIdentifierFunctionsAvailable();
