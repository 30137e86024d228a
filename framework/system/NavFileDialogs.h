// The open-file, save-file and choose-folder dialogs, driven by a filter set
// (VFileDialogFilter.h). Nobody sits at a server, so each dialog is one
// question to the Responder: the daemon's policy cancels, a test script
// answers. The question carries what the dialog would show (message, title,
// proposed name, start folder, the pop-up's entries); the answer is:
// - noErr with a colon path in text (open: one path a line when the set
//   allows several files; save: the folder and the typed name), and in item
//   the pop-up entry picked (0 keeps the default one);
// - userCanceledErr, with item 1 or 2 when an extra button ended the dialog.
// An answer the dialog could not have given (an item the filters hide, a
// file that does not exist, a folder where a file was asked for, several
// files where one was) is refused and logged: the dialog then ends as
// cancelled, since nobody else will answer it.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

class VFile;
class VFolder;
class VFileDialogFilter;

enum class NavDialogKind { kOpen, kSave, kChooseFolder };

// The dialog's option flags, as the navigation dialogs number them.
enum : UInt32 {
  kNavNoTypePopup = 0x01,
  kNavDontAutoTranslate = 0x02,
  kNavDontAddTranslateItems = 0x04,
  kNavAllowStationery = 0x20,
  kNavAllowPreviews = 0x40,
  kNavAllowMultipleFiles = 0x80,
  kNavDontResolveAliases = 0x200,
  kNavSelectAllReadableItem = 0x800,
  kNavSupportPackages = 0x1000,
  kNavAllowOpenPackages = 0x2000,
  kNavPreserveSaveFileExtension = 0x20000,
};

struct NavDialogOptions {
  UInt32 flags = 0;
  SInt16 locationH = -1;
  SInt16 locationV = -1;
  std::string message;
  std::string windowTitle;
  std::string saveFileName;
  // From the application's 'kind' 9000 when it names the application.
  std::string clientName;
  // The pop-up's entries, when the set has more than one.
  std::vector<std::string> popupExtension;
  UInt32 preferenceKey = 0;
  bool windowModal = false;
  // Whether the items listed go through NavObjectFilter.
  bool objectFilter = false;
};

// The options of a dialog of the kind for the set; defaultName is the
// proposed name of a save dialog (null for none).
NavDialogOptions FillNavDialogOptions(const VFileDialogFilter& set, NavDialogKind kind,
                                      const std::string* defaultName);

// The open dialog's type list: null when the default entry has no type or
// the one type '????'; otherwise a handle holding '****', a 16-bit 0, a
// 16-bit count and the native type of each type (big-endian). The caller
// disposes it.
Handle MakeNavTypeList(const VFileDialogFilter& set);

// Whether the dialog lists the item: folders and what cannot be read are
// listed; a file when the chosen entry matches it or, with none chosen, any
// entry does.
bool NavObjectFilter(const VFileDialogFilter& set, const FSRef& item);

// What a run leaves for its wrapper.
struct NavDialogReply {
  std::vector<FSRef> items;  // open: every file chosen; save, folder: the folder
  std::string saveName;      // save: the typed name
  OSType type = 0;           // open: the file's; save: the chosen entry's native type
  OSType creator = 0;
  bool stationery = false;
};

// paramErr without a set, userCanceledErr when cancelled (an extra button
// included, recorded in the set) or when the answer is refused; noErr with
// the reply filled otherwise.
[[nodiscard]] OSErr RunGetFileDialog(VFileDialogFilter* set, NavDialogReply* reply);
[[nodiscard]] OSErr RunPutFileDialog(VFileDialogFilter* set, const std::string* defaultName,
                                     NavDialogReply* reply);
[[nodiscard]] OSErr RunChooseFolderDialog(VFileDialogFilter* set, NavDialogReply* reply);

// The dialogs as callers use them: a new object the caller owns, or null on
// any failure (too little memory for a dialog, cancelled, an extra button:
// GetPressedButton of the set tells these apart). The host is told before
// and after each dialog (window updates held, then released).
VFile* GetFileDialog(VFileDialogFilter* set, std::vector<VFile*>* chosen);
// The file is not created.
VFile* PutFileDialog(const std::string* defaultName, VFileDialogFilter* set);
VFolder* ChooseFolderDialog(VFileDialogFilter* set);

// Called once when the framework starts; there is nothing to prepare.
void InitFileDialogs();
