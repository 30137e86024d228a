#include "language/commands/ClipboardCommands.h"

#include "framework/system/ScrapFunctions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/PictureTrailer.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// The flavour type of parameter i: its first four characters; false for a
// text of fewer.
bool FlavorParam(const CommandArgs* args, SInt16 i, OSType* type) {
  Str255 text;
  ParamText(args, i, text, 255);
  if (text[0] < 4) return false;
  *type = platform::ReadBE32(text + 1);
  return true;
}

// Reads a flavour into a new handle (the caller's); *read is the size or
// the negative error. None when no handle could be made.
Handle ReadFlavor(OSType type, SInt32* read) {
  Handle h = NewHandle(0);
  *read = h != nullptr ? GetScrapData(h, type) : SInt32(memFullErr);
  return h;
}

}  // namespace

// CLIPBOARD DATA SIZE: OK stays as it was.
void Command400(CommandArgs* args, const CommandConstants&) {
  OSType type = 0;
  SetNumber(args, FlavorParam(args, 1, &type) ? GetScrapFlavorSizeOrError(type) : 0);
}

// GET CLIPBOARD: the flavour into a BLOB, also when it is empty.
void Command401(CommandArgs* args, const CommandConstants&) {
  ProcessOKValue() = 0;
  OSType type = 0;
  if (FlavorParam(args, 1, &type)) {
    SInt32 read = 0;
    Handle h = ReadFlavor(type, &read);
    if (h != nullptr) {
      SetArgumentBlob(*args, 2, h);
      if (read >= 0 && shell::LanguageErrorCode() == 0) ProcessOKValue() = 1;
    }
  }
  SetOKVariable();
}

// SET CLIPBOARD: the BLOB's bytes replace a flavour of that type and join
// the others.
void Command403(CommandArgs* args, const CommandConstants&) {
  ProcessOKValue() = 0;
  OSType type = 0;
  LangValue buffer;
  Handle blob = GetArgumentBlob(*args, 2, &buffer);
  const bool isBlob = blob != nullptr || GetArgumentType(*args, 2) == kBlobType;
  if (FlavorParam(args, 1, &type) && isBlob) {
    if (ScrapHasFlavor(type)) ClearScrap();
    const SInt32 size = blob != nullptr && *blob != nullptr ? SInt32(GetHandleSize(blob)) : 0;
    if (PutScrapData(size, type, size > 0 ? *blob : nullptr) == noErr) ProcessOKValue() = 1;
  }
  SetOKVariable();
}

// SET PICTURE TO CLIPBOARD: the data without the trailer.
void Command521(CommandArgs* args, const CommandConstants&) {
  ProcessOKValue() = 0;
  ClearScrap();
  LangValue buffer;
  Handle picture = GetArgumentHandle(*args, 1, kPictureType, &buffer);
  if (picture != nullptr && *picture != nullptr) {
    const Size size = GetHandleSize(picture);
    if (size > PictureTrailer::kSize &&
        PutScrapData(SInt32(size - PictureTrailer::kSize), kPictureFlavor, *picture) == noErr)
      ProcessOKValue() = 1;
  }
  SetOKVariable();
}

// GET PICTURE FROM CLIPBOARD: the data with a zero trailer; an empty picture
// when there is none.
void Command522(CommandArgs* args, const CommandConstants&) {
  ProcessOKValue() = 0;
  SInt32 read = 0;
  Handle h = ReadFlavor(kPictureFlavor, &read);
  if (h != nullptr) {
    bool whole = read > 0;
    if (whole && AppendPictureTrailer(h, PictureTrailer{}) != noErr) {
      SetHandleSize(h, 0);
      whole = false;
    }
    SetArgumentHandle(*args, 1, h, kPictureType);
    if (whole && shell::LanguageErrorCode() == 0) ProcessOKValue() = 1;
  }
  SetOKVariable();
}

// SET TEXT TO CLIPBOARD: only a text puts anything; the clipboard is
// cleared whatever was given.
void Command523(CommandArgs* args, const CommandConstants&) {
  ProcessOKValue() = 0;
  ClearScrap();
  if (Handle text = GetArgumentTextHandle(*args, 1)) {
    const SInt32 size = SInt32(GetHandleSize(text));
    if (PutScrapData(size, kTextFlavor, size > 0 ? *text : nullptr) == noErr) ProcessOKValue() = 1;
    DisposeHandle(text);
  }
  SetOKVariable();
}

// CLIPBOARD TEXT: 1 to 32,000 bytes, else an empty text.
void Command524(CommandArgs* args, const CommandConstants&) {
  ProcessOKValue() = 0;
  SInt32 read = 0;
  Handle h = ReadFlavor(kTextFlavor, &read);
  const bool fits = read >= 1 && read <= kClipboardTextLimit;
  if (h != nullptr && !fits) SetHandleSize(h, 0);
  HandleToValueText(*args, h);
  if (h != nullptr) DisposeHandle(h);
  if (fits) ProcessOKValue() = 1;
  SetOKVariable();
}

void RegisterClipboardCommands() {
  RegisterCommandRoutine(400, Command400);
  RegisterCommandRoutine(401, Command401);
  RegisterCommandRoutine(403, Command403);
  RegisterCommandRoutine(521, Command521);
  RegisterCommandRoutine(522, Command522);
  RegisterCommandRoutine(523, Command523);
  RegisterCommandRoutine(524, Command524);
}

}  // namespace language::commands
