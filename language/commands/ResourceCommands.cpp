/*
 * Moves resources between the open resource files and the values of the language: it lists types,
 * ids and names, reads and writes pictures, texts, strings, string lists and blobs, and changes
 * names and attributes. A command takes its parameters, lets a ResourceFileSelection settle which
 * file or chain of files is meant, and then reads through FindResource or writes through
 * WriteCurrentFileResource. The commands that report through OK hold an OKPublisher, start from 0
 * and set 1 on success. Commands that fill a text array build it in WorkValue and share
 * LastFileError as the sign of a failed append, so they clear it first.
 */
#include "language/commands/ResourceCommands.h"

#include <cstring>
#include <vector>

#include "framework/system/ColorIconDrawing.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/ResourceFileCommands.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/PictureTrailer.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

constexpr ResType kTextResource = 'TEXT';
constexpr ResType kStringResource = 'STR ';
constexpr ResType kStringListResource = 'STR#';
constexpr ResType kPictureResource = 'PICT';
constexpr ResType kColorIconResource = 'cicn';

// The operations Command513 serves.
constexpr SInt16 kGetNameCommand = 513;
constexpr SInt16 kSetNameCommand = 514;
constexpr SInt16 kGetAttributesCommand = 515;
constexpr SInt16 kSetAttributesCommand = 516;

// The type a text names: its first four characters; false when shorter.
bool ResTypeParam(const CommandArgs* args, SInt16 i, ResType* type) {
  Str255 text;
  ParamText(args, i, text);
  // The first byte is the length, so the characters begin at index 1. "STR" without its final
  // space has three characters and is refused; in a longer text what follows the fourth character
  // is ignored.
  if (text[0] < 4) return false;
  *type = ResType(text[1]) << 24 | ResType(text[2]) << 16 | ResType(text[3]) << 8 | text[4];
  return true;
}

SInt16 ResourceIdParam(const CommandArgs* args, SInt16 i) { return SInt16(ParamLong(args, i)); }

// The resource the selection's search finds (owned by its file), or nil.
Handle FindResource(const ResourceFileSelection& selection, ResType type, SInt16 id) {
  // Get1Resource looks in the current file alone, while GetResource goes on through the open files
  // behind it. Either can return a handle whose data are not in memory; these are loaded here, and
  // a handle still empty after that counts as not found.
  Handle h = selection.OneFile() ? Get1Resource(type, id) : GetResource(type, id);
  if (h != nullptr && *h == nullptr) LoadResource(h);
  return h != nullptr && *h != nullptr ? h : nullptr;
}

Size ResourceLength(Handle h) { return h == nullptr ? 0 : GetHandleSize(h); }

// A handle of the resource's bytes with `extra` zero bytes after them; nil
// when memory is short.
Handle CopyResourceBytes(Handle resource, Size extra) {
  // The copy belongs to the caller and outlives the selection and the file. The resource's block
  // is dereferenced only after the allocation, since allocating may move blocks.
  const Size length = ResourceLength(resource);
  Handle copy = NewHandleClear(length + extra);
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(*copy, *resource, size_t(length));
  return copy;
}

// The strings a 'STR#' holds, each with its length byte, as far as its
// bytes go: a count beyond them gives only the strings present.
std::vector<const UInt8*> StringListItems(Handle list) {
  // The items are pointers into the list's own block, not copies, so the resource has to stay
  // loaded while they are in use.
  std::vector<const UInt8*> items;
  const Size length = ResourceLength(list);
  if (length < 2) return items;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*list);
  // The count is a big-endian signed word: bytes 0 and 3 give 3. A negative count gives no items,
  // because the loop never starts.
  const SInt32 count = SInt16(UInt16(bytes[0]) << 8 | bytes[1]);
  Size at = 2;
  for (SInt32 i = 0; i < count && at < length; ++i) {
    // With 8 bytes and a count of 2, a first string of length 3 takes bytes 2 to 5. If byte 6 then
    // claims length 5, its end would be 6 + 1 + 5 = 12, beyond 8, so the list ends with one item.
    if (at + 1 + bytes[at] > length) break;
    items.push_back(bytes + at);
    at += 1 + bytes[at];
  }
  return items;
}

// Writes the bytes in the current file and reports a failure (item 112);
// OK 1 otherwise.
void WriteAndReport(ResType type, SInt16 id, const void* bytes, Size length) {
  // On failure OK is left as it is, so it keeps the 0 that OKPublisher gave it.
  const OSErr err = WriteCurrentFileResource(type, id, bytes, length);
  if (err != noErr)
    shell::ReportCommandError(kResourceWriteItem, err);
  else
    ProcessOKValue() = 1;
}

// Writes the first `length` bytes of an argument's handle (nil: none) in
// the file the selection of parameter refParam makes current. The bytes are
// copied first: the argument's block may move while the file grows.
void WriteArgumentBytes(const CommandArgs* args, SInt16 refParam, ResType type, SInt16 id, Handle h,
                        Size length) {
  std::vector<UInt8> bytes(static_cast<size_t>(length));
  // A nil handle comes with length 0, so it must not be dereferenced.
  if (length > 0) std::memcpy(bytes.data(), *h, bytes.size());
  // The selection has to live until the write returns, because WriteCurrentFileResource asks for
  // the current file itself.
  const ResourceFileSelection selection(args, refParam);
  WriteAndReport(type, id, bytes.data(), length);
}

// Stores a filled text array (WorkValue) into parameter i, or reports the
// memory failure that stopped filling it.
void StoreTextArray(CommandArgs* args, SInt16 i) {
  // An append that runs out of memory is known only by LastFileError. A caller must therefore
  // clear it before filling the array, or an old error would throw away a complete one.
  if (LastFileError() != noErr) {
    DisposeValue(&WorkValue());
    PreviousValue() = LangValue{};
    ReportMemoryFailure(kResourceListItem);
  } else if (shell::LanguageErrorCode() == 0) {
    StoreArrayArgument(*args, i, &WorkValue());
  }
}

// OK starts at 0 and is published when the command ends.
struct OKPublisher {
  // Declared first in a command, this object is destroyed last, so OK is published on each way
  // out, early returns included, and after the file selection has ended. Copying is ruled out
  // because a copy would publish a second time.
  OKPublisher() { ProcessOKValue() = 0; }
  ~OKPublisher() { SetOKVariable(); }
  OKPublisher(const OKPublisher&) = delete;
  OKPublisher& operator=(const OKPublisher&) = delete;
};

}  // namespace

// Replaces the resource's bytes if the current file has that type and id, and adds it without a
// name otherwise. The first failure is returned, and noErr means that the bytes have been written
// to the file.
OSErr WriteCurrentFileResource(ResType type, SInt16 id, const void* bytes, Size length) {
  const SInt16 file = CurResFile();
  // A file opened for reading only takes no change, not even in memory.
  if (file <= 0 || (GetResFileAttrs(file) & mapReadOnly) != 0) return addResFailed;
  // The search is confined to the current file, so that a resource of the same type and id in
  // another open file is not overwritten.
  Handle resource = Get1Resource(type, id);
  if (resource != nullptr) {
    // Data not in memory are loaded first, because an empty handle has no block to resize. Reusing
    // the handle keeps the resource's name and attributes.
    if (*resource == nullptr) LoadResource(resource);
    SetHandleSize(resource, length);
    if (const OSErr err = MemError(); err != noErr) return err;
  } else {
    resource = NewHandle(length);
    if (resource == nullptr) return memFullErr;
    static const UInt8 kNoName[] = {0};
    AddResource(resource, type, id, kNoName);
    // Until AddResource succeeds the handle is owned here and must be disposed of. Afterwards it
    // belongs to the file, which is why the later error returns leave it alone.
    if (const OSErr err = ResError(); err != noErr) {
      DisposeHandle(resource);
      return err;
    }
  }
  if (length > 0) std::memcpy(*resource, bytes, size_t(length));
  // WriteResource writes only a resource marked as changed, so the mark must come first, and after
  // the new bytes are in place.
  ChangedResource(resource);
  if (const OSErr err = ResError(); err != noErr) return err;
  WriteResource(resource);
  return ResError();
}

void Command499(CommandArgs* args, const CommandConstants& /*constants*/) {
  LastFileError() = noErr;
  const ResourceFileSelection selection(args, 2);
  const SInt16 count = selection.OneFile() ? Count1Types() : CountTypes();
  PrepareTextArrayArgument(*args, 1, 0);
  for (SInt16 i = 1; i <= count; ++i) {
    ResType type = 0;
    // The index counts within the same scope as the count above: one file or the whole chain.
    // Mixing the two would skip types or run past the end.
    if (selection.OneFile())
      Get1IndType(&type, i);
    else
      GetIndType(&type, i);
    // Unpacks the type into a string with its length byte, high byte first: 'PICT' becomes 4, 'P',
    // 'I', 'C', 'T'.
    const UInt8 text[5] = {4, UInt8(type >> 24), UInt8(type >> 16), UInt8(type >> 8), UInt8(type)};
    AppendTextArrayElement(text);
  }
  StoreTextArray(args, 1);
}

void Command500(CommandArgs* args, const CommandConstants& /*constants*/) {
  ResType type = 0;
  // A type shorter than four characters ends the command before either array is touched.
  if (!ResTypeParam(args, 1, &type)) return;
  LastFileError() = noErr;
  const ResourceFileSelection selection(args, 4);
  const SInt16 count = selection.OneFile() ? Count1Resources(type) : CountResources(type);
  std::vector<SInt32> ids;
  PrepareTextArrayArgument(*args, 3, 0);
  // Only ids and names are wanted: the resources' data stay on disk.
  const Boolean load = GetResLoad();
  SetResLoad(false);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle h = selection.OneFile() ? Get1IndResource(type, i) : GetIndResource(type, i);
    SInt16 id = 0;
    Str255 name = {0};
    // A nil handle still adds id 0 and an empty name, so the two arrays keep the same length and
    // their elements stay paired.
    if (h != nullptr) GetResInfo(h, &id, nullptr, name);
    ids.push_back(id);
    AppendTextArrayElement(name);
  }
  // Loading is a setting of the whole Resource Manager, so the value found on entry is put back
  // before anything else runs.
  SetResLoad(load);
  StoreTextArray(args, 3);
  if (shell::LanguageErrorCode() != 0) return;
  LangValue numbers;
  // A true result means that the array could not be prepared. The ids are filled in only on false,
  // with ids[0] going to element 1, since the language's arrays count from 1.
  if (!PrepareNumberArrayArgument(*args, 2, SInt32(ids.size()), &numbers)) {
    for (size_t i = 0; i < ids.size(); ++i) SetArrayNumberElement(&numbers, SInt32(i + 1), ids[i]);
    StoreArrayArgument(*args, 2, &numbers);
  } else if (LastFileError() != noErr && shell::LanguageErrorCode() == 0) {
    numbers = LangValue{};
    PreviousValue() = LangValue{};
    ReportMemoryFailure(kResourceListItem);
  }
}

void Command501(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  ResType type = 0;
  if (!ResTypeParam(args, 1, &type)) return;
  const SInt32 id = ParamLong(args, 2);
  // An id that does not fit in 16 bits is refused before the cast. Cast without this test, 65664
  // would become 128 and remove another resource.
  if (id < -32768 || id > 32767) return;
  const ResourceFileSelection selection(args, 3);
  Handle h = FindResource(selection, type, SInt16(id));
  if (h == nullptr) return;
  // Only the current file's resources can go: one found lower in the chain
  // is refused.
  RemoveResource(h);
  if (const OSErr err = ResError(); err != noErr) {
    shell::ReportCommandError(kResourceRemoveItem, err);
    return;
  }
  // RemoveResource takes the resource out of the file's map but does not free its data, so the
  // handle is now this command's to dispose of.
  DisposeHandle(h);
  ProcessOKValue() = 1;
}

void Command502(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 1);
  Handle picture = nullptr;
  {
    // The selection lasts only for this block: the bytes are copied out, and the file choice is
    // undone before the argument is stored.
    const ResourceFileSelection selection(args, 3);
    Handle resource = FindResource(selection, kPictureResource, id);
    if (resource == nullptr) return;
    // A picture value of the language carries a trailer after its picture data, so room for one is
    // added, filled with zeros.
    picture = CopyResourceBytes(resource, PictureTrailer::kSize);
  }
  if (picture == nullptr) {
    ReportMemoryFailure(kResourcePictureItem);
    return;
  }
  SetArgumentHandle(*args, 2, picture, kPictureType);
  // Storing into the argument can itself raise a language error, and then OK stays 0.
  if (shell::LanguageErrorCode() == 0) ProcessOKValue() = 1;
}

void Command503(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 1);
  LangValue buffer;
  Handle picture = GetArgumentHandle(*args, 2, kPictureType, &buffer);
  const Size length = ResourceLength(picture);
  // The trailer is not part of the resource, so it is left off when writing. A value no longer
  // than the trailer, or a nil one with length 0, has no picture data; nothing is written and OK
  // stays 0.
  if (length <= PictureTrailer::kSize) return;
  WriteArgumentBytes(args, 3, kPictureResource, id, picture, length - PictureTrailer::kSize);
}

void Command504(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 1);
  const ResourceFileSelection selection(args, 2);
  Handle text = FindResource(selection, kTextResource, id);
  if (text == nullptr) {
    // A missing resource still gives the function a result, the empty text; OK at 0 tells it from
    // a resource that is empty.
    SetTextResult(args, nullptr, 0);
    return;
  }
  HandleToValueText(*args, text);
  ProcessOKValue() = 1;
}

void Command505(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 1);
  Handle text = GetArgumentTextHandle(*args, 2);
  // Unlike the picture and blob commands, this one does not turn away an empty value: a length of
  // 0 writes an empty 'TEXT' resource.
  WriteArgumentBytes(args, 3, kTextResource, id, text, ResourceLength(text));
  // The text handle is owned by this command, and its bytes were copied for the write, so it can
  // go now.
  if (text != nullptr) DisposeHandle(text);
}

void Command506(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 1);
  const ResourceFileSelection selection(args, 2);
  Handle string = FindResource(selection, kStringResource, id);
  const Size length = ResourceLength(string);
  // One test covers a missing resource and an empty one, since a nil handle has length 0. It also
  // ensures that the length byte read next exists.
  if (length == 0) {
    SetTextResult(args, nullptr, 0);
    return;
  }
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*string);
  // The length byte never reaches past the resource's bytes.
  const SInt32 characters = bytes[0] < length ? bytes[0] : SInt32(length - 1);
  SetTextResult(args, bytes + 1, characters);
  ProcessOKValue() = 1;
}

void Command507(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 1);
  Str255 string;
  ParamText(args, 2, string);
  const ResourceFileSelection selection(args, 3);
  // The length byte is part of a 'STR ' resource, so "abc" is written as 4 bytes.
  WriteAndReport(kStringResource, id, string, Size(string[0]) + 1);
}

void Command508(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  ResType type = 0;
  if (!ResTypeParam(args, 1, &type)) return;
  const SInt16 id = ResourceIdParam(args, 2);
  Handle blob = nullptr;
  {
    const ResourceFileSelection selection(args, 4);
    Handle resource = FindResource(selection, type, id);
    if (resource == nullptr) return;
    // A blob is the resource's bytes as they are, so no room for a trailer is added.
    blob = CopyResourceBytes(resource, 0);
  }
  if (blob == nullptr) {
    ReportMemoryFailure(kResourceBlobItem);
    return;
  }
  SetArgumentBlob(*args, 3, blob);
  if (shell::LanguageErrorCode() == 0) ProcessOKValue() = 1;
}

void Command509(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  ResType type = 0;
  if (!ResTypeParam(args, 1, &type)) return;
  const SInt16 id = ResourceIdParam(args, 2);
  LangValue buffer;
  Handle blob = GetArgumentBlob(*args, 3, &buffer);
  const Size length = ResourceLength(blob);
  // An empty or missing blob writes nothing and leaves OK at 0; an existing resource keeps its
  // bytes.
  if (length == 0) return;
  WriteArgumentBytes(args, 4, type, id, blob, length);
}

void Command510(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 1);
  const SInt32 index = ParamLong(args, 2);
  const ResourceFileSelection selection(args, 3);
  const std::vector<const UInt8*> items =
      StringListItems(FindResource(selection, kStringListResource, id));
  // A missing list yields no items, so this range test also answers for it. Strings are counted
  // from 1: index 1 is items[0], and 0 is out of range.
  if (index < 1 || index > SInt32(items.size())) {
    SetTextResult(args, nullptr, 0);
    return;
  }
  const UInt8* string = items[size_t(index - 1)];
  SetTextResult(args, string + 1, string[0]);
  ProcessOKValue() = 1;
}

void Command511(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  LastFileError() = noErr;
  const SInt16 id = ResourceIdParam(args, 1);
  const ResourceFileSelection selection(args, 3);
  Handle list = FindResource(selection, kStringListResource, id);
  // Without the list the command ends before the array is prepared, so the argument keeps its
  // contents. A list that exists but holds no strings stores an empty array.
  if (list == nullptr) return;
  const std::vector<const UInt8*> items = StringListItems(list);
  PrepareTextArrayArgument(*args, 2, 0);
  for (const UInt8* string : items) AppendTextArrayElement(string);
  StoreTextArray(args, 2);
  if (shell::LanguageErrorCode() == 0) ProcessOKValue() = 1;
}

void Command512(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 2);
  if (GetArgumentVariable(*args, 1) == nullptr) return;
  // This is a reference, not a copy, so nothing that replaces PreviousValue may run before the
  // strings have been collected.
  const LangValue& array = PreviousValue();
  if (array.type != kTextArrayType && array.type != kStringArrayType) return;
  const SInt32 count =
      array.array.count < kMaxStringListCount ? array.array.count : kMaxStringListCount;
  // The count goes first, high byte first: 258 is written as 1, 2. It is the limited count, so it
  // agrees with the number of strings that follow.
  std::vector<UInt8> bytes{UInt8(UInt16(count) >> 8), UInt8(count & 0xFF)};
  for (SInt32 i = 1; i <= count; ++i) {
    Str255 string;
    if (array.type == kStringArrayType)
      GetStringArrayElement(&array, i, string, 255);
    else
      GetTextArrayElement(&array, i, string, 255);
    // Each string is added with its length byte and no padding. An array of "ab" and "c" gives 0,
    // 2, 2, 'a', 'b', 1, 'c', 7 bytes in all.
    bytes.insert(bytes.end(), string, string + string[0] + 1);
  }
  // The bytes are complete, so the array is let go before the file is written. The reference above
  // must not be read after this.
  PreviousValue() = LangValue{};
  const ResourceFileSelection selection(args, 3);
  WriteAndReport(kStringListResource, id, bytes.data(), Size(bytes.size()));
}

void Command513(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 command = args->command;
  const bool set = command == kSetNameCommand || command == kSetAttributesCommand;
  ResType type = 0;
  if (!ResTypeParam(args, 1, &type)) return;
  const SInt16 id = ResourceIdParam(args, 2);
  // The setting commands take the new value as parameter 3, which moves the file parameter to 4;
  // the reading ones have it at 3.
  const ResourceFileSelection selection(args, set ? 4 : 3);
  Handle h = FindResource(selection, type, id);
  if (command == kGetNameCommand || command == kGetAttributesCommand) {
    if (command == kGetNameCommand) {
      Str255 name = {0};
      if (h != nullptr) GetResInfo(h, nullptr, nullptr, name);
      SetTextResult(args, name);
    } else {
      // Going through UInt16 keeps the attribute word from being sign-extended to a negative
      // number. A missing resource gives 0, with OK at 0.
      SetNumber(args, h != nullptr ? SInt32(UInt16(GetResAttrs(h))) : 0);
    }
    if (h != nullptr) ProcessOKValue() = 1;
    return;
  }
  if (h == nullptr) return;
  // The change goes to the file the resource lies in, at once; a refusal
  // (a protected resource, a read-only file) is not reported.
  if (command == kSetNameCommand) {
    Str255 name;
    ParamText(args, 3, name);
    // The resource's own id is passed back in, so only the name changes.
    SetResInfo(h, id, name);
  } else {
    SetResAttrs(h, SInt16(ParamLong(args, 3)));
  }
  ChangedResource(h);
  WriteResource(h);
  ProcessOKValue() = 1;
}

// Turns the bytes of a color icon into a picture by drawing the icon in a port of its own while a
// picture is being recorded. On noErr the caller owns the picture; on an error it is nil. The port
// that was current before is current again on return.
OSErr ColorIconPicture(const UInt8* data, Size size, Handle* picture) {
  *picture = nullptr;
  CIconHandle icon = NewCIconFromData(data, size);
  // MemError can be noErr even though no icon was made, so memFullErr stands in and a failure is
  // never returned as success.
  if (icon == nullptr) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  const Rect bounds = (**icon).iconPMap.bounds;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  CGrafPtr port = CreateNewPort();
  // The error is assumed from the start and cleared only once a complete picture exists, so a
  // failed port or recording needs no branch of its own.
  OSErr err = memFullErr;
  if (port != nullptr) {
    SetPort(port);
    // The port reaches to the right and bottom edges of the bounds, since the icon is drawn at
    // those same coordinates.
    PortSize(SInt16(bounds.right), SInt16(bounds.bottom));
    OpenCPicParams header{};
    header.srcRect = bounds;
    header.hRes = header.vRes = 0x00480000;
    header.version = -2;
    PicHandle recorded = OpenCPicture(&header);
    if (recorded != nullptr) {
      RgnHandle clip = NewRgn();
      if (clip != nullptr) GetClip(clip);
      // The clip is narrowed after the recording has begun, so that it becomes part of the
      // picture.
      ClipRect(&bounds);
      Rect at = bounds;
      DrawColorIcon(&at, icon);
      if (clip != nullptr) {
        SetClip(clip);
        DisposeRgn(clip);
      }
      ClosePicture();
      // The result can be judged only after ClosePicture. An empty handle or a size of -1 means
      // that the recording failed, and the handle is then freed.
      if (*recorded != nullptr && (**recorded).picSize != -1) {
        *picture = reinterpret_cast<Handle>(recorded);
        err = noErr;
      } else {
        KillPicture(recorded);
      }
    }
    // The old port is made current before the new one is disposed of, so that the current port
    // never refers to freed memory.
    SetPort(saved);
    DisposePort(port);
  }
  DisposeCIcon(icon);
  return err;
}

void Command517(CommandArgs* args, const CommandConstants& /*constants*/) {
  const OKPublisher ok;
  const SInt16 id = ResourceIdParam(args, 1);
  Handle copy = nullptr;
  {
    const ResourceFileSelection selection(args, 3);
    Handle resource = FindResource(selection, kColorIconResource, id);
    if (resource == nullptr) return;
    copy = CopyResourceBytes(resource, 0);
    // The copy is all that is needed from here on, so the resource's memory is given back while
    // its file is still selected.
    ReleaseResource(resource);
  }
  // No copy (memory full): no picture and no error.
  if (copy == nullptr) return;
  // A bare pointer to the bytes is passed on, and the routine that gets it allocates memory, so
  // the block must not move until it is disposed of.
  HLock(copy);
  Handle picture = nullptr;
  OSErr err =
      ColorIconPicture(reinterpret_cast<const UInt8*>(*copy), GetHandleSize(copy), &picture);
  DisposeHandle(copy);
  if (err == noErr) err = AppendPictureTrailer(picture, PictureTrailer{});
  if (err != noErr) {
    // A picture is present here when it was drawn but its trailer could not be added; it has not
    // been stored yet, so it is disposed of. If the drawing itself failed, the pointer is nil.
    if (picture != nullptr) DisposeHandle(picture);
    shell::ReportCommandError(kResourcePictureItem, err);
    return;
  }
  SetArgumentHandle(*args, 2, picture, kPictureType);
  if (shell::LanguageErrorCode() == 0) ProcessOKValue() = 1;
}

void RegisterResourceCommands() {
  RegisterCommandRoutine(499, Command499);
  RegisterCommandRoutine(500, Command500);
  RegisterCommandRoutine(501, Command501);
  RegisterCommandRoutine(502, Command502);
  RegisterCommandRoutine(503, Command503);
  RegisterCommandRoutine(504, Command504);
  RegisterCommandRoutine(505, Command505);
  RegisterCommandRoutine(506, Command506);
  RegisterCommandRoutine(507, Command507);
  RegisterCommandRoutine(508, Command508);
  RegisterCommandRoutine(509, Command509);
  RegisterCommandRoutine(510, Command510);
  RegisterCommandRoutine(511, Command511);
  RegisterCommandRoutine(512, Command512);
  // Four command numbers share one routine, which tells them apart by args->command.
  RegisterCommandRoutine(kGetNameCommand, Command513);
  RegisterCommandRoutine(kSetNameCommand, Command513);
  RegisterCommandRoutine(kGetAttributesCommand, Command513);
  RegisterCommandRoutine(kSetAttributesCommand, Command513);
  RegisterCommandRoutine(517, Command517);
}

}  // namespace language::commands
