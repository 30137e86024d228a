/*
 * Turns gathered parameters into a SOAP request, posts it, sorts the reply and hands the results
 * back to the language's variables. Values become text as they are declared. Call writes them into
 * pool segments through WriteRequestEnvelope, sends them, and lets HandleReply fill either the
 * results, the Body's raw XML or an error. GetResult later converts the kept text to the type of
 * its target. The mode of the last call stays in force after it, because GetResult uses it to
 * choose between raw XML and named results. The error fields are shared by all of these steps and
 * are reset as each new operation begins.
 */
#include "server/services/soap/SoapClient.h"

#include <cstring>
#include <memory>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "server/services/soap/HttpClient.h"
#include "server/services/soap/NetBufferPool.h"
#include "server/services/soap/SoapEnvelope.h"
#include "server/services/soap/SoapHelpers.h"
#include "server/services/soap/SoapValueText.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XMLQ7Doc.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlReference.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// Upper bound on the results CollectResults keeps from one reply: with 130 parameters in the Body,
// the first 100 are kept and the other 30 are dropped without an error.
constexpr SInt32 kMaxSoapResults = 100;

// A Pascal string holds its length in byte 0 and its characters from byte 1, so the length is
// taken from the text itself and no terminator is needed. A null pointer gives an empty string.
std::string PText(ConstStr255Param text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// The bytes of a handle as a string; empty for none.
std::string HandleText(Handle h) {
  if (h == nullptr) return {};
  return std::string(*h, size_t(GetHandleSize(h)));
}

// A new handle with the bytes (the caller's); null when memory runs out.
Handle NewTextHandle(const std::string& text) {
  Handle h = NewHandle(SInt32(text.size()));
  if (h != nullptr && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

// The handle that ValueToSoapText returns belongs to this function, which copies the bytes out and
// disposes of it. A null handle gives an empty string, so a caller cannot tell a failed conversion
// from an empty value.
std::string SoapTextOf(const LangValue* value) {
  Handle text = ValueToSoapText(value);
  std::string out = HandleText(text);
  if (text != nullptr) DisposeHandle(text);
  return out;
}

// The element an XML reference text of exactly 16 characters names,
// serialised in UTF-8 without its declaration; false for any other text.
bool SerializeElementRef(const std::string& text, std::string* out) {
  // The length check comes first because the decoder is given only texts of reference length. A
  // text that merely happens to have that length is then turned down when its ids find no document
  // or no node. The output string is written only on success, so callers can fall back to the text
  // they passed in.
  if (text.size() != xml::kXmlReferenceLength) return false;
  UInt32 document = 0;
  UInt32 element = 0;
  xml::DecodeXmlReference(text.data(), text.size(), &document, &element);
  xml::XMLQ7Doc* doc = xml::TheXmlManager().FindDocument(document);
  xercesc::DOMNode* node = doc ? doc->NodeOfId(element) : nullptr;
  if (node == nullptr) return false;
  std::string serialised;
  if (!xml::SerializeXmlNode(node, u"UTF-8", false, &serialised)) return false;
  *out = SkipXmlDeclaration(serialised);
  return true;
}

// Writes the bytes as they are. Markup goes through here, while names and values that must not be
// read as markup go through PutEscaped.
OSErr PutText(HandleBuffer* buffer, std::string_view text) {
  return PutBufferBytes(buffer, text.data(), SInt32(text.size()));
}

OSErr PutEscaped(HandleBuffer* buffer, const std::string& text) {
  return PutBufferEscaped(buffer, text.data(), SInt32(text.size()));
}

// Text written in the UTF-8 it already is: a segment of its own that
// escapes the conversion, then a new converted buffer to go on writing.
OSErr PutUtf8Segment(Net_BufferPool* pool, HandleBuffer** buffer, const std::string& utf8) {
  // Segments go out in the order they were added, so the XML needs its own place between two
  // converted buffers. Appending it to the current buffer would send it through ConvertToUtf8 a
  // second time. The caller's buffer pointer is replaced here, and text written to the old buffer
  // afterwards would land in front of the XML.
  HandleBuffer* raw = pool->AddBuffer(0);
  if (raw == nullptr) return memFullErr;
  OSErr err = PutText(raw, utf8);
  if (err != noErr) return err;
  *buffer = pool->AddBuffer(1);
  return *buffer != nullptr ? noErr : memFullErr;
}

// Version 0 gives the SOAP 1.1 namespaces and any other number those of SOAP 1.2. The prefixes
// declared here, SOAP-ENV, SOAP-ENC, xsd and xsi, are used literally by the rest of the envelope
// writing, so renaming one means changing it there too.
std::string EnvelopeStart(SInt32 version) {
  auto attribute = [](const char* name, const char* value) {
    return std::string(" ") + name + "=\"" + value + "\"";
  };
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope";
  if (version == 0) {
    text += attribute("SOAP-ENV:encodingStyle", kSoap11EncodingNamespace);
    text += attribute("xmlns:SOAP-ENV", kSoap11EnvelopeNamespace);
    text += attribute("xmlns:SOAP-ENC", kSoap11EncodingNamespace);
  } else {
    text += attribute("xmlns:SOAP-ENV", kSoap12EnvelopeNamespace);
    text += attribute("xmlns:SOAP-ENC", kSoap12EncodingNamespace);
  }
  text += attribute("xmlns:xsd", kXmlSchemaNamespace);
  text += attribute("xmlns:xsi", kXmlSchemaInstanceNamespace);
  if (version != 0) text += attribute("SOAP-ENV:encodingStyle", kSoap12EncodingNamespace);
  return text + ">\n";
}

// Names the reader's fault codes for GetInfo. A code outside 1 to 5, including the 0 of no fault,
// gives an empty text.
const char* FaultCodeName(SInt32 code) {
  switch (code) {
    case 1: return "Version Mismatch";
    case 2: return "Must Understand";
    case 3: return "Client Fault";
    case 4: return "Server Fault";
    case 5: return "Unknown Encoding";
    default: return "";
  }
}

// Whether the running process has a method installed to handle errors.
bool ProcessHandlesErrors() {
  // An empty method name, whose length byte is 0, counts as no handler, and so does running
  // outside a process.
  shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && language::ErrorMethodName(*process)[0] != 0;
}

// Adapts DisposePtr to the release callback the pool takes. It fits only blocks made with NewPtr,
// such as the Base64 copy in WriteRpcParameter.
void ReleaseBase64Block(void* block) { DisposePtr(static_cast<Ptr>(block)); }

}  // namespace

SoapClient::~SoapClient() = default;

// The process state owns the client, so callers must not delete the pointer. The cast below is
// unchecked: nothing but a SoapClient may ever be stored in that slot. Null also comes back when
// no client exists yet and creation was not asked for.
SoapClient* CurrentSoapClient(bool create) {
  xml::ProcessXmlState* state = xml::CurrentProcessXmlState();
  if (state == nullptr) return nullptr;
  if (!state->soapClient && create) state->soapClient = std::make_unique<SoapClient>();
  return static_cast<SoapClient*>(state->soapClient.get());
}

// Anything in front of the declaration is dropped with it. A declaration that is never closed
// leaves nothing to send, so the answer is then empty and not the broken text.
std::string SkipXmlDeclaration(const std::string& text) {
  const size_t declaration = text.find("<?xml");
  if (declaration == std::string::npos) return text;
  const size_t end = text.find('>', declaration);
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// Resets only OK and the last error. Results, fault text and HTTP status survive, so a method can
// fetch several results from one call.
void SoapClient::BeginOperation() {
  language::SetOK(1);
  errorCode_ = 0;
  errorDetail_.clear();
}

// The report call fills the message handle with the finished detail text, which is copied to
// errorDetail_ before the handle is disposed of. If no handle could be made, the code is still set
// and the detail is left empty.
void SoapClient::SetError(SInt16 code, SInt16 detail, const void* text, SInt32 length) {
  language::SetOK(0);
  errorCode_ = code;
  Handle message = NewHandle(0);
  shell::ReportSoapClientError(detail, code, text, length, message);
  errorDetail_ = HandleText(message);
  if (message != nullptr) DisposeHandle(message);
}

// ---- Gathering ----

SInt16 SoapClient::AddParameter(ConstStr255Param name, language::CommandArgs& args, SInt16 argument,
                                ConstStr255Param typeName) {
  BeginOperation();
  SoapEntry entry;
  bool added = false;
  // An empty name passes this check; only a non-empty one that is no valid tag name is refused.
  if (name[0] != 0 && !IsXmlTagName(name)) {
    SetError(kSoapErrValue, kSoapDetailBadName, nullptr, 0);
  } else {
    entry.name = PText(name);
    language::CommandParam* param = language::ArgumentParam(args, argument);
    LangValue value;
    const LangValue* source = nullptr;
    VariableRef ref;
    const bool isVariable = param != nullptr && param->kind == language::kParamVariable;
    // A variable is read into a local copy that must be given back through ResetValueForRef at the
    // end. A method parameter is used in place and needs no release. Any other kind leaves the
    // source null, and nothing is added.
    if (isVariable) {
      ref = language::MakeVariableRef(*param);
      GetVariableRefValue(&ref, &value);
      source = &value;
    } else if (param != nullptr && param->kind == language::kParamMethodParameter) {
      source = language::ArgumentMethodParameter(args, *param);
    }
    if (source != nullptr) {
      entry.type = source->type;
      if (typeName != nullptr) {
        entry.typeName = PText(typeName);
        entry.hasTypeName = true;
      }
      // Relies on the array types being numbered in one unbroken run from kTwoDimArrayType to
      // kBooleanArrayType.
      if (source->type >= kTwoDimArrayType && source->type <= kBooleanArrayType) {
        entry.isArray = true;
        const bool readable = source->type != kTwoDimArrayType &&
                              source->type != kPictureArrayType &&
                              source->type != kPointerArrayType;
        // Language arrays count from 1 and the items from 0, so elements 1 to 3 become items 0 to
        // 2. Element 0 is not sent. Types that have no text form here still add one empty item per
        // element, which keeps the announced array size equal to the variable's.
        for (SInt32 i = 1; i <= source->array.count; ++i) {
          if (!readable) {
            entry.items.emplace_back();
            continue;
          }
          LangValue element;
          GetArrayElementValue(source, i, -1, true, &element);
          entry.items.push_back(SoapTextOf(&element));
          DisposeValue(&element);
        }
      } else {
        entry.value = SoapTextOf(source);
      }
      added = true;
    }
    // Must come after the last use of the source, which points into this value.
    if (isVariable) ResetValueForRef(&ref, &value);
  }
  if (added) parameters_.push_back(std::move(entry));
  // Without a method to handle it, an error drops the whole call's
  // parameters: the call would go out incomplete.
  if (errorCode_ != 0 && !ProcessHandlesErrors()) parameters_.clear();
  return added ? 0 : 1;
}

void SoapClient::AddHeaderElement(ConstStr255Param text) {
  BeginOperation();
  // Only the text is stored. A reference is resolved when the envelope is written, so the XML
  // document must still be open at the call, and changes made to the element before then are sent.
  headerElements_.push_back(PText(text));
  hasHeaderElements_ = true;
}

void SoapClient::SetCredentials(ConstStr255Param user, ConstStr255Param password) {
  BeginOperation();
  hasUser_ = user[0] != 0;
  user_ = hasUser_ ? PText(user) : std::string();
  password_ = hasUser_ ? PText(password) : std::string();
}

// ---- The call ----

SInt16 SoapClient::Call(ConstStr255Param url, ConstStr255Param action, ConstStr255Param method,
                        ConstStr255Param methodNamespace, SInt32 mode) {
  // A mode outside 1 to 3 falls back to 0: both 7 and -1 give an rpc call.
  mode_ = mode >= 1 && mode <= 3 ? mode : 0;
  httpStatus_ = 0;
  BeginOperation();
  ClearResults();
  SInt16 result = 1;
  // A bad method name sends nothing, but the clearing at the end still runs, so parameters and
  // credentials have to be declared again before another attempt.
  if (!IsXmlTagName(method)) {
    SetError(kSoapErrValue, kSoapDetailBadName, nullptr, 0);
  } else {
    const std::string actionText = PText(action);
    std::string contentType = "text/xml; charset=utf-8";
    if (soapVersion_ != 0)
      contentType = actionText.empty() ? "application/soap+xml"
                                       : "application/soap+xml; action=" + actionText;
    // Declared before the HTTP object, so it is destroyed after it: the client holds a pointer to
    // this pool once the body is attached.
    Net_BufferPool pool;
    // Reserves the first segment ahead of the envelope, whose own buffers follow it. Nothing in
    // this class writes to it.
    const bool headSegment = pool.AddBuffer(0) != nullptr;
    const std::string urlText = PText(url);
    HTTP http(urlText.c_str(), contentType.c_str(), true, false, true);
    OSErr err = headSegment ? WriteRequestEnvelope(&pool, PText(method), PText(methodNamespace))
                            : OSErr(memFullErr);
    // SOAP 1.1 carries the action in a quoted header of its own; the later version has it in the
    // content type built above.
    if (err == noErr && soapVersion_ == 0)
      err = http.AddHeader("SoapAction", ("\"" + actionText + "\"").c_str());
    // The outcome is ignored on purpose of the flow: the request goes out even if the
    // authorization could not be set.
    if (err == noErr && hasUser_)
      (void)http.SetBasicAuthorization(user_.c_str(), password_.c_str());
    if (err == noErr) {
      http.AttachBody(&pool);
      http.SetTimeout(timeout_);
      err = http.SendRequest(1);
    }
    // Runs after any failure above as well, so running out of memory while writing the envelope is
    // reported with the network error code.
    HandleReply(&http, err);
    // Both conditions count. A parameter without a schema type sets an error while the envelope is
    // written, yet the request is sent, and the call then answers 1 even with a good reply.
    result = errorCode_ == 0 && err == noErr ? 0 : 1;
  }
  // Credentials, header elements and parameters serve one call.
  user_.clear();
  password_.clear();
  hasUser_ = false;
  headerElements_.clear();
  hasHeaderElements_ = false;
  parameters_.clear();
  return result;
}

OSErr SoapClient::WriteRequestEnvelope(Net_BufferPool* pool, const std::string& method,
                                       const std::string& methodNamespace) {
  // From here the first failure sticks: each later write is skipped once err is set, and the
  // caller gets the original code.
  HandleBuffer* buffer = pool->AddBuffer(1);
  if (buffer == nullptr) return memFullErr;
  OSErr err = PutText(buffer, EnvelopeStart(soapVersion_));
  if (err == noErr && hasHeaderElements_) {
    err = PutText(buffer, "<SOAP-ENV:Header>\n");
    for (const std::string& text : headerElements_) {
      std::string element;
      // A header text that names no element is left out without an error. One that does splits the
      // output: converted text, raw XML, then a new converted buffer for what follows.
      if (err == noErr && SerializeElementRef(text, &element))
        err = PutUtf8Segment(pool, &buffer, element);
    }
    if (err == noErr) err = PutText(buffer, "</SOAP-ENV:Header>\n");
  }
  if (err == noErr) err = PutText(buffer, "<SOAP-ENV:Body>\n");
  // Modes 0 and 2 wrap the parameters in an element named after the method; 1 and 3 place them
  // directly in the Body.
  const bool rpc = mode_ == 0 || mode_ == 2;
  if (err == noErr && rpc) {
    err = PutText(buffer, "<mns:");
    if (err == noErr) err = PutEscaped(buffer, method);
    if (err == noErr) err = PutText(buffer, " xmlns:mns=\"");
    if (err == noErr) err = PutEscaped(buffer, methodNamespace);
    if (err == noErr) err = PutText(buffer, "\">\n");
    for (const SoapEntry& entry : parameters_) {
      if (err == noErr) err = WriteRpcParameter(pool, &buffer, entry);
    }
    if (err == noErr) err = PutText(buffer, "</mns:");
    if (err == noErr) err = PutEscaped(buffer, method);
    if (err == noErr) err = PutText(buffer, ">\n");
  } else if (err == noErr) {
    // Document style: each parameter is a piece of XML of its own.
    for (const SoapEntry& entry : parameters_) {
      std::string element;
      if (err != noErr) break;
      // A value that is an XML reference is replaced by the element it names. Any other value is
      // written without escaping, because it is expected to be markup already, and its declaration
      // is removed since one may not appear inside the envelope.
      if (SerializeElementRef(entry.value, &element))
        err = PutUtf8Segment(pool, &buffer, element);
      else
        err = PutText(buffer, SkipXmlDeclaration(entry.value));
    }
  }
  if (err == noErr) err = PutText(buffer, "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
  // Comes last, when all text is in place. Segments added as raw are left as they are.
  if (err == noErr) err = pool->ConvertToUtf8();
  return err;
}

OSErr SoapClient::WriteRpcParameter(Net_BufferPool* pool, HandleBuffer** buffer,
                                    const SoapEntry& entry) {
  std::string type = entry.typeName;
  if (!entry.hasTypeName) {
    const char* name = XsdNameOfLangType(entry.type, 1);
    // Written with "xsd:" alone; the call goes on.
    if (name == nullptr) SetError(kSoapErrValue, kSoapDetailNoSchemaType, nullptr, 0);
    type = name ? name : "";
  }
  // A local copy of the caller's buffer pointer. Whenever a new buffer is started, both must be
  // moved on together, or the next parameter would be written into an earlier segment.
  HandleBuffer* b = *buffer;
  OSErr err = PutText(b, "<");
  if (err == noErr) err = PutEscaped(b, entry.name);
  if (entry.isArray) {
    // With the type name int and three items, version 0 writes an arrayType of xsd:int[3], and
    // version 1 an itemType of xsd:int with an arraySize of 3.
    const std::string count = std::to_string(entry.items.size());
    const bool numbered = soapVersion_ == 0;
    if (err == noErr)
      err = PutText(
          b, soapVersion_ == 1
                 ? " SOAP-ENC:itemType=\"xsd:" + type + "\" SOAP-ENC:arraySize=\"" + count + "\">\n"
                 : " SOAP-ENC:arrayType=\"xsd:" + type + "[" + count + "]\">\n");
    for (size_t i = 0; i < entry.items.size() && err == noErr; ++i) {
      // Version 0 numbers the tags from zero, as in item0 and item1; otherwise every tag is plain
      // item.
      const std::string index = numbered ? std::to_string(i) : std::string();
      err = PutText(b, "\t<item" + index + ">");
      if (err == noErr) err = PutEscaped(b, entry.items[i]);
      if (err == noErr) err = PutText(b, "</item" + index + ">\n");
    }
  } else {
    if (err == noErr) err = PutText(b, " xsi:type=\"xsd:" + type + "\">");
    if (err == noErr && entry.type == kBlobType) {
      Handle bytes = NewTextHandle(entry.value);
      Handle encoded = bytes ? EncodeBase64Handle(bytes) : nullptr;
      if (bytes != nullptr) DisposeHandle(bytes);
      if (encoded == nullptr) return memFullErr;
      // The Base64 text is linked into the pool, not copied into a buffer.
      const SInt32 size = GetHandleSize(encoded);
      // The text moves from a handle to a pointer block because the pool is given the block with a
      // release callback that calls DisposePtr.
      Ptr block = NewPtr(size);
      if (block != nullptr) std::memcpy(block, *encoded, size_t(size));
      DisposeHandle(encoded);
      if (block == nullptr) return memFullErr;
      pool->AddExternal(block, size, 0, 0, ReleaseBase64Block);
      // The closing tag needs a fresh buffer behind the linked block; in the old one it would come
      // out before the Base64 text.
      b = pool->AddBuffer(1);
      if (b == nullptr) return memFullErr;
      *buffer = b;
    } else if (err == noErr) {
      err = PutEscaped(b, entry.value);
    }
  }
  if (err == noErr) err = PutText(b, "</");
  if (err == noErr) err = PutEscaped(b, entry.name);
  if (err == noErr) err = PutText(b, ">\n");
  return err;
}

void SoapClient::HandleReply(HTTP* http, OSErr sent) {
  if (sent != noErr) {
    // A refused tunnel names the proxy's answer; everything else the host.
    const std::string text = sent == kHttpErrTunnelRefused ? http->failureText() : http->host();
    SetError(kSoapErrNetwork, sent == -10021 ? kSoapDetailNoAddress : kSoapDetailNotSent, text);
    return;
  }
  const char* body = nullptr;
  const SInt32 length = http->GetBody(&body);
  if (body == nullptr) return;  // no reply body: a success without results
  httpStatus_ = http->GetStatusCode();
  const std::string whole(body, size_t(length));
  if (httpStatus_ == 200 || httpStatus_ == 500) {
    // The reader is owned here and goes when this method returns, so anything needed later must be
    // copied out of it.
    std::unique_ptr<SOAP_Handlers> reader(ParseSoapEnvelope(body, length));
    if (!reader) return;
    const bool rawModes = mode_ == 2 || mode_ == 3;
    // Faults are handled before reader errors, since a fault may arrive with either status. A 500
    // without a readable fault is reported as a bad status with the whole reply as its text.
    if (httpStatus_ == 500 || reader->faultCode != 0) {
      if (reader->errorState != 0 || reader->faultCode == 0) {
        SetError(kSoapErrHttp, kSoapDetailBadStatus, whole);
        return;
      }
      // Keeps the fault's XML too, since GetResult in these modes hands out the raw Body even when
      // the call failed.
      if (rawModes) hasRawResult_ = ExtractBodyXml(body, length, &rawResult_);
      if (reader->hasFaultText) {
        SetError(kSoapErrFault, kSoapDetailFault, reader->faultText);
        faultCode_ = reader->faultCode;
        faultString_ = reader->faultText;
        hasFaultString_ = true;
      } else {
        SetError(kSoapErrHttp, kSoapDetailBadStatus, whole);
      }
      return;
    }
    // In the raw modes only malformed XML is an error. Other reader errors concern decoding the
    // parameters, which those modes do not use, so they are checked only after the raw exit.
    if (reader->errorState == kSoapNotWellFormed) {
      SetError(kSoapErrBadReply, kSoapDetailReaderError, reader->errorText);
      return;
    }
    if (rawModes) {
      hasRawResult_ = ExtractBodyXml(body, length, &rawResult_);
      return;
    }
    if (reader->errorState != 0) {
      SetError(kSoapErrBadReply, kSoapDetailReaderError, reader->errorText);
      return;
    }
    CollectResults(*reader);
    return;
  }
  if (httpStatus_ >= 301 && httpStatus_ <= 399) {
    char* location = nullptr;
    // Redirections are never followed.
    if (http->GetHeaderField("Location", &location)) {
      SetError(kSoapErrHttp, kSoapDetailRedirected, location, SInt32(std::strlen(location)));
      DisposePtr(location);
    }
    return;
  }
  Str255 statusLine;
  http->GetStatusLine(statusLine);
  SetError(kSoapErrHttp, kSoapDetailBadStatus, statusLine + 1, statusLine[0]);
}

void SoapClient::CollectResults(const SOAP_Handlers& reader) {
  const SInt32 count = std::min(reader.parameterCount, kMaxSoapResults);
  for (SInt32 i = 0; i < count; ++i) {
    // Copies each field, because the reader's parameters do not outlive HandleReply.
    const SoapParameter& p = reader.parameters[i];
    SoapEntry entry;
    entry.name = p.name;
    entry.type = p.type;
    entry.isArray = p.isArray != 0;
    entry.value = p.value;
    entry.items = p.items;
    entry.hasValue = true;
    results_.push_back(std::move(entry));
  }
}

void SoapClient::ClearResults() {
  results_.clear();
  faultCode_ = 0;
  faultString_.clear();
  hasFaultString_ = false;
}

// ---- Results ----

void SoapClient::GetResult(language::CommandArgs& args, SInt16 target, ConstStr255Param name,
                           bool release) {
  BeginOperation();
  const bool rawModes = mode_ == 2 || mode_ == 3;
  // The raw modes skip this test so that the XML of a fault can still be fetched.
  if (hasFaultString_ && !rawModes) {
    // The fault stands for every result: nothing is assigned.
    errorCode_ = kSoapErrFault;
  } else if (rawModes) {
    if (hasRawResult_) (void)AssignResult(args, target, kBlobType, rawResult_);
  } else {
    const std::string wanted = PText(name);
    const SoapEntry* entry = nullptr;
    // The first match wins: when two results share a name, the second can't be reached by that
    // name.
    for (const SoapEntry& e : results_) {
      if (wanted.empty() || e.name == wanted) {
        entry = &e;
        break;
      }
    }
    if (entry == nullptr || !entry->hasValue) {
      SetError(kSoapErrValue, kSoapDetailNoResult, nullptr, 0);
    } else if (entry->isArray) {
      (void)AssignArrayResult(args, target, *entry);
    } else if (entry->type == kBlobType) {
      // The reader leaves a BLOB as Base64 text, so it is decoded before being assigned. Text that
      // does not decode is a conversion error, and the target is left alone.
      Handle text = NewTextHandle(entry->value);
      Handle bytes = text ? DecodeBase64Handle(text) : nullptr;
      if (text != nullptr) DisposeHandle(text);
      if (bytes == nullptr) {
        SetError(kSoapErrValue, kSoapDetailConversion, nullptr, 0);
      } else {
        (void)AssignResult(args, target, kBlobType, HandleText(bytes));
        DisposeHandle(bytes);
      }
    } else {
      (void)AssignResult(args, target, entry->type, entry->value);
    }
  }
  if (release) ClearResults();
}

bool SoapClient::AssignResult(language::CommandArgs& args, SInt16 target, UInt8 presetType,
                              const std::string& text) {
  language::CommandParam* param = language::ArgumentParam(args, target);
  if (param == nullptr) return false;
  Handle h = NewTextHandle(text);
  if (h == nullptr) return false;
  bool assigned = false;
  if (param->kind == language::kParamVariable) {
    VariableRef ref = language::MakeVariableRef(*param);
    LangValue current;
    GetVariableRefValue(&ref, &current);
    LangValue value;
    // The variable's present type decides how the text is read, and it must be taken before the
    // old value is released on the next line.
    value.type = current.type;
    ResetValueForRef(&ref, &current);
    SoapTextToValue(h, &value);
    assigned = SetVariableRefTyped(&ref, &value, true);
    DisposeValue(&value);
    if (!assigned) SetError(kSoapErrValue, kSoapDetailConversion, nullptr, 0);
  } else if (param->kind == language::kParamMethodParameter) {
    LangValue* parameter = language::ArgumentMethodParameter(args, *param);
    if (parameter != nullptr) {
      LangValue value;
      value.type = parameter->type;
      // A text aimed at a BLOB parameter keeps its bytes as a BLOB.
      if (presetType == kBlobType && parameter->type == kBlobType) value.type = kBlobType;
      SoapTextToValue(h, &value);
      // The type is compared again after parsing. An equal type is copied as it is, and any other
      // is converted to the parameter's declared type.
      if (value.type == parameter->type) {
        CopyValue(&value, parameter);
        assigned = true;
      } else {
        assigned = ConvertValueToType(&value, parameter, true);
      }
      DisposeValue(&value);
      if (!assigned) SetError(kSoapErrValue, kSoapDetailConversion, nullptr, 0);
    }
  }
  DisposeHandle(h);
  return assigned;
}

bool SoapClient::AssignArrayResult(language::CommandArgs& args, SInt16 target,
                                   const SoapEntry& entry) {
  language::CommandParam* param = language::ArgumentParam(args, target);
  if (param == nullptr) return false;
  if (param->kind == language::kParamMethodParameter) {
    SetError(kSoapErrValue, kSoapDetailArrayIntoParameter, nullptr, 0);
    return false;
  }
  if (param->kind != language::kParamVariable) return false;
  VariableRef ref = language::MakeVariableRef(*param);
  LangValue current;
  GetVariableRefValue(&ref, &current);
  UInt8 arrayType = current.type;
  SInt16 stringLength = 0;
  // The declared string length has to be read while the old array is still held, as the new array
  // is built with it.
  if (arrayType == kStringArrayType) stringLength = SInt16(ArrayElementSize(&current));
  ResetValueForRef(&ref, &current);
  // A variable that is no array yet takes the array the reply declared.
  if (!IsSoapArrayType(arrayType))
    arrayType = IsSoapArrayType(entry.type) ? entry.type : UInt8(kTextArrayType);
  LangValue array;
  if (!PrepareArrayValue(&array, arrayType, 0, true, stringLength, true)) {
    SetError(kSoapErrValue, kSoapDetailConversion, nullptr, 0);
    return false;
  }
  bool ok = true;
  for (const std::string& item : entry.items) {
    Handle h = NewTextHandle(item);
    LangValue element;
    element.type = ElementTypeOfArrayType(arrayType);
    if (h != nullptr) SoapTextToValue(h, &element);
    // A failed item ends the loop, but the array is still stored below with the elements appended
    // so far, and the method answers false.
    ok = h != nullptr && AppendValueToArray(&array, &element);
    DisposeValue(&element);
    if (h != nullptr) DisposeHandle(h);
    if (!ok) {
      SetError(kSoapErrValue, kSoapDetailConversion, nullptr, 0);
      break;
    }
  }
  language::StoreOwnedValueAtRef(&ref, &array);
  DisposeValue(&array);
  return ok;
}

// Starts no new operation, so asking does not change the answers. After a call that met a server
// fault with status 500, selectors 0 to 3 give 9910, the fault text, 500 and Server Fault.
std::string SoapClient::GetInfo(SInt32 which) const {
  switch (which) {
    case 0: return std::to_string(errorCode_);
    case 1: return errorCode_ == kSoapErrFault ? faultString_ : errorDetail_;
    case 2: return std::to_string(httpStatus_);
    case 3: return errorCode_ == kSoapErrFault ? FaultCodeName(faultCode_) : "";
    default: return {};
  }
}

// ---- The Body's raw XML ----

bool ExtractBodyXml(const char* reply, SInt32 length, std::string* out) {
  out->clear();
  using namespace xercesc;
  XercesDOMParser parser(nullptr, xml::GetXmlMemoryManager());
  // Needed by the lookup of Body below, which goes by namespace and local name.
  parser.setDoNamespaces(true);
  parser.setValidationScheme(XercesDOMParser::Val_Never);
  // Together with the next setting, this keeps the parser from loading a DTD or entity from
  // outside the reply.
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setSecurityManager(xml::XmlSecurityManager());
  parser.setCreateEntityReferenceNodes(false);
  // The last argument leaves the buffer with the caller, so the reply bytes must stay valid until
  // parsing ends and are not freed by the source.
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(reply), XMLSize_t(length),
                           u"SoapXmlBuf", false);
  try {
    parser.parse(source);
  } catch (const XMLException&) {
    return false;
  } catch (const DOMException&) {
    return false;
  }
  if (parser.getErrorCount() != 0) return false;
  DOMDocument* document = parser.getDocument();
  DOMElement* root = document ? document->getDocumentElement() : nullptr;
  if (root == nullptr) return false;
  // The wildcard accepts the envelope namespace of either SOAP version and any prefix. The first
  // match in document order is used.
  DOMNodeList* bodies = root->getElementsByTagNameNS(u"*", u"Body");
  if (bodies == nullptr || bodies->getLength() == 0) return false;
  auto* body = static_cast<DOMElement*>(bodies->item(0));
  DOMNode* only = nullptr;
  SInt32 children = 0;
  for (DOMNode* c = body->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    // Skips line breaks and comments between elements, so a Body with one indented element still
    // counts as having one child.
    if (c->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    ++children;
    only = c;
  }
  if (children == 0) return false;
  // With one element child, that element alone is written; with two or more, the Body is written
  // around them, so the output keeps a single root.
  return xml::SerializeXmlNode(children == 1 ? only : body, u"utf-8", false, out);
}

}  // namespace server
