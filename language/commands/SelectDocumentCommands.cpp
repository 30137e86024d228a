/*
 * Lets the user pick documents in an open dialog and hands the choice back to a method. The type
 * list is parsed into file types, extensions, long extension texts and an "all documents" flag,
 * each of which becomes filters of the dialog. Types unknown to the VSystem registry are
 * registered for the dialog and taken out again afterwards, so the registry is shared state that
 * must be restored. Command905 reads the parameters, runs the dialog through one of two thin entry
 * points, and then sets the path array, the result, the document variable and OK.
 */
#include "language/commands/SelectDocumentCommands.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/NavFileDialogs.h"
#include "framework/system/StringLists.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileDialogFilter.h"
#include "framework/system/VFileIterator.h"
#include "framework/system/VFolder.h"
#include "framework/system/VSystem.h"
#include "language/commands/ArrayCommands.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/LangValue.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// The name of a type the file-type registry lacks: item 7 of the document
// dialogs' strings, then the code in parentheses.
constexpr SInt16 kDocumentDialogStrings = 128;
constexpr SInt16 kUnknownTypeItem = 7;
// The name of the filter for all documents.
constexpr SInt16 kSelectDocumentStrings = 376;
constexpr SInt16 kAllDocumentsItem = 1;
// A key longer than this is an extension text of its own.
constexpr size_t kLongExtensionLength = 5;
// The text of a DOCUMENT path and of each path in the array.
constexpr size_t kPathTextLength = 255;

std::string StringItem(SInt16 list, SInt16 item) {
  Str255 text;
  GetIndStringText(text, list, item);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Takes the first four characters and fills up with spaces: "jpg" becomes 'jpg ', 0x6A706720. The
// UInt8 casts keep characters above 0x7F from being sign-extended into the other bytes.
OSType CodeOf(const std::string& key) {
  std::string padded = key.substr(0, 4);
  padded.resize(4, ' ');
  return OSType(UInt8(padded[0])) << 24 | OSType(UInt8(padded[1])) << 16 |
         OSType(UInt8(padded[2])) << 8 | OSType(UInt8(padded[3]));
}

// High byte first, the reverse of CodeOf. Padding stays in the text, so a caller that wants a
// short name has to trim it.
std::string CodeText(OSType code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += char((code >> shift) & 0xFF);
  return text;
}

// The length must fit the one leading byte, so anything beyond 255 characters is cut off.
void ToPString(const std::string& text, Str255 out) {
  out[0] = UInt8(std::min(text.size(), kPathTextLength));
  std::memcpy(out + 1, text.data(), out[0]);
}

// Where the dialog starts; null for the platform's own choice.
std::unique_ptr<VFolder> StartFolder(const std::string& folderPath, SInt32 systemFolderKind) {
  // A system folder kind other than 0 wins; the path is not looked at then.
  if (systemFolderKind != 0) return std::make_unique<VFolder>(systemFolderKind);
  if (!folderPath.empty()) {
    FSSpec spec;
    if (ResolveCommandPath(folderPath, &spec) == noErr) {
      auto folder = std::make_unique<VFolder>(spec);
      if (folder->CheckExists()) return folder;
    }
  }
  // Reached alike for an empty path, a path that does not resolve and a folder that does not
  // exist, so a bad folder never stops the dialog.
  return std::make_unique<VFolder>(SInt32(0));
}

}  // namespace

// Compares the whole item, so "*.txt" is no match.
bool IsAnyDocumentPattern(const std::string& key) {
  for (const char* pattern : {"*", "**", "***", "****", ".*", ".**", ".***", "??^"})
    if (key == pattern) return true;
  return false;
}

// "TEXT;.jpg;png;.numbers" gives the type 'TEXT', the extensions 'jpg ' and 'png ', and the long
// extension "numbers".
SelectDocumentTypes ParseSelectDocumentTypes(const std::string& typeList) {
  SelectDocumentTypes out;
  bool extensionMode = false;
  size_t from = 0;
  // With <=, an empty list or a trailing semicolon yields one last empty item, which is skipped;
  // from then passes the end and the loop stops.
  while (from <= typeList.size()) {
    size_t end = typeList.find(';', from);
    if (end == std::string::npos) end = typeList.size();
    const std::string item = typeList.substr(from, end - from);
    from = end + 1;
    if (item.empty()) continue;
    const bool any = IsAnyDocumentPattern(item);
    // Stays on for the rest of the list: after the first item with a dot, short items without one
    // count as extensions too. A pattern such as ".*" also switches it on.
    if (item.front() == '.') extensionMode = true;
    const std::string key = item.front() == '.' && !any ? item.substr(1) : item;
    // The second check catches patterns that appear only once the dot is gone, such as ".****".
    if (any || IsAnyDocumentPattern(key)) {
      out.anyDocument = true;
      continue;
    }
    // A lone "." leaves nothing after its dot.
    if (key.empty()) continue;
    if (key.size() > kLongExtensionLength && key.front() != '*')
      out.longExtensions.push_back(key);
    else if (extensionMode)
      out.extensions.push_back(CodeOf(key));
    else
      out.types.push_back(CodeOf(key));
  }
  return out;
}

// Paths are appended to chosen, which must not be null and is not emptied first. The result is
// true only when the dialog gave at least one file.
bool RunSelectDocumentDialog(const std::string& folderPath, SInt32 systemFolderKind,
                             const std::string& typeList, const std::string& title, SInt32 options,
                             std::vector<std::string>* chosen) {
  VSystem* system = Framework().system;
  const SelectDocumentTypes list = ParseSelectDocumentTypes(typeList);
  std::vector<OSType> registered;  // for this dialog alone
  VGetFileDialogFilter set({}, {}, SInt16(FilterListMode::kRegisteredTypes));
  set.SetLogName("SelectDocument");
  if (!title.empty()) set.SetTitle(title);

  for (const OSType type : list.types) {
    std::string description;
    char name[33] = {};
    if (system != nullptr && system->IsRegisteredType(type)) {
      description =
          LookupFileTypeExtension(type, nullptr, name) ? std::string(name) : CodeText(type);
    } else {
      // The filter set works with registered types, so an unknown type is entered under its own
      // code and noted for removal after the dialog.
      if (system != nullptr) {
        (void)system->RegisterFileType(type, type, type);
        registered.push_back(type);
      }
      description =
          StringItem(kDocumentDialogStrings, kUnknownTypeItem) + " ( " + CodeText(type) + " ) ";
    }
    set.AddFileFilter(new VFileFilter(description, type, 0));
  }

  // The extensions share one entry; a name's extension decides there.
  if (!list.extensions.empty() && system != nullptr) {
    auto filter = std::make_unique<VFileFilter>();
    std::string description;
    for (OSType code : list.extensions) {
      // Done before the lookup, so that lookup and registration both see the same form of the
      // code.
      VSystem::NormalizeTypeCode(&code);
      OSType type = system->GetTypeForExtension(code);
      if (type == 0) {
        type = system->RegisterExtension(code);
        registered.push_back(type);
      }
      filter->AddType(type, 0);
      set.AddAcceptedType(type);
      std::string text = CodeText(code);
      // Cuts the text at the first zero byte, so a code padded with zeros is shown without its
      // padding. Two extensions read ".jpg;.png".
      text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
      description += (description.empty() ? "." : ";.") + text;
    }
    filter->SetDescription(description);
    // The filter set takes over the filter; without release the unique_ptr would delete it while
    // the set still refers to it.
    set.AddFileFilter(filter.release());
  }
  if (list.anyDocument)
    set.AddFileFilter(
        new VFileFilter(StringItem(kSelectDocumentStrings, kAllDocumentsItem), kAnyFileType, 0));
  for (const std::string& text : list.longExtensions) {
    auto filter = std::make_unique<VFileFilter>();
    filter->SetDescription(text);
    filter->AddTypeIdentifier(text);
    set.AddFileFilter(filter.release());
  }

  set.allowSeveralFiles = (options & kSelectSeveralDocuments) != 0;
  set.allowOpeningPackages = (options & kSelectShowPackages) != 0;
  // Either package option turns package support on, but only kSelectShowPackages lets the user
  // open one.
  set.supportPackages = (options & (kSelectShowPackages | kSelectPackagesAsDocuments)) != 0;
  set.doNotResolveAliases = (options & kSelectKeepAliases) != 0;
  // A server has no front window to attach the dialog to (option 16).
  set.SetParentWindow(nullptr);
  // The set receives a bare pointer to this folder, so it has to live until the dialog has
  // returned.
  const std::unique_ptr<VFolder> start = StartFolder(folderPath, systemFolderKind);
  if (start) set.SetDefaultLocation(start.get());

  std::vector<VFile*> files;
  // The returned file and those in the vector are deleted separately here, so they must be
  // distinct objects.
  std::unique_ptr<VFile> first(GetFileDialog(&set, &files));
  for (VFile* file : files) {
    std::string path;
    file->GetFullPath(&path);
    chosen->push_back(path);
    delete file;
  }
  // Runs after a cancelled dialog as well; otherwise types of one selection would stay registered
  // for the next.
  if (system != nullptr)
    for (const OSType type : registered) system->UnregisterFileType(type);
  return first != nullptr && !files.empty();
}

bool SelectDocumentInFolder(const std::string& folderPath, const std::string& typeList,
                            const std::string& title, SInt32 options,
                            std::vector<std::string>* chosen) {
  return RunSelectDocumentDialog(folderPath, 0, typeList, title, options, chosen);
}

bool SelectDocumentInSystemFolder(SInt32 systemFolderKind, const std::string& typeList,
                                  const std::string& title, SInt32 options,
                                  std::vector<std::string>* chosen) {
  return RunSelectDocumentDialog(std::string(), systemFolderKind, typeList, title, options, chosen);
}

// The first parameter is a folder path or the number of a system folder, followed by type list,
// title, options and an optional array for the paths. The function result is the first file's
// name.
void Command905(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard frame(args);
  auto text = [args](SInt16 i) {
    Str255 t;
    ParamText(args, i, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
  };
  bool bySystemFolder = false;
  SInt32 kind = 0;
  std::string folder;
  if (args->count >= 1) {
    // The argument's type decides, not its value: a number, even a time, names a system folder,
    // and text is a path. Other types leave the path empty.
    switch (GetArgumentType(*args, 1)) {
      case kRealType:
      case kIntegerType:
      case kLongintType:
      case kTimeType:
      case kInt64Type:
        bySystemFolder = true;
        kind = ParamLong(args, 1);
        break;
      case kAlphaType:
      case kTextType:
      case kFixedStringType: folder = text(1); break;
      default: break;
    }
  }
  const std::string types = text(2);
  const std::string title = text(3);
  const SInt32 options = ParamLong(args, 4);
  std::vector<std::string> chosen;
  bool ok = bySystemFolder ? SelectDocumentInSystemFolder(kind, types, title, options, &chosen)
                           : SelectDocumentInFolder(folder, types, title, options, &chosen);
  if (args->count >= 5) {
    // Also done when nothing was chosen, so that a cancelled dialog stores an array without
    // elements.
    PrepareTextArrayArgument(*args, 5, 0);
    for (const std::string& path : chosen) {
      Str255 element;
      ToPString(path, element);
      AppendTextArrayElement(element);
    }
    // Checked once after all appends. On failure the partly built array is released and not stored
    // into the argument, and OK becomes 0 although files were chosen.
    if (LastFileError() != noErr) {
      DisposeValue(&WorkValue());
      PreviousValue() = LangValue{};
      ReportMemoryFailure(kArraySizeMessage);
      ok = false;
    } else if (shell::LanguageErrorCode() == 0) {
      StoreArrayArgument(*args, 5, &WorkValue());
    }
  }
  Str255 path;
  path[0] = 0;
  if (!chosen.empty()) {
    // The method gets the bare name with its extension as the result, while the document variable
    // receives the full path, cut to 255 characters.
    const VFile file(chosen.front());
    std::string name;
    file.GetNameWithExtension(&name);
    SetTextResult(args, name.data(), SInt32(name.size()));
    ToPString(chosen.front(), path);
  } else {
    SetTextResult(args, path);
  }
  SetDocumentVariable(path);
  // Needs a chosen file, a complete array where one was passed, and no language error raised on
  // the way.
  SetOK(ok && shell::LanguageErrorCode() == 0 ? 1 : 0);
}

TableFormRef* ResetTableFormRef(TableFormRef* ref) { return ClearTableFormRef(ref); }

void RegisterSelectDocumentCommands() { RegisterCommandRoutine(905, Command905); }

}  // namespace language::commands
