/*
 * Turns language commands into calls on the process's SoapClient, on the request being served, or
 * on the Base64 helpers, and writes the outcome back into the command's arguments, its result or
 * OK. One registered routine receives the eleven command numbers and picks the handler. The client
 * handlers keep no state here: parameters, header elements, credentials and options rest in the
 * client, so a method sets them before SOAP CALL and reads results and error details after it. The
 * two Base64 commands share one path: copy the argument's bytes out, convert them between handles,
 * store a BLOB back.
 */
#include "server/services/soap/SoapClientCommands.h"

#include <cstring>

#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "server/services/soap/SoapClient.h"
#include "server/services/soap/SoapHelpers.h"
#include "server/services/soap/SoapServer.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlReference.h"

namespace server {

using language::CommandArgs;
using language::CommandConstants;

namespace {

// The prologue of the commands that need the XML library.
bool SoapXmlLibraryReady() {
  if (xml::XmlLibrariesInitialised()) return true;
  xml::FailXmlCommand(kXmlErrLibraryNotLoaded);
  return false;
}

// Tells a bare * from a value. An absent argument gives a null parameter and so counts as no star.
bool IsStarArgument(const CommandArgs& args, SInt16 i) {
  const language::CommandParam* p = language::ArgumentParam(args, i);
  return p != nullptr && p->kind == language::kParamOperator;
}

bool HasArgument(const CommandArgs& args, SInt16 i) {
  return language::ArgumentSlot(args, i) != nullptr;
}

// The handle made here is a temporary: HandleToValueText reads it into the result and it is
// disposed straight after. If it cannot be allocated, the result is left unset.
void SetResultText(CommandArgs* args, const std::string& text) {
  Handle h = NewHandle(SInt32(text.size()));
  if (h == nullptr) return;
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  language::HandleToValueText(*args, h);
  DisposeHandle(h);
}

// The bytes of argument 1 for 895 and 896: a BLOB's, or a text's or
// fixed-length string's characters. False for any other type.
bool Base64ArgumentBytes(CommandArgs* args, std::string* bytes) {
  const UInt8 type = language::GetArgumentType(*args, 1);
  if (type == kBlobType) {
    LangValue buffer;
    Handle blob = language::GetArgumentBlob(*args, 1, &buffer);
    // A null blob leaves bytes empty but still counts as success, so an empty BLOB goes through
    // the conversion like any other.
    if (blob != nullptr) bytes->assign(*blob, size_t(GetHandleSize(blob)));
    return true;
  }
  if (type != kTextType && type != kAlphaType && type != kFixedStringType) return false;
  language::CommandParam* param = language::ArgumentParam(*args, 1);
  if (param == nullptr) return false;
  LangValue value;
  const LangValue* source = nullptr;
  VariableRef ref;
  const bool isVariable = param->kind == language::kParamVariable;
  if (isVariable) {
    ref = language::MakeVariableRef(*param);
    GetVariableRefValue(&ref, &value);
    source = &value;
  } else if (param->kind == language::kParamMethodParameter) {
    source = language::ArgumentMethodParameter(*args, *param);
  }
  // A text keeps its characters in a handle; the other accepted types hold a length byte at
  // string[0] and characters from string[1]. A text with a null handle yields no bytes and still
  // succeeds.
  if (source != nullptr) {
    if (source->type == kTextType && source->handle != nullptr)
      bytes->assign(*source->handle, size_t(GetHandleSize(source->handle)));
    else if (source->type != kTextType)
      bytes->assign(reinterpret_cast<const char*>(source->string + 1), source->string[0]);
  }
  // This must follow the copy above, because source may point at value, which is handed back here.
  if (isVariable) ResetValueForRef(&ref, &value);
  return source != nullptr;
}

// Encoding and decoding differ in one call. Each early return comes before anything is stored, so
// a wrong type or a failed allocation leaves the argument unchanged.
void ConvertBase64Argument(CommandArgs* args, bool encode) {
  if (!SoapXmlLibraryReady()) return;
  std::string bytes;
  if (!Base64ArgumentBytes(args, &bytes)) return;
  Handle input = NewHandle(SInt32(bytes.size()));
  if (input == nullptr) return;
  if (!bytes.empty()) std::memcpy(*input, bytes.data(), bytes.size());
  Handle output = encode ? EncodeBase64Handle(input) : DecodeBase64Handle(input);
  DisposeHandle(input);
  // Text that is not Base64 leaves the argument as it was.
  if (output == nullptr) return;
  language::CommandParam* param = language::ArgumentParam(*args, 1);
  if (param != nullptr && param->kind == language::kParamVariable) {
    // The variable becomes a BLOB whatever it held: a text gives way.
    VariableRef ref = language::MakeVariableRef(*param);
    LangValue blob;
    blob.type = kBlobType;
    blob.handle = output;
    blob.size = GetHandleSize(output);
    // The BLOB's handle goes along with the value, so output is not disposed on this path.
    language::StoreOwnedValueAtRef(&ref, &blob);
    return;
  }
  language::SetArgumentBlob(*args, 1, output);
}

}  // namespace

void Command777(CommandArgs* args, const CommandConstants&) {
  if (!SoapXmlLibraryReady()) return;
  SoapClient* client = CurrentSoapClient(true);
  if (client == nullptr) return;
  Str255 name;
  language::ParamText(args, 1, name);
  Str255 type;
  // A star in place of the type counts as no type, and AddParameter then gets nullptr for it.
  const bool typed = HasArgument(*args, 3) && !IsStarArgument(*args, 3);
  if (typed) language::ParamText(args, 3, type);
  (void)client->AddParameter(name, *args, 2, typed ? type : nullptr);
}

void Command778(CommandArgs* args, const CommandConstants&) {
  if (!SoapXmlLibraryReady()) return;
  // OK is cleared before the client is asked for, so the return on a null client already reports
  // failure.
  language::SetOK(0);
  SoapClient* client = CurrentSoapClient(true);
  if (client == nullptr) return;
  Str255 url, action, method, methodNamespace;
  language::ParamText(args, 1, url);
  language::ParamText(args, 2, action);
  language::ParamText(args, 3, method);
  language::ParamText(args, 4, methodNamespace);
  // The mode stays 0 when the fifth argument is absent.
  SInt32 mode = 0;
  (void)language::GetOptionalLongArgument(*args, 5, &mode);
  const SInt16 result = client->Call(url, action, method, methodNamespace, mode);
  language::SetOK(result == 0 ? 1 : 0);
}

void Command779(CommandArgs* args, const CommandConstants&) {
  if (!SoapXmlLibraryReady()) return;
  // Passes false where the sending commands pass true; with no client there is nothing to read and
  // the variable keeps its value.
  SoapClient* client = CurrentSoapClient(false);
  if (client == nullptr) return;
  const bool named = HasArgument(*args, 2) && !IsStarArgument(*args, 2);
  Str255 name = {0};
  if (named) language::ParamText(args, 2, name);
  // Asking without a name also releases the results; with a name it takes a star. So (v) and (v;*)
  // release, (v;"Result") keeps them for further reads, and (v;"Result";*) releases.
  const bool release = !named || IsStarArgument(*args, 3);
  client->GetResult(*args, 1, named ? name : nullptr, release);
}

void Command780(CommandArgs* args, const CommandConstants&) {
  if (!SoapXmlLibraryReady()) return;
  SoapClient* client = CurrentSoapClient(true);
  if (client == nullptr) return;
  SetResultText(args, client->GetInfo(language::ParamLong(args, 1)));
}

void Command781(CommandArgs* args, const CommandConstants&) {
  Str255 text;
  language::ParamText(args, 2, text);
  (void)SetServedFault(language::ParamLong(args, 1),
                       std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

void Command782(CommandArgs*, const CommandConstants&) {}

void Command784(CommandArgs* args, const CommandConstants&) {
  if (!SoapXmlLibraryReady()) return;
  std::string text;
  // When ServedRequestInfo answers false, no result is set at all, rather than an empty text.
  if (ServedRequestInfo(language::ParamLong(args, 1), &text)) SetResultText(args, text);
}

void Command786(CommandArgs* args, const CommandConstants&) {
  if (!SoapXmlLibraryReady()) return;
  SoapClient* client = CurrentSoapClient(true);
  if (client == nullptr) return;
  Str255 user, password;
  language::ParamText(args, 1, user);
  language::ParamText(args, 2, password);
  client->SetCredentials(user, password);
}

void Command895(CommandArgs* args, const CommandConstants&) { ConvertBase64Argument(args, true); }

void Command896(CommandArgs* args, const CommandConstants&) { ConvertBase64Argument(args, false); }

void Command901(CommandArgs* args, const CommandConstants&) {
  SoapClient* client = CurrentSoapClient(true);
  if (client == nullptr) return;
  // The first argument picks the option, and the second is read as a number or as text to suit it.
  // An unknown option is ignored without an error.
  switch (language::ParamLong(args, 1)) {
    case 1: client->SetTimeout(language::ParamLong(args, 2)); break;
    case 2: {
      Str255 text;
      language::ParamText(args, 2, text);
      client->AddHeaderElement(text);
      break;
    }
    case 3: client->SetSoapVersion(language::ParamLong(args, 2)); break;
    default: break;
  }
}

// Commands of one family share the dispatcher's slot: one routine serves
// them all and goes by the command's number.
void SoapClientCommand(CommandArgs* args, const CommandConstants& constants) {
  switch (args->command) {
    case 777: Command777(args, constants); break;
    case 778: Command778(args, constants); break;
    case 779: Command779(args, constants); break;
    case 780: Command780(args, constants); break;
    case 781: Command781(args, constants); break;
    case 782: Command782(args, constants); break;
    case 784: Command784(args, constants); break;
    case 786: Command786(args, constants); break;
    case 895: Command895(args, constants); break;
    case 896: Command896(args, constants); break;
    case 901: Command901(args, constants); break;
    default: break;
  }
}

void RegisterSoapClientCommands() {
  // This list and the switch in SoapClientCommand must agree: a number registered here without a
  // case there would run and silently do nothing.
  for (SInt16 number : {777, 778, 779, 780, 781, 782, 784, 786, 895, 896, 901})
    (void)language::RegisterCommandRoutine(number, SoapClientCommand);
}

}  // namespace server
