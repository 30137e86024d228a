#include "language/commands/PictureLibraryCommands.h"

#include <cstring>

#include "engine/structure/PictureLibrary.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/LangArrays.h"
#include "language/core/PictureTrailer.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// Parameter 1 of 565: a number as it is, any other value as a name looked up
// in the library (-1 when none).
SInt32 RequestedPictureNumber(const CommandArgs* args) {
  const LangValue* value = ArgumentValue(*args, 1);
  if (value != nullptr && (value->type == kLongintType || value->type == kRealType))
    return ParamLong(args, 1);
  Str255 name;
  ParamText(args, 1, name, 80);
  TruncatePString(name, kPictureLibraryNameCut);
  return FindPictureLibraryEntry(name);
}

}  // namespace

// GET PICTURE LIBRARY LIST: numbers into parameter 1, names into 2.
void Command564(CommandArgs* args, const CommandConstants&) {
  LastFileError() = noErr;
  Handle index = PictureLibraryIndex();
  const SInt32 count = PictureLibraryEntryCount(index);
  LangValue numbers;
  if (PrepareNumberArrayArgument(*args, 1, count, &numbers)) {
    if (LastFileError() != noErr && shell::LanguageErrorCode() == 0)
      ReportMemoryFailure(kPictureLibraryListItem);
    return;
  }
  // The number array's old value waits while the names are stored.
  const LangValue previousNumbers = PreviousValue();
  PrepareTextArrayArgument(*args, 2, 0);
  for (SInt32 i = 0; i < count; ++i) {
    Str255 name;
    SInt16 number = 0;
    PictureLibraryEntryAt(index, i, name, &number);
    SetArrayNumberElement(&numbers, i + 1, number);
    AppendTextArrayElement(name);
  }
  LangValue& names = WorkValue();
  if (LastFileError() != noErr) {
    // A string array resized in place is still the variable's own storage.
    if (names.array.storage != PreviousValue().array.storage) DisposeValue(&names);
    names = LangValue{};
    PreviousValue() = LangValue{};
    ReportMemoryFailure(kPictureLibraryListItem);
  } else if (shell::LanguageErrorCode() == 0) {
    StoreArrayArgument(*args, 2, &names);
  }
  PreviousValue() = previousNumbers;
  StoreArrayArgument(*args, 1, &numbers);
}

// GET PICTURE FROM LIBRARY.
void Command565(CommandArgs* args, const CommandConstants&) {
  const SInt32 number = RequestedPictureNumber(args);
  // A component module may withhold the picture: it is then not fetched.
  const WebCommandServices& services = WebServices();
  const bool available =
      number >= -32768 && number <= 32767 &&
      (services.isObjectAvailable == nullptr || services.isObjectAvailable('PICT', SInt16(number)));
  Handle picture = available ? GetPictureResource(SInt16(number)) : nullptr;
  SetOK(0);
  if (picture == nullptr || *picture == nullptr) return;
  const Size size = GetHandleSize(picture);
  Handle copy = NewHandle(size + PictureTrailer::kSize);
  if (copy == nullptr) {
    // The method stops without a dialog.
    shell::LanguageErrorCode() = memFullErr;
    return;
  }
  std::memcpy(*copy, *picture, size_t(size));
  PictureTrailer{}.Write(reinterpret_cast<UInt8*>(*copy) + size);
  SetArgumentHandle(*args, 2, copy, kPictureType);
  if (shell::LanguageErrorCode() == 0) SetOK(1);
}

void RegisterPictureLibraryCommands() {
  RegisterCommandRoutine(564, Command564);
  RegisterCommandRoutine(565, Command565);
}

}  // namespace language::commands
