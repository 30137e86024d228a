/*
 * Carries out the numbered commands by which a method answers a web request: a page, data, a
 * redirect, header fields, raw bytes, CGI paths, paging or a home page, plus opening a URL in the
 * browser. A command turns its parameters into handles or strings, then passes them to a member of
 * the WebServices() table, testing that member for null first. Handles given to the reply members
 * change owner, so they are freed here only when the member is missing. SendWebData and
 * PrepareWebUrl hold the steps shared by several commands. RegisterWebReplyCommands must run
 * before the commands can be reached by number.
 */
#include "language/commands/WebReplyCommands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// The operator code of `*` given as a parameter.
constexpr UInt8 kStarMarker = 3;

// A missing service counts as no, so commands that test this do nothing outside a web process.
bool InWebProcess() {
  const WebCommandServices& web = WebServices();
  return web.isWebProcess != nullptr && web.isWebProcess();
}

bool WithRequestContext() {
  const WebCommandServices& web = WebServices();
  return web.hasRequestContext != nullptr && web.hasRequestContext();
}

// The default is the reverse of the two tests above: with no service the answer is yes, and the
// session wait is then told to end after the reply.
bool ServedNonContextually() {
  const WebCommandServices& web = WebServices();
  return web.isNonContextual == nullptr || web.isNonContextual();
}

// A negative length is treated as 0. The caller owns the new handle and must expect null when the
// allocation fails.
Handle HandleOfBytes(const void* bytes, Size length) {
  Handle h = nullptr;
  if (PtrToHand(bytes, &h, std::max<Size>(length, 0)) != noErr) return nullptr;
  return h;
}

// Copies the handle's full size, so zero bytes at the end stay in the string. The handle remains
// the caller's.
std::string TextOfHandle(Handle h) {
  if (h == nullptr) return std::string();
  return std::string(*h, size_t(GetHandleSize(h)));
}

// The characters of a text or fixed-length string value: a new handle,
// empty for an empty value when `emptyGivesHandle`, else none for it. Null
// for any other kind.
Handle WebTextHandle(const LangValue* value, bool emptyGivesHandle) {
  if (value == nullptr) return nullptr;
  const void* bytes = nullptr;
  Size length = 0;
  // Both string kinds keep their length in byte 0 and their characters from byte 1.
  if (value->type == kFixedStringType || value->type == kAlphaType) {
    bytes = value->string + 1;
    length = value->string[0];
  } else if (value->type == kTextType) {
    bytes = value->handle != nullptr ? *value->handle : nullptr;
    // The smaller of the recorded size and the handle's real size is used, so the copy can't run
    // past the block.
    length =
        value->handle != nullptr ? std::min<Size>(value->size, GetHandleSize(value->handle)) : 0;
  } else {
    return nullptr;
  }
  if (length == 0 && !emptyGivesHandle) return nullptr;
  return HandleOfBytes(bytes, length);
}

// Parameter i's current value: an evaluated one, or a variable's read into
// *buffer (released by ReleaseArgumentValue). Null when absent or another
// reference.
const LangValue* ReadArgumentValue(CommandArgs& args, SInt16 i, LangValue* buffer,
                                   VariableRef* ref) {
  // An evaluated value is returned in place and must not be released. Callers tell the two cases
  // apart by comparing the result with their buffer.
  if (const LangValue* value = ArgumentValue(args, i)) return value;
  const CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || param->kind == kParamOperator || param->kind == kParamField)
    return nullptr;
  if (GetArgumentVariable(args, i) == nullptr) return nullptr;
  *ref = MakeVariableRef(*param);
  *buffer = PreviousValue();
  // The buffer now holds the value, including any handle in it. Clearing the shared slot keeps the
  // same handle from being held, and later freed, twice.
  PreviousValue() = LangValue{};
  return buffer;
}

// A buffer that was never filled is undefined with a null handle and is left alone.
void ReleaseArgumentValue(VariableRef* ref, LangValue* buffer) {
  if (buffer->type != kUndefinedType || buffer->handle != nullptr) ResetValueForRef(ref, buffer);
}

bool HoldsAny(const std::string& text, const char* characters) {
  return text.find_first_of(characters) != std::string::npos;
}

// A field a method asks for that would end the field or the head early, or
// make its name mean another field, never reaches the reply.
bool RefusedHeaderField(const std::string& name, const std::string& value) {
  // The name is checked more strictly than the value: "X Y" or "X:Y" is refused as a name, while
  // "a: b" passes as a value.
  if (!HoldsAny(name, "\r\n: ") && !HoldsAny(value, "\r\n")) return false;
  std::string shown;
  // Line breaks are spelled out in the logged name, so a refused field can't spread the warning
  // over several log lines.
  for (char c : name) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else
      shown += c;
  }
  platform::Logf(platform::LogLevel::kWarning,
                 "SET HTTP HEADER: the field \"%s\" is refused: a name may hold no line break, "
                 "colon or blank, a value no line break",
                 shown.c_str());
  return true;
}

// The two-array form of 660: names and values pairwise.
void SetHeaderFieldsFromArrays(const LangValue& names, const LangValue& values) {
  const auto isTextArray = [](const LangValue& v) {
    return v.type == kTextArrayType || v.type == kStringArrayType;
  };
  // Arrays of another kind or of unequal length set no field at all, rather than the pairs that do
  // match.
  if (!isTextArray(names) || !isTextArray(values)) return;
  if (names.array.count != values.array.count) return;
  const WebCommandServices& web = WebServices();
  // One handle serves every element and is freed after the loop; each value is copied into a
  // string before the next element overwrites it.
  Handle element = NewHandle(0);
  if (element == nullptr) return;
  // Elements count from 1, so element 0 is not sent. A pair with an empty name, an empty value or
  // a refused field is skipped and the loop goes on.
  for (SInt32 i = 1; i <= names.array.count; ++i) {
    Str255 name;
    GetTextArrayElement(&names, i, name, kWebHeaderNameLength);
    if (name[0] == 0) continue;
    GetTextArrayElementHandle(&values, i, element);
    const std::string value = TextOfHandle(element);
    if (value.empty()) continue;
    const std::string fieldName(reinterpret_cast<const char*>(name + 1), name[0]);
    if (RefusedHeaderField(fieldName, value)) continue;
    if (web.setReplyField != nullptr) web.setReplyField(fieldName, value);
  }
  DisposeHandle(element);
}

// URL-encodes the text (not taken); null when it cannot be made.
Handle EncodeUrlPart(Handle text, bool encodeColon) {
  const WebCommandServices& web = WebServices();
  // Without the service the result is a plain copy, so the caller can dispose of the result
  // separately from its own text in both cases.
  if (web.urlEncode != nullptr) return web.urlEncode(text, encodeColon);
  Handle copy = nullptr;
  DuplicateHandle(text, &copy);
  return copy;
}

bool SystemMakesFileUrlsPaths() {
  SInt32 version = 0;
  return Gestalt('sysv', &version) == noErr && version >= kFileUrlSystemVersion;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The rest of a file URL: the POSIX path of the file it names (a colon
// path), its first slash dropped when the prefix ends with one; else the
// rest escaped when it holds a colon, else as it is.
std::string FileUrlRest(const std::string& url, const std::string& rest, bool* failed) {
  FSRef ref;
  bool isFolder = false;
  // Only an existing file takes this branch; a folder or a path that can't be resolved falls
  // through to the escaping below.
  if (!rest.empty() && FSMakeRefFromColonPath(rest, &ref) == noErr &&
      FSRefExists(ref, &isFolder) == noErr && !isFolder) {
    std::string path = ref.posixPath;
    if (!path.empty() && path[0] == '/' && StartsWith(url, "file:///")) path.erase(0, 1);
    return path;
  }
  if (rest.find(':') == std::string::npos) return rest;
  Handle text = HandleOfBytes(rest.data(), Size(rest.size()));
  Handle encoded = text != nullptr ? EncodeUrlPart(text, true) : nullptr;
  if (text != nullptr) DisposeHandle(text);
  // An empty string is also a valid rest, so failure is reported through the flag and not through
  // the result.
  if (encoded == nullptr) {
    *failed = true;
    return std::string();
  }
  std::string result = TextOfHandle(encoded);
  DisposeHandle(encoded);
  return result;
}

Handle WithZeroByte(const std::string& text) {
  Handle h = HandleOfBytes(text.data(), Size(text.size()) + 0);
  // If the handle can't grow, the partial one is freed, so a caller gets either the finished text
  // or null.
  if (h != nullptr && PtrAndHand("", h, 1) != noErr) {
    DisposeHandle(h);
    return nullptr;
  }
  return h;
}

}  // namespace

// Takes `url` and frees it on every path; the result is a new handle the caller owns, or null for
// a null or empty URL or when memory runs out. A nonzero `mode` also escapes colons in the part
// after the host; file URLs don't consult it.
Handle PrepareWebUrl(Handle url, bool asGiven, UInt8 mode) {
  if (url == nullptr) return nullptr;
  const std::string text = TextOfHandle(url);
  DisposeHandle(url);
  if (text.empty()) return nullptr;
  // Tested before `asGiven`, because a file URL has its path converted even when the caller asks
  // for the text unchanged.
  const bool isFileUrl = StartsWith(text, "file://") && SystemMakesFileUrlsPaths();
  if (asGiven && !isFileUrl) return WithZeroByte(text);
  const size_t scheme = text.find("://");
  if (scheme == std::string::npos) return WithZeroByte(text);
  const size_t slash = text.find('/', scheme + 3);
  const size_t split = slash == std::string::npos ? text.size() : slash + 1;
  const std::string prefix = text.substr(0, split);
  std::string rest = text.substr(split);
  bool failed = false;
  if (isFileUrl) {
    rest = FileUrlRest(text, rest, &failed);
  } else if (!rest.empty()) {
    Handle part = HandleOfBytes(rest.data(), Size(rest.size()));
    Handle encoded = part != nullptr ? EncodeUrlPart(part, mode != 0) : nullptr;
    if (part != nullptr) DisposeHandle(part);
    failed = encoded == nullptr;
    rest = TextOfHandle(encoded);
    if (encoded != nullptr) DisposeHandle(encoded);
  }
  if (failed) return nullptr;
  return WithZeroByte(prefix + rest);
}

// Does not take `data`; the caller still frees it. OK stays 0 unless the process serves web
// requests and the copy succeeds.
void SendWebData(Handle data, ConstStr255Param type, UInt8 endSession) {
  SetOK(0);
  if (!InWebProcess()) return;
  const WebCommandServices& web = WebServices();
  std::string contentType(reinterpret_cast<const char*>(type + 1),
                          std::min<size_t>(type[0], kWebContentTypeLength));
  // A dot marks the text as a file name to look up in the MIME table; "text/html" has none and is
  // used as it stands. The looked-up type is cut to the same length limit.
  if (contentType.find('.') != std::string::npos && web.lookUpMimeType != nullptr)
    contentType = web.lookUpMimeType(contentType).substr(0, kWebContentTypeLength);
  Handle copy = nullptr;
  LastFileError() = noErr;
  // The web server keeps and later frees the reply data, so it gets a copy of its own.
  if (data != nullptr) DuplicateHandleQuiet(data, &copy);
  // Null data ends here just like a failed copy, which is why callers with nothing to send pass an
  // empty handle.
  if (copy == nullptr) {
    LastFileError() = memFullErr;
    return;
  }
  SetOK(1);
  // The end flag and the reply data must be in place before the page is set below: in a contextual
  // session setting a page makes the process wait and serve further requests.
  if (web.setEndAfterSend != nullptr) web.setEndAfterSend(ServedNonContextually() || endSession);
  if (web.setReplyData != nullptr)
    web.setReplyData(copy, contentType);
  else
    DisposeHandle(copy);
  // The reply also needs a page to send; this fixed name stands for the data set just above.
  Handle page = HandleOfBytes(kWebDataPageName, Size(std::strlen(kWebDataPageName)));
  if (web.setPageToSend != nullptr)
    web.setPageToSend(page);
  else if (page != nullptr)
    DisposeHandle(page);
}

// SEND HTML FILE: a page of the web folder as the reply.
void Command619(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  if (!InWebProcess()) return;
  SetOK(1);
  const WebCommandServices& web = WebServices();
  Str255 path;
  ParamText(args, 1, path);
  Handle page = path[0] > 0 ? HandleOfBytes(path + 1, path[0]) : nullptr;
  // An empty path withdraws the page chosen earlier; OK stays 1 and no file is looked up.
  if (page == nullptr && web.setPageToSend != nullptr) web.setPageToSend(nullptr);
  const bool end = ServedNonContextually() || (args->count == 2 && ParamFlag(args, 2));
  if (web.setEndAfterSend != nullptr) web.setEndAfterSend(end);
  if (page == nullptr) return;
  const std::string name(reinterpret_cast<const char*>(path + 1), path[0]);
  // OK is set before the page, since the wait inside setPageToSend may set it to 0 on a time-out
  // and a later assignment would hide that. The page is handed over even when the file isn't
  // found.
  SetOK(web.webFileExists != nullptr && web.webFileExists(name, false) ? 1 : 0);
  if (web.setPageToSend != nullptr)
    web.setPageToSend(page);
  else
    DisposeHandle(page);
  if (WithRequestContext() && web.markPageChosen != nullptr) web.markPageChosen();
}

// SEND HTML BLOB.
void Command654(CommandArgs* args, const CommandConstants&) {
  LangValue buffer;
  Handle blob = GetArgumentBlob(*args, 1, &buffer);
  Str255 type = {0};
  if (args->count >= 2) ParamText(args, 2, type);
  const UInt8 end = args->count == 3 && ParamFlag(args, 3) ? 1 : 0;
  Handle empty = blob == nullptr ? NewHandle(0) : nullptr;
  SendWebData(blob != nullptr ? blob : empty, type, end);
  if (empty != nullptr) DisposeHandle(empty);
}

// SEND HTML TEXT.
void Command677(CommandArgs* args, const CommandConstants&) {
  Handle text = WebTextHandle(ArgumentValue(*args, 1), false);
  if (text == nullptr) text = NewHandle(0);
  // A length-prefixed string: the first byte, 9, counts the characters of "text/html".
  static const unsigned char kHtmlType[] = "\x09text/html";
  SendWebData(text, kHtmlType, args->count == 2 && ParamFlag(args, 2) ? 1 : 0);
  if (text != nullptr) DisposeHandle(text);
}

// SEND HTTP REDIRECT.
void Command659(CommandArgs* args, const CommandConstants&) {
  if (!InWebProcess()) return;
  const WebCommandServices& web = WebServices();
  // Drops an earlier redirect first, so a URL that turns out empty or can't be prepared leaves
  // none in force.
  if (web.setRedirect != nullptr) web.setRedirect(nullptr);
  const bool asGiven = args->count >= 2 && OperatorMarker(args, 2) == kStarMarker;
  Handle url = PrepareWebUrl(WebTextHandle(ArgumentValue(*args, 1), false), asGiven, 1);
  if (url == nullptr) return;
  // PrepareWebUrl's result can end in zero bytes, which must not become part of the Location
  // field, so the handle is shortened to the last nonzero byte.
  Size length = GetHandleSize(url);
  while (length > 0 && (*url)[length - 1] == 0) --length;
  SetHandleSize(url, length);
  if (web.setRedirect != nullptr)
    web.setRedirect(url);
  else
    DisposeHandle(url);
}

// SET HTTP HEADER: fields of the reply of a non-contextual request.
void Command660(CommandArgs* args, const CommandConstants&) {
  if (!InWebProcess() || !ServedNonContextually()) return;
  const WebCommandServices& web = WebServices();
  if (args->count == 1) {
    LangValue buffer;
    VariableRef ref;
    const LangValue* value = ReadArgumentValue(*args, 1, &buffer, &ref);
    Handle text = WebTextHandle(value, false);
    if (text != nullptr && web.parseReplyHead != nullptr)
      web.parseReplyHead(*text, SInt32(GetHandleSize(text)));
    if (text != nullptr) DisposeHandle(text);
    // Released only if the value was read into the buffer; an evaluated argument still belongs to
    // the argument list.
    if (value == &buffer) ReleaseArgumentValue(&ref, &buffer);
    return;
  }
  if (args->count < 2) return;
  LangValue namesBuffer, valuesBuffer;
  VariableRef namesRef, valuesRef;
  const LangValue* names = ReadArgumentValue(*args, 1, &namesBuffer, &namesRef);
  const LangValue* values = ReadArgumentValue(*args, 2, &valuesBuffer, &valuesRef);
  // Both buffers stay alive until the fields are set, because the arrays are read directly from
  // them.
  if (names != nullptr && values != nullptr) SetHeaderFieldsFromArrays(*names, *values);
  if (names == &namesBuffer) ReleaseArgumentValue(&namesRef, &namesBuffer);
  if (values == &valuesBuffer) ReleaseArgumentValue(&valuesRef, &valuesBuffer);
}

// SEND HTTP RAW DATA.
void Command815(CommandArgs* args, const CommandConstants&) {
  ProcessOKValue() = 0;
  LangValue buffer;
  Handle data = GetArgumentBlob(*args, 1, &buffer);
  Handle text = nullptr;
  // A parameter that isn't a blob is tried as text, where an empty text still gives a handle.
  // `text` remembers that new handle, so the end of the routine frees it but not a blob's.
  if (data == nullptr) data = text = WebTextHandle(ArgumentValue(*args, 1), true);
  const bool chunked = args->count >= 2 && OperatorMarker(args, 2) == kStarMarker;
  const WebCommandServices& web = WebServices();
  if (data != nullptr && WithRequestContext() && web.sendRawData != nullptr) {
    (void)web.sendRawData(*data, SInt32(GetHandleSize(data)), chunked);
    ProcessOKValue() = 1;
  }
  SetOKVariable();
  if (text != nullptr) DisposeHandle(text);
}

// SET CGI EXECUTABLE.
void Command813(CommandArgs* args, const CommandConstants&) {
  if (!WithRequestContext()) return;
  Handle script = WebTextHandle(ArgumentValue(*args, 1), true);
  Handle program = args->count >= 2 ? WebTextHandle(ArgumentValue(*args, 2), true) : nullptr;
  const WebCommandServices& web = WebServices();
  // Both handles pass to the service, null ones included, so they are freed here only when there
  // is no service to take them.
  if (web.setCgiPaths != nullptr) {
    web.setCgiPaths(script, program);
    return;
  }
  if (script != nullptr) DisposeHandle(script);
  if (program != nullptr) DisposeHandle(program);
}

// CONVERT URLS TO CONTEXTUAL.
void Command816(CommandArgs* args, const CommandConstants&) {
  ProcessOKValue() = 0;
  Handle page = WebTextHandle(ArgumentValue(*args, 1), true);
  if (page == nullptr) {
    SetOKVariable();
    return;
  }
  const WebCommandServices& web = WebServices();
  Handle result = web.rewritePageForSession != nullptr ? web.rewritePageForSession(page) : nullptr;
  // When the page can't be rewritten, the result is an unchanged copy; `page` itself is still
  // freed at the end.
  if (result == nullptr) DuplicateHandle(page, &result);
  const UInt8 kind = GetArgumentType(*args, 2);
  if (result != nullptr && kind == kTextType) {
    // A text result is limited to kTextResultLength and cut at a character boundary, so a
    // multi-byte character isn't split.
    const SInt32 kept =
        WholeCharacterLength(*result, SInt32(GetHandleSize(result)), kTextResultLength);
    SetArgumentTextFromBuffer(*args, 2, *result, kept);
    DisposeHandle(result);
  } else if (result != nullptr && kind == kBlobType) {
    // The handle itself goes to the argument and must not be disposed here, unlike the text
    // branch, which passes only its bytes.
    SetArgumentBlob(*args, 2, result);
  } else if (result != nullptr) {
    DisposeHandle(result);
  }
  ProcessOKValue() = 1;
  DisposeHandle(page);
  SetOKVariable();
}

// OPEN URL: outside web processes, in the user's browser.
void Command673(CommandArgs* args, const CommandConstants&) {
  if (InWebProcess()) return;
  const bool asGiven = args->count >= 2 && OperatorMarker(args, 2) == kStarMarker;
  Handle url = PrepareWebUrl(WebTextHandle(ArgumentValue(*args, 1), false), asGiven, 2);
  if (url == nullptr) return;
  // Moves the URL into a string so the handle can be freed at once, then drops the zero bytes at
  // the end before the browser gets it.
  std::string text = TextOfHandle(url);
  DisposeHandle(url);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  const WebCommandServices& web = WebServices();
  if (web.openUrlInBrowser != nullptr) (void)web.openUrlInBrowser(text);
}

// SET HOME PAGE.
void Command639(CommandArgs* args, const CommandConstants&) {
  Handle text = WebTextHandle(ArgumentValue(*args, 1), false);
  // Cut to 255 bytes so that the size fits the single length byte stored below. A value that isn't
  // text gives length 0 and so clears the home page.
  const Size length = text != nullptr ? std::min<Size>(GetHandleSize(text), 255) : 0;
  const std::string page(text != nullptr ? *text : "", size_t(length));
  if (text != nullptr) DisposeHandle(text);
  if (InWebProcess()) {
    // A web process changes only its own record; the default used by other processes is left
    // alone, even when no record is found.
    if (shell::taskuser* self = shell::CurrentProcessRecord()) {
      self->webHomePage[0] = UInt8(page.size());
      std::memcpy(self->webHomePage + 1, page.data(), page.size());
    }
    return;
  }
  const WebCommandServices& web = WebServices();
  if (web.setDefaultHomePage != nullptr) web.setDefaultHomePage(page);
}

// SET HTML PAGING.
void Command620(CommandArgs* args, const CommandConstants&) {
  const WebCommandServices& web = WebServices();
  if (web.setPaging == nullptr) return;
  // The flags tell an omitted parameter from one given as 0, so the service can leave an omitted
  // setting as it is.
  web.setPaging(ParamLong(args, 1), args->count >= 2, args->count >= 2 ? ParamLong(args, 2) : 0,
                args->count >= 3, args->count >= 3 ? ParamShort(args, 3) : 0);
}

// Each number must match its routine, since the number is what a command is registered under.
void RegisterWebReplyCommands() {
  RegisterCommandRoutine(619, Command619);
  RegisterCommandRoutine(620, Command620);
  RegisterCommandRoutine(639, Command639);
  RegisterCommandRoutine(654, Command654);
  RegisterCommandRoutine(659, Command659);
  RegisterCommandRoutine(660, Command660);
  RegisterCommandRoutine(673, Command673);
  RegisterCommandRoutine(677, Command677);
  RegisterCommandRoutine(813, Command813);
  RegisterCommandRoutine(815, Command815);
  RegisterCommandRoutine(816, Command816);
}

}  // namespace language::commands
