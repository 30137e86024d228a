#include "language/commands/ExternalProgramCommands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/VProcessLauncher.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/core/LangValue.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/VolumeFolderIds.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// The bytes of a text or BLOB parameter value; any other value as its text.
std::string EpValueBytes(CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  if (value && value->type == kBlobType) {
    if (!value->handle) return {};
    return std::string(*value->handle, size_t(GetHandleSize(value->handle)));
  }
  if (Handle h = GetArgumentTextHandle(*args, i)) {
    std::string bytes(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return bytes;
  }
  Str255 text;
  ParamText(args, i, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Consumes a reserved name: the value of its first occurrence, whose name is
// then emptied so it is not passed on. False when absent.
bool EpTakeOption(shell::taskuser& context, const char* option, std::string* value) {
  auto& names = context.environmentNames;
  const auto found = std::find(names.begin(), names.end(), option);
  if (found == names.end()) return false;
  const size_t f = size_t(found - names.begin());
  if (f >= context.environmentValues.size()) return false;
  *value = context.environmentValues[f];
  found->clear();
  return true;
}

// The launch's current folder from a method's path text, as the launcher
// takes it (a colon path).
std::string EpFolderColonPath(const std::string& text) {
  FSSpec spec;
  FSRef ref;
  if (ResolveCommandPath(text, &spec) == noErr && FSpMakeFSRef(spec, &ref) == noErr)
    return platform::ColonPathFromPosix(ref.posixPath);
  // A folder that cannot be found still makes the launch fail in the child,
  // as a program that cannot be run does.
  return platform::ColonPathFromPosix(text[0] == '/' ? text : "/" + text);
}

// Gives the launch the process's environment and options.
void EpApplyEnvironment(shell::taskuser& context, VProcessLauncher& launcher) {
  std::string value;
  if (EpTakeOption(context, kCurrentDirectoryOption, &value) && !value.empty())
    launcher.SetWorkingDirectory(EpFolderColonPath(value));
  if (EpTakeOption(context, kHideConsoleOption, &value)) launcher.SetHideConsole(value == "true");
  const auto& names = context.environmentNames;
  const auto& values = context.environmentValues;
  // Lists out of step pass nothing: the program inherits the server's.
  if (names.empty() || names.size() != values.size()) return;
  VArrayString nameArray(SInt32(names.size())), valueArray(SInt32(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    VText name, text;
    name.FromMacCString(names[i].c_str());
    text.FromMacCString(values[i].c_str());
    nameArray.FromString(name, SInt32(i) + 1);
    valueArray.FromString(text, SInt32(i) + 1);
  }
  launcher.SetEnvironment(&nameArray, &valueArray);
}

// What a program wrote, into a text (at most 32,000 bytes) or BLOB variable;
// a variable that holds nothing yet becomes a text, and a variable of
// another type receives nothing.
void EpStoreOutput(CommandArgs* args, SInt16 i, const std::string& bytes) {
  if (args->count < i) return;
  const UInt8 type = GetArgumentType(*args, i);
  if (type == kTextType || type == kFixedStringType || type == kAlphaType ||
      type == kUndefinedType) {
    SetArgumentTextFromBuffer(*args, i, bytes.data(), SInt32(bytes.size()));
  } else if (type == kBlobType) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!h) return;
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    SetArgumentBlob(*args, i, h);
  }
}

// Runs the program; the outputs are what it wrote (empty when it did not
// start).
bool EpRun(CommandArgs* args, shell::taskuser* context, std::string* output, std::string* errors) {
  std::string line = EpValueBytes(args, 1);
  line.push_back('\0');
  const SInt32 count = SplitCommandLine(line.data(), nullptr);
  // No program to run: nothing is started.
  if (count == 0) return false;
  std::vector<char*> arguments(size_t(count) + 1);
  SplitCommandLine(line.data(), arguments.data());

  VProcessLauncher launcher;
  launcher.SetProgramPathC(arguments[0]);
  for (SInt32 a = 0; a < count; ++a) launcher.AddArgument(arguments[size_t(a)]);
  if (context) EpApplyEnvironment(*context, launcher);
  const std::string input = args->count >= 2 ? EpValueBytes(args, 2) : std::string();
  launcher.SetRedirectInput(!input.empty());
  launcher.SetRedirectOutput(args->count >= 3);
  if (launcher.Launch() != 0) return false;

  launcher.ExchangeWithChild(input.data(), input.size(), args->count >= 3 ? output : nullptr,
                             args->count >= 4 ? errors : nullptr);
  return launcher.WaitForChild() == 0;
}

}  // namespace

SInt32 SplitCommandLine(char* text, char** arguments) {
  SInt32 count = 0;
  char* read = text;
  for (;;) {
    while (*read == ' ') ++read;
    if (*read == '\0') break;
    char quote = 0;
    if (*read == '"' || *read == '\'') quote = *read++;
    char* start = read;
    char* write = read;
    while (*read != '\0' && (quote ? *read != quote : *read != ' ')) {
      if (*read == '\\' && read[1] != '\0')
        ++read;
      else if (*read == '\\') {
        ++read;
        break;
      }
      if (arguments) *write = *read;
      ++write;
      ++read;
    }
    const bool more = *read != '\0';
    if (arguments) {
      *write = '\0';
      arguments[count] = start;
    }
    ++count;
    if (more) ++read;  // past the closing quote or the space
  }
  if (arguments) arguments[count] = nullptr;
  return count;
}

void Command811(CommandArgs* args, const CommandConstants&) {
  SetCommandOK(false);
  shell::taskuser* context = shell::CurrentProcessRecord();
  std::string output, errors;
  const bool ok = args->count >= 1 && EpRun(args, context, &output, &errors);
  EpStoreOutput(args, 3, output);
  EpStoreOutput(args, 4, errors);
  // The environment serves one run, whatever happened.
  if (context) {
    context->environmentNames.clear();
    context->environmentValues.clear();
  }
  SetCommandOK(ok);
}

void Command812(CommandArgs* args, const CommandConstants&) {
  shell::taskuser* context = shell::CurrentProcessRecord();
  if (!context) return;
  context->environmentNames.push_back(EpValueBytes(args, 1));
  context->environmentValues.push_back(EpValueBytes(args, 2));
}

void RegisterExternalProgramCommands() {
  RegisterCommandRoutine(811, Command811);
  RegisterCommandRoutine(812, Command812);
}

}  // namespace language::commands
