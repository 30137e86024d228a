/*
 * Runs XSLT transformations over files, URLs or the bytes of handles, with one transformer kept
 * for the life of the object. Both entry points take the same steps: CheckInput parses the source
 * and then the stylesheet, and RunTransform hands the two to Xalan. Output for a local file or a
 * handle gathers in a memory stream and is delivered after success. Errors from the check, the
 * receivers, the transformer and the file write meet in RecordError, which keeps the first until
 * ResetError, so a command that skips the reset would lose its own errors behind an older one.
 */
#include "server/services/xml/XSLTCommands.h"

#include <cstring>
#include <istream>
#include <new>
#include <sstream>
#include <streambuf>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "language/commands/BlobVariableCommands.h"
#include "language/core/CommandParams.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/VolumeFolderIds.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace server::xml {

namespace {

// Reads a handle's bytes in place.
class XsltHandleStreamBuf : public std::streambuf {
 public:
  // The get area spans the whole block and there is no refill, so reading past the last byte is
  // the end of the stream. The pointers are raw: the block must not move while a stream reads it.
  XsltHandleStreamBuf(char* bytes, size_t count) { setg(bytes, bytes, bytes + count); }
};

// Handed-over bytes name nothing outside themselves: every external entity,
// DTD, included stylesheet and document() they ask for is refused.
class XsltRefusingResolver : public xercesc::EntityResolver {
 public:
  xercesc::InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override {
    // Returning null would make the parser open the system id itself, so a refusal has to be an
    // exception.
    std::u16string message = u"External resource refused: ";
    message += XmlText(systemId);
    throw xercesc::SAXException(message.c_str());
  }
};

// Remembers the first error or fatal error of the input check.
class XsltCheckHandlers : public xercesc::HandlerBase {
 public:
  std::u16string message;
  SInt32 line = 0;
  SInt32 column = 0;
  bool failed = false;

  void error(const xercesc::SAXParseException& exception) override { Keep(exception); }
  void fatalError(const xercesc::SAXParseException& exception) override { Keep(exception); }

 private:
  void Keep(const xercesc::SAXParseException& exception) {
    // The parser may go on after a recoverable error and call again; the first message and its
    // position stay.
    if (failed) return;
    failed = true;
    message = XmlText(exception.getMessage());
    line = SInt32(exception.getLineNumber());
    column = SInt32(exception.getColumnNumber());
  }
};

// The type the result files of a transformation get.
constexpr OSType kXsltResultType = 'TEXT';

XsltRefusingResolver& RefusingResolver() {
  // Parsers and the transformer keep just the address of the resolver, so it has to outlive them;
  // having no state, one instance can serve them all.
  static XsltRefusingResolver resolver;
  return resolver;
}

}  // namespace

void SAXXSLTHandlers::error(const xercesc::SAXParseException& exception) {
  if (owner_) owner_->RecordError(1, XmlText(exception.getMessage()), 0, 0);
}

void SAXXSLTHandlers::fatalError(const xercesc::SAXParseException& exception) {
  if (owner_) owner_->RecordError(1, XmlText(exception.getMessage()), 0, 0);
}

void XSLTProblemListener::problem(eSource source, eClassification classification,
                                  const xalanc::XalanDOMString& msg,
                                  const xercesc::Locator* locator, const xalanc::XalanNode*) {
  if (classification != eError || owner_ == nullptr) return;
  // The source counts from 0, but an errorCode_ of 0 means that nothing is recorded, hence the 1
  // added: a parser problem becomes 1, an XPath problem 3.
  owner_->RecordError(SInt32(source) + 1, XmlText(msg.c_str()),
                      locator ? SInt32(locator->getLineNumber()) : 0,
                      locator ? SInt32(locator->getColumnNumber()) : 0);
}

void XSLTProblemListener::problem(eSource source, eClassification classification,
                                  const xalanc::XalanDOMString& msg, const xalanc::XalanNode*) {
  if (classification != eError || owner_ == nullptr) return;
  owner_->RecordError(SInt32(source) + 1, XmlText(msg.c_str()), 0, 0);
}

void XSLTProblemListener::problem(eSource source, eClassification classification,
                                  const xalanc::XalanNode*, const xalanc::ElemTemplateElement*,
                                  const xalanc::XalanDOMString& msg, const xalanc::XalanDOMChar*,
                                  xalanc::XalanFileLoc lineNo, xalanc::XalanFileLoc charOffset) {
  if (classification != eError || owner_ == nullptr) return;
  owner_->RecordError(SInt32(source) + 1, XmlText(msg.c_str()), SInt32(lineNo), SInt32(charOffset));
}

XSLTCommands::XSLTCommands()
    : transformer_(std::make_unique<xalanc::XalanTransformer>()), handlers_(this), listener_(this) {
  // The transformer keeps the addresses of these two members, and they keep this object's, so the
  // object must stay where it was made.
  transformer_->setErrorHandler(&handlers_);
  transformer_->setProblemListener(&listener_);
}

// Defined here because the header knows XalanTransformer by a forward declaration, and the
// unique_ptr needs the whole type to delete it.
XSLTCommands::~XSLTCommands() = default;

bool XSLTCommands::SetParameter(const std::u16string& name, const std::u16string& value) {
  if (!transformer_) return true;
  // The expression is stored, not evaluated, so a malformed one shows up as an error of a later
  // transformation. Without quotes of its own, abc is a location path selecting abc elements, not
  // the string.
  transformer_->setStylesheetParam(xalanc::XalanDOMString(name.c_str()),
                                   xalanc::XalanDOMString(value.c_str()));
  return false;
}

bool XSLTCommands::CheckInput(const XMLCh* systemId, const void* bytes, size_t count,
                              bool refuseExternal) {
  // No document handler is set, so the parse builds nothing: it exists to find malformed input and
  // excessive entity expansion before Xalan reads the same input again.
  XsltCheckHandlers check;
  try {
    xercesc::SAXParser parser;
    parser.setSecurityManager(XmlSecurityManager());
    parser.setValidationScheme(xercesc::SAXParser::Val_Never);
    parser.setDoNamespaces(true);
    parser.setErrorHandler(&check);
    if (refuseExternal) {
      // With validation off this skips the external DTD subset without asking the resolver; other
      // external entities still reach the resolver and fail the check.
      parser.setLoadExternalDTD(false);
      parser.setEntityResolver(&RefusingResolver());
    }
    if (systemId != nullptr) {
      parser.parse(systemId);
    } else {
      xercesc::MemBufInputSource memory(static_cast<const XMLByte*>(bytes), count, "Blob");
      parser.parse(memory);
    }
  } catch (const xercesc::SAXException& exception) {
    // A refusal thrown by the resolver arrives here without passing through the handler, so its
    // line and column stay 0. An error the handler has already kept takes precedence.
    if (!check.failed) {
      check.failed = true;
      check.message = XmlText(exception.getMessage());
    }
  } catch (const xercesc::XMLException& exception) {
    if (!check.failed) {
      check.failed = true;
      check.message = XmlText(exception.getMessage());
    }
  } catch (const xercesc::OutOfMemoryException&) {
    // This exception is not derived from XMLException and needs its own clause. It replaces a
    // message the handler may have kept.
    check.failed = true;
    check.message = u"Out of memory";
  }
  if (check.failed) RecordError(1, check.message, check.line, check.column);
  return !check.failed;
}

SInt16 XSLTCommands::RunTransform(const xalanc::XSLTInputSource& source,
                                  const xalanc::XSLTInputSource& stylesheet,
                                  const xalanc::XSLTResultTarget& result, bool refuseExternal) {
  // The transformer outlives this call, so the resolver is set for the run and taken off
  // afterwards; otherwise a later transformation of files would refuse what its inputs name.
  transformer_->setEntityResolver(refuseExternal ? &RefusingResolver() : nullptr);
  const int answer = transformer_->transform(source, stylesheet, result);
  transformer_->setEntityResolver(nullptr);
  // The transformer can fail without either receiver having been called; its own last message then
  // becomes the record, as a processor error.
  if (answer != 0 && errorCode_ == 0)
    RecordError(2, Utf8ToUtf16(transformer_->getLastError()), 0, 0);
  return answer != 0 ? SInt16(answer) : SInt16(0);
}

SInt16 XSLTCommands::TransformFiles(const std::u16string& source, const std::u16string& stylesheet,
                                    const std::u16string& result) {
  if (!transformer_ || source.empty() || stylesheet.empty()) return 1;
  if (result.empty()) {
    RecordError(1, kXsltResultUnwritable, 0, 0);
    return 1;
  }
  // The processor's parser has no cap on entity expansion of its own: each
  // input is parsed once under the program's cap first.
  if (!CheckInput(source.c_str(), nullptr, 0, false) ||
      !CheckInput(stylesheet.c_str(), nullptr, 0, false))
    return 1;
  const xalanc::XSLTInputSource sourceInput(source.c_str());
  const xalanc::XSLTInputSource stylesheetInput(stylesheet.c_str());
  // The leading slash decides: /tmp/out.html is collected in memory first, while
  // file:/tmp/out.html goes to the library.
  if (result[0] != u'/') {
    // A URL: the library writes it.
    const xalanc::XSLTResultTarget target(result.c_str());
    return RunTransform(sourceInput, stylesheetInput, target, false);
  }
  // A local file: the result is collected first and the file replaced only
  // once the transformation has succeeded, so a failure leaves the file that
  // was there (or none).
  std::ostringstream output;
  SInt16 answer = 1;
  {
    const xalanc::XSLTResultTarget target(output);
    answer = RunTransform(sourceInput, stylesheetInput, target, false);
  }
  if (answer != 0) return answer;
  FSSpec spec;
  const std::string bytes = output.str();
  // A file that is not found is accepted, as the result may be a new file; another error skips the
  // write and is reported as an unwritable result.
  const OSErr found = FSGetFSSpec(FSRef{Utf16ToUtf8(result)}, &spec);
  const OSErr written = found == noErr || found == fnfErr
                            ? language::commands::WriteDocument(
                                  spec, reinterpret_cast<const UInt8*>(bytes.data()),
                                  SInt32(bytes.size()), kXsltResultType, shell::kApplicationCreator)
                            : found;
  if (written != noErr) {
    RecordError(1, kXsltResultUnwritable, 0, 0);
    return 1;
  }
  return 0;
}

namespace {

// Fills the result handle with the produced bytes; 1 when it cannot grow.
SInt16 StoreXsltResult(const std::string& bytes, Handle result) {
  SetHandleSize(result, Size(bytes.size()));
  // MemError tells of the latest memory call, so it is read directly after the resize.
  if (MemError() != noErr || GetHandleSize(result) != Size(bytes.size())) return 1;
  if (!bytes.empty()) std::memcpy(*result, bytes.data(), bytes.size());
  return 0;
}

}  // namespace

SInt16 XSLTCommands::TransformBlobs(Handle source, Handle stylesheet, Handle result) {
  if (!transformer_ || source == nullptr || stylesheet == nullptr || result == nullptr) return 1;
  if (!CheckInput(nullptr, *source, size_t(GetHandleSize(source)), true) ||
      !CheckInput(nullptr, *stylesheet, size_t(GetHandleSize(stylesheet)), true))
    return 1;
  HLock(source);
  HLock(stylesheet);
  XsltHandleStreamBuf sourceBytes(*source, size_t(GetHandleSize(source)));
  XsltHandleStreamBuf stylesheetBytes(*stylesheet, size_t(GetHandleSize(stylesheet)));
  std::istream sourceStream(&sourceBytes);
  std::istream stylesheetStream(&stylesheetBytes);
  std::ostringstream output;
  SInt16 answer = 1;
  {
    // CheckInput read the bytes through a source of its own, so both streams still stand at their
    // first byte here.
    const xalanc::XSLTInputSource sourceInput(sourceStream);
    const xalanc::XSLTInputSource stylesheetInput(stylesheetStream);
    const xalanc::XSLTResultTarget target(output);
    answer = RunTransform(sourceInput, stylesheetInput, target, true);
  }
  // The output is a separate string by now, so the result handle may even be one of the inputs; a
  // block still locked might be unable to grow.
  HUnlock(source);
  HUnlock(stylesheet);
  if (answer == 0) answer = StoreXsltResult(output.str(), result);
  return answer;
}

void XSLTCommands::RecordError(SInt32 code, const std::u16string& message, SInt32 line,
                               SInt32 column) {
  // The code doubles as the sign that a record exists, so callers must pass one other than 0.
  if (errorCode_ != 0) return;
  language::SetCommandOK(false);
  errorCode_ = code;
  errorText_ = Utf16ToMacRoman(message);
  line_ = line;
  column_ = column;
  Handle text = NewHandle(Size(errorText_.size()));
  if (text != nullptr && !errorText_.empty())
    std::memcpy(*text, errorText_.data(), errorText_.size());
  // The record is complete before the report goes out. The handle is a temporary copy of the
  // message, freed below, and null when memory ran out.
  shell::ReportXsltError(true, text, line, column);
  if (text != nullptr) DisposeHandle(text);
}

void XSLTCommands::ResetError() {
  // Stylesheet parameters set earlier stay with the transformer; the reset touches the error
  // record and OK alone.
  language::SetCommandOK(true);
  errorCode_ = 0;
  errorText_.clear();
  line_ = 0;
  column_ = 0;
}

}  // namespace server::xml
