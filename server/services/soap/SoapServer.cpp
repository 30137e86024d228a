// The SOAP server: requests, binding, responses and faults.
//
// A parse that fails is answered in SOAP 1.1 (the version is not known);
// every later fault follows the request's version. Texts inside envelopes
// are written in Mac Roman and escaped, and the whole envelope goes to UTF-8
// once, just before it is sent; Base64 texts of BLOBs are linked into the
// pool as they are.
#include "server/services/soap/SoapServer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "language/core/InlineCommands.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "server/services/soap/NetBufferPool.h"
#include "server/services/soap/ProcInfo.h"
#include "server/services/soap/SoapClientCommands.h"
#include "server/services/soap/SoapEnvelope.h"
#include "server/services/soap/SoapHelpers.h"
#include "server/services/soap/SoapValueText.h"
#include "server/services/soap/SoapXmlText.h"
#include "server/services/soap/WsdlWriter.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/web/protocol/HttpReplyHead.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebMethods.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ErrorCodeText.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// Compared without regard to letter case, but written in this form when the method's URL is built
// for the run.
constexpr const char* kSoapUrlPrefix = "/Q7SOAP";
// It begins with the general prefix, so a document-style URL passes that check too, and this
// longer one then only picks the style.
constexpr const char* kSoapDocumentPrefix = "/Q7SOAP/DOC";
// Arrays with more elements than this give up the processor between elements; 100 itself does not.
constexpr SInt32 kManyElements = 100;

// The cast to UInt8 is needed because toupper is undefined for negative values, which a signed
// char gives for characters above 127.
bool ServedSoapUrlStartsWith(const std::string& url, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (url.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(UInt8(url[i])) != std::toupper(UInt8(prefix[i]))) return false;
  return true;
}

// Version 1 stands for SOAP 1.2 and takes its names "Sender" and "Receiver"; any other version
// takes the 1.1 names. A code not listed is reported as the server's fault.
const char* ServedFaultCodeName(SInt32 code, SInt32 version) {
  switch (code) {
    case kSoapVersionMismatch: return "VersionMismatch";
    case kSoapMustUnderstand: return "MustUnderstand";
    case kSoapClientFault: return version == 1 ? "Sender" : "Client";
    default: return version == 1 ? "Receiver" : "Server";
  }
}

// The envelope's start tag with its line, in the version's attribute order.
void ServedAppendEnvelopeStart(std::string* out, SInt32 version) {
  out->append("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
  // The second argument picks the namespace: 0 for the envelope, 1 for the encoding.
  const std::string envelope = SOAP_Handlers::SoapNamespace(version, 0);
  const std::string encoding = SOAP_Handlers::SoapNamespace(version, 1);
  const std::string schemas = std::string(" xmlns:xsd=\"") + kXmlSchemaNamespace +
                              "\" xmlns:xsi=\"" + kXmlSchemaInstanceNamespace + "\"";
  if (version == 1) {
    out->append("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + envelope + "\" xmlns:SOAP-ENC=\"" +
                encoding + "\"" + schemas + " SOAP-ENV:encodingStyle=\"" + encoding + "\">\n");
  } else {
    out->append("<SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"" + encoding + "\" xmlns:SOAP-ENV=\"" +
                envelope + "\" xmlns:SOAP-ENC=\"" + encoding + "\"" + schemas + ">\n");
  }
}

// A buffer that already has memory keeps it. Setting length and position back to 0 drops whatever
// was written before, so a fault or a refusal never follows half of another reply.
void ServedResetReplyBuffer(WebTaskFields& web) {
  if (web.reply.data == nullptr) (void)InitHandleBuffer(&web.reply, 0, 0);
  web.reply.length = web.reply.position = 0;
  web.reply.error = 0;
}

// The callers pass the length of the body alone, without the head, and 0 for a reply that has no
// body.
void ServedRecordReply(WebTaskFields& web, SInt32 status, SInt32 length) {
  if (web.context == nullptr) return;
  WebLogRecord& record = web.context->LogRecord();
  record.status = SInt16(status);
  record.byteCount = length;
}

// A process or interprocess variable named by a carrier.
VariableRef ServedCarrierRef(const std::string& carrier) {
  VariableRef ref;
  std::string name = carrier;
  // Scope 1 is a process variable and scope 2 an interprocess one. "<>Total" becomes scope 2 with
  // the name "Total".
  ref.scope = 1;
  if (name.rfind("<>", 0) == 0) {
    name.erase(0, 2);
    ref.scope = 2;
  }
  // Names are cut to 31 characters. The "<>" has been removed by then and does not count towards
  // them.
  ref.name[0] = UInt8(std::min<size_t>(name.size(), 31));
  std::memcpy(ref.name + 1, name.data(), ref.name[0]);
  return ref;
}

// A copy of the variable's value (the caller disposes it).
void ServedReadCarrier(const std::string& carrier, LangValue* out) {
  VariableRef ref = ServedCarrierRef(carrier);
  LangValue shallow;
  // This value still belongs to the variable, so it is copied and not disposed here. Callers can
  // then change or dispose their copy freely.
  GetVariableRefValue(&ref, &shallow);
  CopyValue(&shallow, out);
}

// The variable takes the value, which it then owns.
void ServedStoreCarrier(const std::string& carrier, LangValue* value) {
  VariableRef ref = ServedCarrierRef(carrier);
  SetVariableRefValue(&ref, value);
}

// A null handle reads as an empty text. The size comes from the handle, so zero bytes inside BLOB
// data are kept.
std::string ServedHandleText(Handle h) {
  if (h == nullptr) return {};
  return std::string(*h, size_t(GetHandleSize(h)));
}

// An empty text gives an empty handle; null means that memory ran out, so callers test for it
// before they dispose.
Handle ServedTextHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  if (h != nullptr && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

std::string ServedValueSoapText(const LangValue* value) {
  Handle h = ValueToSoapText(value);
  std::string text = ServedHandleText(h);
  if (h != nullptr) DisposeHandle(h);
  return text;
}

// Appends a text as an element of an array of the kind, converted to the
// element's type.
void ServedAppendItem(LangValue* array, UInt8 elementType, const std::string& text) {
  LangValue item;
  // The type set here tells the conversion what to produce. Alpha elements are converted as text
  // and reach the array through the general append below.
  item.type = elementType == kAlphaType ? UInt8(kTextType) : elementType;
  Handle h = ServedTextHandle(text);
  SoapTextToValue(h, &item);
  if (h != nullptr) DisposeHandle(h);
  switch (item.type) {
    case kBooleanType: (void)AppendBooleanArrayElement(array, item.boolean != 0); break;
    case kRealType: (void)AppendRealArrayElement(array, item.real); break;
    default: (void)AppendValueToArray(array, &item); break;
  }
  DisposeValue(&item);
}

// Works on a copy of the variable: the message's items are appended after the elements the copy
// already holds, then the copy is stored back and becomes the variable's value.
void ServedBindArrayParameter(const SoapParameter& parameter, ProcInfoArgument* argument) {
  if (argument->index != -1) return;  // arrays bind to process variables only
  LangValue value;
  ServedReadCarrier(argument->Variable(), &value);
  // The variable's present type decides, not the declared one. A variable that holds no SOAP array
  // is left as it was.
  if (!IsSoapArrayType(value.type)) {
    DisposeValue(&value);
    return;
  }
  // The declared type picks the conversion: a longint array turns the item "12" into a number
  // before it is appended.
  const UInt8 elementType = ElementTypeOfArrayType(argument->type);
  for (const std::string& item : parameter.items) ServedAppendItem(&value, elementType, item);
  ServedStoreCarrier(argument->Variable(), &value);
}

void ServedBindScalar(const SoapParameter& parameter, ProcInfoArgument* argument,
                      LangValue* target) {
  // The conversion goes by the type found in the target, so the declared type has to be in place
  // before it.
  if (target->type != argument->type) {
    DisposeValue(target);
    target->type = argument->type;
  }
  Handle text = ServedTextHandle(parameter.value);
  // The type given in the message decides whether the text is Base64, not the argument's declared
  // type. A BLOB sent to an argument of another type is decoded first and its bytes are then
  // converted as text.
  if (parameter.type == kBlobType) {
    Handle bytes = DecodeBase64Handle(text);
    DisposeValue(target);
    target->type = argument->type;
    // When decoding gives nothing, the target keeps its declared type with no data, since the old
    // value is already gone.
    if (bytes != nullptr) {
      LangValue blob;
      blob.type = kBlobType;
      blob.handle = bytes;
      blob.size = SInt32(GetHandleSize(bytes));
      // A BLOB target takes over the decoded handle, so it must not be disposed here. On the other
      // path the handle is only a source and is freed after the conversion.
      if (target->type == kBlobType) {
        *target = blob;
      } else {
        SoapTextToValue(bytes, target);
        DisposeHandle(bytes);
      }
    }
  } else {
    SoapTextToValue(text, target);
  }
  if (text != nullptr) DisposeHandle(text);
}

// A SOAP answer ends its connection (a method ran, or the request was
// refused): the head says so, so that clients never wait for more.
struct ServedHeadFields {
  // The two lists run in parallel: a field's name and its value share an index.
  std::vector<std::string> names{"Connection"};
  std::vector<std::string> values{"close"};
};
// Built once and shared by the replies. The head writers take pointers to these lists, which stay
// valid because the object is static.
const ServedHeadFields& ServedCloseField() {
  static const ServedHeadFields fields;
  return fields;
}

WebTaskFields* ServedRunningWeb() { return CurrentWebFields(); }

// Walks the buffers in pool order and skips empty ones, so the head leaves first. The first send
// that fails ends the walk, as later bytes would make no sense without those before them.
void ServedSendPool(WebTaskFields& web, Net_BufferPool& pool) {
  SInt32 length = 0;
  for (const UInt8* bytes = pool.First(&length); bytes != nullptr; bytes = pool.Next(&length))
    if (length > 0 && SendRaw(web, bytes, length) != noErr) break;
}

}  // namespace

// Gives the call only between the moment CallPublishedMethod sets the context and the moment it
// clears it. The binding code and the SOAP commands rely on null to mean that no call is being
// served.
SOAP_Handlers* CurrentSoapCall() {
  // A process that never had web fields serves no call: asking is no reason
  // to give it some.
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || self->webServer == nullptr) return nullptr;
  WebTaskFields* web = ServedRunningWeb();
  return web == nullptr ? nullptr : static_cast<SOAP_Handlers*>(web->soapContext);
}

// Builds the whole envelope before the head, because the head needs its final length. The reply is
// left in the task's reply buffer and is not sent here. A null text becomes a general message, and
// a length of 0 means that the text ends with a zero.
void WriteSoapFault(WebTaskFields& web, const SOAP_Handlers* handler, SInt32 code, const char* text,
                    SInt32 length) {
  // With no handler, or with any version but 1, the fault is written in the 1.1 form.
  const SInt32 version = handler != nullptr && handler->version == 1 ? 1 : 0;
  std::string body;
  ServedAppendEnvelopeStart(&body, version);
  body.append("<SOAP-ENV:Body>\n\t<SOAP-ENV:Fault>\n");
  const char* name = ServedFaultCodeName(code, version);
  std::string message = text == nullptr ? std::string("Undefined error.")
                        : length > 0    ? std::string(text, size_t(length))
                                        : std::string(text);
  if (version == 1) {
    body.append("\t\t<SOAP-ENV:Code>\n\t\t\t<SOAP-ENV:Value>SOAP-ENV:");
    body.append(name);
    body.append("</SOAP-ENV:Value>\n\t\t</SOAP-ENV:Code>\n\t\t<SOAP-ENV:Reason>");
    AppendXmlEscaped(&body, message);
    body.append("</SOAP-ENV:Reason>\n");
  } else {
    body.append("\t\t<faultcode>SOAP-ENV:");
    body.append(name);
    body.append("</faultcode>\n\t\t<faultstring>");
    AppendXmlEscaped(&body, message);
    body.append("</faultstring>\n");
  }
  body.append("\t</SOAP-ENV:Fault>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
  // The length in the head must be that of the converted text: an accented Mac Roman letter is one
  // byte before this step and at least two after it.
  const std::string utf8 =
      server::xml::Utf16ToUtf8(server::xml::MacRomanToUtf16(body.data(), body.size()));
  ServedResetReplyBuffer(web);
  HttpReplyContext reply;
  (void)WriteHttpStatusLine(&web.reply, 0, 500, nullptr, &reply);
  (void)WriteHttpHeaderFields(&web.reply, 500, SInt32(utf8.size()), &ServedCloseField().names,
                              &ServedCloseField().values, &reply);
  // A fault can be written with no context, so it is tested here, unlike in the response path.
  if (web.context != nullptr) web.context->CancelKeepAlive();
  (void)PutBufferBytes(&web.reply, utf8.data(), SInt32(utf8.size()));
  ServedRecordReply(web, 500, SInt32(utf8.size()));
}

// Checks the request step by step and answers the first failure with a fault. The return value is
// 0 on every path; a failed read is also reported through readError.
SInt16 HandleSoapRequest(WebTaskFields& web, const std::string& url, OSErr* readError) {
  *readError = noErr;
  VWebContext& context = *web.context;
  const SInt32 length = context.GetContentLength();
  // The request size the web server takes ('rmax', and web-max-body below
  // it): a body at it is refused before a byte of it is read.
  const WebRequestSettings& limits = CurrentWebRequestSettings();
  // The smaller limit counts. With 1000 and 800, a body of 799 bytes is read and one of 800 is
  // refused.
  const SInt64 maximum = std::min(limits.maxRequest, limits.maxBody);
  if (length > 0 && SInt64(length) < maximum) {
    *readError = ReadWebRequestBody(web, length);
    if (*readError != noErr) {
      WriteSoapFault(web, nullptr, kSoapServerFault, "Connection Problem.", 0);
      return 0;
    }
  }
  if (length > 0 && SInt64(length) >= maximum) {
    WriteSoapFault(web, nullptr, kSoapClientFault, "Request too big. Processing denied.", 0);
    return 0;
  }
  Handle body = context.GetHandle(VWebContext::Slot::kBody);
  // Covers a missing or zero length as well as a body that was never stored.
  if (length <= 0 || body == nullptr) {
    WriteSoapFault(web, nullptr, kSoapClientFault, "No XML was provided.", 0);
    return 0;
  }
  // The parser gets a plain pointer into the handle, and its own allocations could move an
  // unlocked block.
  HLock(body);
  // The handler lives until this method returns. CallPublishedMethod takes its address out of the
  // task's fields before that, so no pointer to it is left behind.
  std::unique_ptr<SOAP_Handlers> handler(ParseSoapEnvelope(*body, SInt32(GetHandleSize(body))));
  HUnlock(body);
  if (!handler) {
    WriteSoapFault(web, nullptr, kSoapServerFault, "Out Of Memory.", 0);
    return 0;
  }
  // The version cannot be relied on after a failed parse, so no handler is passed and the fault
  // takes the 1.1 form.
  if (handler->errorState != 0) {
    WriteSoapFault(web, nullptr, kSoapClientFault, handler->errorText.c_str(), 0);
    return 0;
  }
  if (!server::xml::XmlLibrariesInitialised()) {
    WriteSoapFault(web, handler.get(), kSoapServerFault, "Xerces dll not loaded.", 0);
  } else if (CurrentWebSettings().vSoapAllow != 0) {
    if (url.empty())
      WriteSoapFault(web, handler.get(), kSoapClientFault, "Bad Url.", 0);
    else if (!ServedSoapUrlStartsWith(url, kSoapUrlPrefix))
      WriteSoapFault(web, handler.get(), kSoapClientFault, "SOAP Urls must start with /Q7SOAP", 0);
    else
      CallPublishedMethod(web, handler.get(), ServedSoapUrlStartsWith(url, kSoapDocumentPrefix));
  } else {
    WriteSoapFault(web, handler.get(), kSoapServerFault, "SOAP is not activated on this Server.",
                   0);
  }
  return 0;
}

// Finds the method by name, runs it and writes exactly one answer. The outcomes are tested in this
// order: access refused, an error during the run, a fault set by the method, and last the normal
// response.
void CallPublishedMethod(WebTaskFields& web, SOAP_Handlers* handler, bool documentStyle) {
  if (handler->methodName.empty()) {
    WriteSoapFault(web, handler, kSoapClientFault, "Bad Request.", 0);
    return;
  }
  ProcInfoManager* methods = PublishedMethods();
  // A missing method table is answered the same way as an unknown name.
  ProcInfoCell* cell = methods != nullptr ? methods->FindByName(handler->methodName) : nullptr;
  if (cell == nullptr) {
    WriteSoapFault(web, handler, kSoapClientFault, "No such function is published on this server.",
                   0);
    return;
  }
  handler->matchedMethod = cell;
  // From here CurrentSoapCall finds this call, which is how RunSoapCall gets the parameters and
  // the matched method. The early returns above come before this line, so they have nothing to
  // clear.
  web.soapContext = handler;
  std::string resultText;
  SInt16 resultType = 0;
  // Cleared before the run, so that only a refusal by this run is seen afterwards.
  web.authenticationRequired = 0;
  const SInt16 runner = RunWebMethod(std::string(kSoapUrlPrefix) + "/" + handler->methodName,
                                     &resultText, &resultType);
  const SInt16 languageError = shell::LanguageErrorCode();
  if (web.authenticationRequired) {
    web.authenticationRequired = 0;
    // 403 is for a client that sent both a user name and a password and was still refused. If
    // either is missing or empty the answer is 401, which asks for credentials.
    const SInt32 status = web.context->HasCredentials() && !web.context->GetPassword().empty() &&
                                  !web.context->GetUserName().empty()
                              ? 403
                              : 401;
    ServedResetReplyBuffer(web);
    HttpReplyContext reply;
    (void)WriteHttpReplyHead(&web.reply, 0, status, nullptr, 0, &ServedCloseField().names,
                             &ServedCloseField().values, &reply);
    ServedRecordReply(web, status, 0);
  } else if (runner != 0 || languageError != 0) {
    // The text of a language error comes first, then the text the run left behind, then the
    // general sentence. An error code without a text keeps the run's text.
    std::string message = resultText;
    if (languageError != 0) {
      Str255 text;
      shell::GetErrorCodeText(languageError, text);
      if (text[0] > 0) message.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    if (message.empty()) message = "A problem occurred while calling the remote method.";
    WriteSoapFault(web, handler, kSoapServerFault, message.c_str(), 0);
  } else if (handler->HasMethodFault()) {
    // Reached only when the run itself had no error, so a runtime error hides a fault the method
    // set earlier.
    const std::string& text = handler->GetMethodFaultText();
    WriteSoapFault(web, handler, handler->GetMethodFaultCode(), text.c_str(), SInt32(text.size()));
  } else {
    WriteSoapResponse(web, handler, resultType, resultText, documentStyle);
  }
  // The handler is about to be destroyed by its owner, so the task must not keep pointing at it.
  web.soapContext = nullptr;
}

// Binds the message's parameters, runs the method and returns its result as text with its type.
// Slot 0 holds the result and slots 1 to count the method's parameters, so a method with two
// inputs uses three slots.
SInt16 RunSoapCall(SInt16 position, std::string* resultText, SInt16* resultType) {
  SOAP_Handlers* handler = CurrentSoapCall();
  ProcInfoCell* cell = handler != nullptr ? handler->matchedMethod : nullptr;
  const SInt16 count = cell != nullptr ? cell->MaxInputIndex() : 0;
  std::vector<LangValue> slots(size_t(count) + 1);
  // A method that declares no result still gets a defined slot 0, an empty text.
  if (cell == nullptr || cell->FindByIndex(0) == nullptr) (void)MakeTextValue(&slots[0], "", 0);
  if (cell != nullptr) {
    for (SInt32 i = 0; i < handler->parameterCount; ++i) {
      const SoapParameter& parameter = handler->parameters[i];
      // Parameters are matched by name, so their order in the message does not matter. One the
      // method does not declare is ignored.
      ProcInfoArgument* argument = cell->FindInputByName(parameter.name);
      if (argument == nullptr) continue;
      if (parameter.isArray) {
        ServedBindArrayParameter(parameter, argument);
        continue;
      }
      // A single value sent for an array argument is passed over and the variable keeps its
      // contents.
      if (IsSoapArrayType(argument->type)) continue;
      // The index is the slot number: an argument with index 2 is bound to the method's second
      // parameter.
      if (argument->index >= 0 && argument->index <= count) {
        ServedBindScalar(parameter, argument, &slots[size_t(argument->index)]);
      } else if (argument->index == -1) {
        // Index -1 means a process variable: its copy is read, converted to the declared type and
        // stored back before the method runs.
        LangValue value;
        ServedReadCarrier(argument->Variable(), &value);
        ServedBindScalar(parameter, argument, &value);
        ServedStoreCarrier(argument->Variable(), &value);
      }
    }
  }
  Handle parameters = NewHandle(Size(slots.size() * sizeof(LangValue)));
  if (parameters == nullptr) {
    // The slots own their data until they are copied into the handle, so only this path disposes
    // them.
    for (LangValue& v : slots) DisposeValue(&v);
    return -108;
  }
  LangValue* values = reinterpret_cast<LangValue*>(*parameters);
  // The handle's memory is raw, so the values are constructed in place. The handle's copies now
  // stand for the data; disposing the slots as well would free it twice.
  for (size_t i = 0; i < slots.size(); ++i) new (values + i) LangValue(slots[i]);
  const SInt16 error = RunWebProjectMethod(position, count, parameters);
  // Running the method can move the unlocked block, so the pointer taken before the call is no
  // longer usable.
  values = reinterpret_cast<LangValue*>(*parameters);
  *resultType = values[0].type;
  // For a pointer the text is the name of the variable it points to. WriteSoapResponse sees the
  // pointer type and reads the data from that variable.
  if (values[0].type == kPointerType) {
    *resultText = WebPointerTargetName(&values[0]);
  } else {
    *resultText = ServedValueSoapText(&values[0]);
  }
  // Runs to count inclusive because slot 0 comes on top of the parameters. The result has been
  // turned into text by now.
  for (SInt16 i = 0; i <= count; ++i) DisposeValue(values + i);
  DisposeHandle(parameters);
  return error;
}

// Collects the envelope in a pool of buffers and sends it in one go. Text gathers in a string that
// is flushed whenever Base64 data has to be linked in between, and the head is written last
// because it needs the length.
void WriteSoapResponse(WebTaskFields& web, SOAP_Handlers* handler, SInt16 resultType,
                       const std::string& resultText, bool documentStyle) {
  // The method may have sent its own reply while it ran; a second one on the same connection would
  // corrupt it.
  if (web.replySent) return;
  ProcInfoCell* cell = handler->matchedMethod;
  Net_BufferPool pool;
  // Added first so that it is sent first, though it stays empty until the body's length is known.
  HandleBuffer* head = pool.AddBuffer(0);
  std::string out;
  // In the RPC style, array contents collect here and go out after the response element, which
  // holds only links to them.
  std::string references;
  SInt32 arrays = 0;
  HandleBuffer* body = pool.AddBuffer(1);
  auto flush = [&]() {
    if (!out.empty() && body != nullptr) (void)PutBufferBytes(body, out.data(), SInt32(out.size()));
    out.clear();
  };
  ServedAppendEnvelopeStart(&out, handler->version);
  out.append("<SOAP-ENV:Body>\n<ns1:");
  out.append(handler->methodName);
  out.append("Response xmlns:ns1=\"");
  AppendXmlEscaped(&out, handler->methodNamespace);
  out.append("\">\n");
  // Decides which value is announced as the result in SOAP 1.2. At 0 it is the argument with index
  // 0; at 1, when no such argument exists, it is the first output that is not an array. It becomes
  // 2 once the announcement is written.
  SInt32 marker = cell != nullptr && cell->FindByIndex(0) != nullptr ? 0 : 1;
  const size_t argumentCount = cell != nullptr ? cell->arguments.size() : 0;
  for (size_t a = 0; a < argumentCount; ++a) {
    ProcInfoArgument* argument = cell->arguments[a].get();
    // Only arguments with direction 1 are written to the response.
    if (argument->direction != 1) continue;
    const std::string element = argument->Name().empty() ? std::string("res1") : argument->Name();
    LangValue value;
    bool haveValue = false;  // value holds the data (else `data`)
    std::string data;
    UInt8 type = 0;
    bool undefined = false;
    // The result's text is already at hand unless it is a pointer. Other outputs, and the target
    // of a pointer result, are read from their variables now, after the method has run.
    if (argument->index != 0 || resultType == kPointerType) {
      const std::string carrier = argument->index != 0 ? argument->Variable() : resultText;
      ServedReadCarrier(carrier, &value);
      type = value.type;
      // An undefined value gets no content, an array is kept for the element loop, and anything
      // else becomes text at once.
      if (value.type == kUndefinedType) {
        undefined = true;
      } else if (IsSoapArrayType(value.type)) {
        haveValue = true;
      } else {
        data = ServedValueSoapText(&value);
      }
    } else {
      data = resultText;
      type = UInt8(resultType);
      undefined = resultType == kUndefinedType;
    }
    if (haveValue) {
      const SInt32 count = value.array.count;
      if (documentStyle) {
        out.append("\t<ns1:" + element + ">");
      } else {
        // The number ties link and contents together: the first array is linked as "#ref-1" and
        // its contents carry the id "ref-1".
        ++arrays;
        out.append("\t<" + element + " href=\"#ref-" + std::to_string(arrays) + "\"/>");
        const char* name = XsdNameOfLangType(type, 0);
        references.append("<SOAP-ENC:Array id=\"ref-" + std::to_string(arrays) +
                          "\" SOAP-ENC:arrayType=\"xsd:" + (name ? name : "string") + "[" +
                          std::to_string(count) + "]\">");
      }
      // Elements count from 1 to count; element 0 is not written.
      for (SInt32 i = 1; i <= count; ++i) {
        if (count > kManyElements) shell::YieldIfSliceExpired();
        Handle itemText = ArrayElementToSoapText(&value, i);
        const std::string text = ServedHandleText(itemText);
        if (itemText != nullptr) DisposeHandle(itemText);
        if (documentStyle) {
          out.append("<ns1:item>");
          AppendXmlEscaped(&out, text);
          out.append("</ns1:item>\n");
        } else {
          const std::string n = std::to_string(i);
          references.append("<item" + n + ">");
          AppendXmlEscaped(&references, text);
          references.append("</item" + n + ">\n");
        }
      }
      if (documentStyle) out.append("\t</ns1:" + element + ">");
      DisposeValue(&value);
      continue;
    }
    // The same condition as for the read above: only then was the value filled from a variable.
    if (argument->index != 0 || resultType == kPointerType) DisposeValue(&value);
    if (!documentStyle && handler->version == 1 && (argument->index == 0 || marker == 1)) {
      out.append(std::string("\t<rpc:result xmlns:rpc=\"") + kSoap12RpcNamespace + "\">" + element +
                 "</rpc:result>\n");
      marker = 2;
    }
    // A value with no schema name is written as an empty string; an
    // undefined one with its declared type's name and no content.
    const char* schemaName =
        undefined ? XsdNameOfLangType(argument->type, 0) : XsdNameOfLangType(type, argument->type);
    const bool noName = schemaName == nullptr;
    if (noName) schemaName = "string";
    if (documentStyle)
      out.append("\t<ns1:" + element + ">");
    else
      out.append("\t<" + element + " xsi:type=\"xsd:" + schemaName + "\">");
    if (!undefined && !noName) {
      // A BLOB declared as text skips Base64 and is written as escaped text, which agrees with the
      // schema name "string" chosen for it.
      if (type == kBlobType && argument->type != kTextType) {
        Handle bytes = ServedTextHandle(data);
        Handle base64 = bytes != nullptr ? EncodeBase64Handle(bytes) : nullptr;
        if (bytes != nullptr) DisposeHandle(bytes);
        if (base64 != nullptr) {
          // The text gathered so far has to enter the pool before the Base64 block, or the start
          // tag would come after its contents.
          flush();
          const SInt32 size = SInt32(GetHandleSize(base64));
          // The pool keeps a plain pointer, so the Base64 text is copied to a block that does not
          // move and its handle can go.
          Ptr block = NewPtr(size);
          if (block != nullptr) {
            std::memcpy(block, *base64, size_t(size));
            pool.AddExternal(block, size, 0, 0, nullptr);
            // Later text needs a new buffer behind the block; added to the old one it would be
            // sent ahead of the data.
            body = pool.AddBuffer(1);
          }
          DisposeHandle(base64);
        }
      } else {
        AppendXmlEscaped(&out, data);
      }
    }
    out.append(documentStyle ? "</ns1:" + element + ">\n" : "</" + element + ">\n");
  }
  out.append("</ns1:" + handler->methodName + "Response>\n");
  out.append(references);
  out.append("</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
  flush();
  (void)pool.ConvertToUtf8();
  // Taken after the conversion, which can lengthen the text, and while the head is still empty, so
  // it is the body's length alone.
  const SInt32 total = pool.GetTotalLength();
  HttpReplyContext reply;
  if (head != nullptr)
    (void)WriteHttpReplyHead(head, 0, 200, "OK", total, &ServedCloseField().names,
                             &ServedCloseField().values, &reply);
  web.context->CancelKeepAlive();
  // The head now counts in the pool's total, so it is taken off again for the log.
  const SInt32 bodyLength = pool.GetTotalLength() - (head ? GetBufferLength(head) : 0);
  ServedRecordReply(web, 200, bodyLength);
  // Set before sending, so the reply counts as sent even when the connection breaks halfway.
  web.replySent = 1;
  ServedSendPool(web, pool);
}

// Gives an empty handle where there is no text, so callers can treat the result as a plain,
// possibly empty, text. The caller disposes it.
Handle ArrayElementToSoapText(const LangValue* array, SInt32 index) {
  if (!IsSoapArrayType(array->type)) return NewHandle(0);
  LangValue element;
  // The pending index is shared state: it is set for this one read and put back to -1 right after
  // it.
  PendingElementIndex() = index;
  GetArrayElementValue(array, index, -1, true, &element);
  PendingElementIndex() = -1;
  Handle text = ValueToSoapText(&element);
  DisposeValue(&element);
  return text != nullptr ? text : NewHandle(0);
}

namespace {

// Brings WriteSoapFault into the form the web dispatcher's hook expects. Outside a call the
// context is null and the fault takes the 1.1 form.
void ServedWriteStatusPageFault(WebTaskFields& web, SInt32 code, const char* text) {
  WriteSoapFault(web, static_cast<SOAP_Handlers*>(web.soapContext), code, text, 0);
}

bool ServingSoapRequest() { return CurrentSoapCall() != nullptr; }

}  // namespace

// SOAP SEND FAULT: kind 1 the caller's fault, any other the server's.
bool SetServedFault(SInt32 kind, const std::string& text) {
  SOAP_Handlers* call = CurrentSoapCall();
  if (call == nullptr) return false;
  // The fault is only recorded here. The method goes on running, and CallPublishedMethod writes
  // the fault once it has ended without an error.
  call->SetMethodFault(kind == 1 ? kSoapClientFault : kSoapServerFault, &text);
  return true;
}

// SOAP REQUEST INFO: 1 the method element's name, 2 empty, 3 the
// "SOAPAction" field.
bool ServedRequestInfo(SInt32 kind, std::string* text) {
  SOAP_Handlers* call = CurrentSoapCall();
  if (call == nullptr) return false;
  WebTaskFields* web = ServedRunningWeb();
  if (web == nullptr || web->context == nullptr) return false;
  switch (kind) {
    case 1: *text = call->methodName; return true;
    case 2: text->clear(); return true;
    case 3:
      // Cleared first, so that a request without the field gives an empty text; the call still
      // counts as answered.
      text->clear();
      (void)web->context->HasHeaderField("SOAPAction", text);
      return true;
    default: return false;
  }
}

// Connects this code to the web server and the language through hooks, five in all.
// RemoveSoapServer must clear the same five, so a hook added here needs its line there too.
void InstallSoapServer() {
  WebDispatchSeams& seams = CurrentWebDispatchSeams();
  seams.handleSoapRequest = HandleSoapRequest;
  seams.sendWsdl = SendWsdl;
  seams.writeSoapFault = ServedWriteStatusPageFault;
  CurrentWebMethodHooks().runSoapCall = RunSoapCall;
  language::InlineCommandSeams().servingSoapRequest = ServingSoapRequest;
}

// Sets the hooks back to null, so that no later request reaches the SOAP code through them.
void RemoveSoapServer() {
  WebDispatchSeams& seams = CurrentWebDispatchSeams();
  seams.handleSoapRequest = nullptr;
  seams.sendWsdl = nullptr;
  seams.writeSoapFault = nullptr;
  CurrentWebMethodHooks().runSoapCall = nullptr;
  language::InlineCommandSeams().servingSoapRequest = nullptr;
}

}  // namespace server
