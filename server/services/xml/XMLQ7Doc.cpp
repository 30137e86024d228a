/*
 * Keeps one DOM tree together with a two-way table between its nodes and small numbers, and turns
 * trees back into bytes. nodes_ finds a node by number and ids_ a number by node; NodeId,
 * ReplaceNode and ForgetSubtree change both together, and a cleared slot stays in nodes_ so that
 * later numbers do not shift. The tree belongs either to the parser or to this object, which
 * decides what the destructor releases.
 */
#include "server/services/xml/XMLQ7Doc.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "language/core/CommandParams.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlReference.h"
#include "shell/ErrorReporting.h"

namespace server::xml {

using namespace xercesc;

bool DOMQ7ImplErrorHandler::handleError(const DOMError& error) {
  message = XmlText(error.getMessage());
  const DOMLocator* where = error.getLocation();
  line = where != nullptr ? SInt32(where->getLineNumber()) : 0;
  column = where != nullptr ? SInt32(where->getColumnNumber()) : 0;
  hadError = 1;
  const short severity = error.getSeverity();
  if (severity != DOMError::DOM_SEVERITY_ERROR && severity != DOMError::DOM_SEVERITY_FATAL_ERROR)
    return true;
  Str255 detail;
  Utf16ToPString(FormatXmlErrorMessage(message, line, column), detail);
  shell::ReportXmlCommandError(kXmlTitleParse, kXmlErrParse, detail);
  language::SetOK(0);
  return false;
}

// The document must not be null, as its properties are read at once. The root goes into the still
// empty table first, which gives it number 1.
XMLQ7Doc::XMLQ7Doc(DOMLSParser* builderIn, DOMDocument* documentIn, DOMElement* root,
                   std::unique_ptr<DOMQ7ImplErrorHandler> handler, bool owns)
    : builder(builderIn),
      document(documentIn),
      rootElement(root),
      errorHandler(std::move(handler)),
      ownsDocument(owns) {
  if (const DOMDocumentType* type = document->getDoctype()) {
    publicId = XmlText(type->getPublicId());
    systemId = XmlText(type->getSystemId());
    doctypeName = XmlText(type->getName());
  }
  encoding = XmlText(document->getXmlEncoding());
  if (encoding.empty()) encoding = XmlText(document->getInputEncoding());
  version = XmlText(document->getXmlVersion());
  documentUri = XmlText(document->getDocumentURI());
  (void)prefsView.AdoptDocument(document);
  (void)NodeId(rootElement);
}

XMLQ7Doc::~XMLQ7Doc() {
  // The view only looked at the tree.
  (void)prefsView.AdoptDocument(nullptr);
  // The parser holds a bare pointer to errorHandler, so it is detached before the release; the
  // handler itself is destroyed later, with the members.
  if (builder != nullptr) {
    builder->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler,
                                          static_cast<const void*>(nullptr));
    builder->release();  // with the tree it parsed
  }
  if (ownsDocument && document != nullptr) document->release();
}

UInt32 XMLQ7Doc::NodeId(DOMNode* node) {
  if (node == nullptr) return 0;
  if (auto found = ids_.find(node); found != ids_.end()) return found->second;
  nodes_.push_back(node);
  // The size after the push is the number: the third node entered sits at index 2 and gets 3.
  const auto id = UInt32(nodes_.size());
  ids_.emplace(node, id);
  return id;
}

DOMNode* XMLQ7Doc::NodeOfId(UInt32 id) const {
  if (id == 0 || id > nodes_.size()) return nullptr;
  return nodes_[id - 1];
}

void XMLQ7Doc::ReplaceNode(DOMNode* old, DOMNode* replacement) {
  if (old == replacement) return;
  auto found = ids_.find(old);
  if (found == ids_.end()) return;
  const UInt32 id = found->second;
  // The old address must leave ids_, or a later node allocated there would be taken for this one.
  ids_.erase(found);
  nodes_[id - 1] = replacement;
  if (replacement != nullptr) ids_[replacement] = id;
  if (rootElement == old) rootElement = static_cast<DOMElement*>(replacement);
}

void XMLQ7Doc::ForgetSubtree(DOMNode* node) {
  if (node == nullptr) return;
  // The walk needs the child and sibling links, so the nodes must not have been released yet.
  for (DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) ForgetSubtree(c);
  if (auto found = ids_.find(node); found != ids_.end()) {
    nodes_[found->second - 1] = nullptr;
    ids_.erase(found);
  }
}

bool XMLQ7Doc::Serialize(const std::u16string& outputEncoding, std::string* out) {
  const std::u16string& name = outputEncoding.empty() ? encoding : outputEncoding;
  return SerializeXmlNode(document, name, prettyPrint, out);
}

bool SerializeXmlNode(DOMNode* node, const std::u16string& encoding, bool prettyPrint,
                      std::string* out) {
  out->clear();
  static const XMLCh kLS[] = u"LS";
  auto* impl =
      static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(kLS));
  if (impl == nullptr) return false;
  DOMLSSerializer* writer = impl->createLSSerializer();
  DOMConfiguration* config = writer->getDomConfig();
  // Setting a parameter the serializer does not support would throw, so it is asked first.
  if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint))
    config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint);
  writer->setNewLine(u"\r\n");
  MemBufFormatTarget target(4095);
  DOMLSOutput* output = impl->createLSOutput();
  output->setEncoding(encoding.empty() ? u"UTF-8" : encoding.c_str());
  output->setByteStream(&target);
  bool written = false;
  try {
    written = writer->write(node, output);
    // The length is passed because UTF-16 output holds zero bytes that would end a C string early.
    if (written) out->assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
  } catch (...) {
    // The exception stops here so that the two releases below still run.
    written = false;
    out->clear();
  }
  output->release();
  writer->release();
  return written;
}

}  // namespace server::xml
