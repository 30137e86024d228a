/*
 * Turns a progressive SAX parse of one file into a queue of events that are taken from the front.
 * Open builds the source, the handlers and the parser, and must succeed before CurrentEvent is
 * called. CurrentEvent calls ParseNext until the front event is complete; during that call the
 * parser runs the document handler's callbacks, which add to the queue. Parse problems go to
 * SAXQ7Handlers, while library exceptions end in FailSaxParse, which clears more_ and so stops
 * further parsing.
 */
#include "server/services/xml/XMLQ7SaxReader.h"

#include <new>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "framework/system/PathConversions.h"
#include "language/core/CommandParams.h"
#include "platform/Files.h"
#include "server/services/xml/SaxDocuments.h"
#include "server/services/xml/XMLQ7Utils.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlReference.h"
#include "shell/ErrorReporting.h"

namespace server::xml {

namespace {

// Local name and prefix of a qualified name.
void SplitSaxName(const std::u16string& qualified, std::u16string* local, std::u16string* prefix) {
  // The first colon divides: a:b gives prefix a and local name b. Without a colon the whole name
  // is local.
  const size_t colon = qualified.find(u':');
  if (colon == std::u16string::npos) {
    *local = qualified;
    prefix->clear();
  } else {
    *prefix = qualified.substr(0, colon);
    *local = qualified.substr(colon + 1);
  }
}

void ReportSaxParseProblem(SInt16 code, const xercesc::SAXParseException& exception) {
  const std::u16string text =
      FormatXmlErrorMessage(XmlText(exception.getMessage()), SInt32(exception.getLineNumber()),
                            SInt32(exception.getColumnNumber()));
  Str255 detail;
  Utf16ToPString(text, detail);
  shell::ReportXmlCommandError(kXmlTitleParse, code, detail);
}

}  // namespace

SAXQ7Node& SAXQ7DocumentHandler::Append(SInt16 kind) {
  events.push_back(std::make_unique<SAXQ7Node>());
  events.back()->kind = kind;
  return *events.back();
}

// A CDATA section gets an event of its own. A plain run joins the last event only if that holds
// characters and is not yet consumed, since text already answered must not grow afterwards. So the
// runs a, & and b become one event holding a&b.
void SAXQ7DocumentHandler::docCharacters(const XMLCh* chars, XMLSize_t length, bool cdataSection) {
  if (cdataSection) {
    Append(kSaxCData).text1.assign(chars, length);
    return;
  }
  if (!events.empty() && events.back()->kind == kSaxCharacters && !events.back()->consumed) {
    events.back()->text1.append(chars, length);
    return;
  }
  Append(kSaxCharacters).text1.assign(chars, length);
}

void SAXQ7DocumentHandler::docComment(const XMLCh* comment) {
  Append(kSaxComment).text1 = XmlText(comment);
}

void SAXQ7DocumentHandler::docPI(const XMLCh* target, const XMLCh* data) {
  SAXQ7Node& node = Append(kSaxProcessingInstruction);
  node.text1 = XmlText(target);
  node.text2 = XmlText(data);
}

void SAXQ7DocumentHandler::endDocument() { Append(kSaxEndDocument); }

void SAXQ7DocumentHandler::endElement(const xercesc::XMLElementDecl& elemDecl, unsigned int, bool,
                                      const XMLCh*) {
  SAXQ7Node& node = Append(kSaxEndElement);
  SplitSaxName(XmlText(elemDecl.getFullName()), &node.text1, &node.text2);
}

void SAXQ7DocumentHandler::startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int,
                                        const XMLCh*,
                                        const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                                        XMLSize_t attrCount, bool isEmpty, bool) {
  SAXQ7Node& node = Append(kSaxStartElement);
  SplitSaxName(XmlText(elemDecl.getFullName()), &node.text1, &node.text2);
  for (XMLSize_t i = 0; i < attrCount; ++i) {
    std::u16string name = XMLQ7Utils::GetAttrName(*attrList.elementAt(i));
    std::u16string value = XMLQ7Utils::GetAttrValue(*attrList.elementAt(i));
    // Names and values longer than 255 units are cut. Both vectors get one entry per attribute, so
    // an index means the same attribute in each.
    if (name.size() > 255) name.resize(255);
    if (value.size() > 255) value.resize(255);
    node.attributeNames.push_back(std::move(name));
    node.attributeValues.push_back(std::move(value));
  }
  // The parser makes no endElement call for an empty element, so its end event is queued here and
  // the reader sees the same two events as for a start and end tag. node stays valid across the
  // second Append because the queue holds pointers.
  if (isEmpty) {
    SAXQ7Node& end = Append(kSaxEndElement);
    end.text1 = node.text1;
    end.text2 = node.text2;
  }
}

void SAXQ7DocumentHandler::XMLDecl(const XMLCh* versionStr, const XMLCh* encodingStr,
                                   const XMLCh* standaloneStr, const XMLCh*) {
  SAXQ7Node& node = Append(kSaxDeclaration);
  node.text1 = XmlText(encodingStr);
  node.text2 = XmlText(versionStr);
  node.text3 = XmlText(standaloneStr);
}

// Reports and returns instead of throwing, so whether the parse goes on shows in what parseFirst
// or parseNext returns.
void SAXQ7Handlers::error(const xercesc::SAXParseException& exception) {
  ReportSaxParseProblem(kXmlErrSaxParse, exception);
}

void SAXQ7Handlers::fatalError(const xercesc::SAXParseException& exception) {
  ReportSaxParseProblem(kXmlErrSaxFatal, exception);
}

void SAXQ7Handlers::warning(const xercesc::SAXParseException& exception) {
  ReportSaxParseProblem(kXmlErrParse, exception);
}

XMLQ7SaxReader::XMLQ7SaxReader(SInt16 docRef) : docRef_(docRef) {}

XMLQ7SaxReader::~XMLQ7SaxReader() {
  // The parser goes before the handlers it calls and the source it reads.
  parser_.reset();
  token_.reset();
  source_.reset();
}

// An error from FSGetForkRef is passed on, a file without a path gives fnfErr, and a library
// exception gives ioErr. An early return leaves parser_ null, and ParseNext then answers false.
OSErr XMLQ7SaxReader::Open() {
  const OSErr error = FSGetForkRef(docRef_, &file_);
  if (error != noErr) return error;
  std::string path;
  if (!FSRefToPosixPath(file_, &path)) return fnfErr;
  try {
    const std::u16string systemId = Utf8ToUtf16(path);
    source_ = std::make_unique<xercesc::LocalFileInputSource>(systemId.c_str());
    handlers_ = std::make_unique<SAXQ7Handlers>();
    docHandler_ = std::make_unique<SAXQ7DocumentHandler>();
    parser_ = std::make_unique<xercesc::SAXParser>();
    // The advanced handler interface also delivers comments, CDATA marks and the XML declaration,
    // which the plain SAX document handler lacks. The parser keeps bare pointers to both handlers,
    // so they must outlive it.
    parser_->installAdvDocHandler(docHandler_.get());
    parser_->setErrorHandler(handlers_.get());
    parser_->setValidationScheme(xercesc::SAXParser::Val_Never);
    parser_->setLoadExternalDTD(false);
    parser_->setSecurityManager(XmlSecurityManager());
  } catch (const xercesc::XMLException&) {
    return ioErr;
  }
  return noErr;
}

// What the library throws ends the parse; the method sees 9924 and OK 0.
void XMLQ7SaxReader::FailSaxParse() {
  // Events queued before the failure stay and can still be taken.
  more_ = false;
  FailXmlCommand(kXmlErrLibraryException);
}

bool XMLQ7SaxReader::ParseNext() {
  if (!more_ || !parser_) return false;
  // Counted before parsing, so a piece that fails counts too.
  ++pieces_;
  try {
    // A missing token marks the first call. Should parseFirst throw, the token remains but more_
    // is false, so parseNext never runs with it.
    if (!token_) {
      token_ = std::make_unique<xercesc::XMLPScanToken>();
      more_ = parser_->parseFirst(*source_, *token_);
    } else {
      more_ = parser_->parseNext(*token_);
    }
  } catch (const xercesc::XMLException&) {
    FailSaxParse();
  } catch (const xercesc::OutOfMemoryException&) {
    // OutOfMemoryException does not derive from XMLException, so it needs its own catch.
    FailSaxParse();
  } catch (const xercesc::SAXException&) {
    FailSaxParse();
  } catch (const std::bad_alloc&) {
    FailSaxParse();
  }
  return more_;
}

// With only the characters hi queued, ParseNext runs until another event makes the size 2 or the
// parse ends. The pointer returned belongs to the queue and is valid until that event is popped or
// dropped.
SAXQ7Node* XMLQ7SaxReader::CurrentEvent(bool dropAnswered) {
  auto& events = docHandler_->events;
  if (dropAnswered)
    while (!events.empty() && events.front()->consumed) events.pop_front();
  // A lone characters event at the end may still grow.
  while (more_ && (events.empty() || (events.size() == 1 && events.back()->kind == kSaxCharacters)))
    ParseNext();
  return events.empty() ? nullptr : events.front().get();
}

// Frees the event, so a pointer from CurrentEvent ends here; an empty queue is left alone.
void XMLQ7SaxReader::PopEvent() {
  if (!docHandler_->events.empty()) docHandler_->events.pop_front();
}

}  // namespace server::xml
