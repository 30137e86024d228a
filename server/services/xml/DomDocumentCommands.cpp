// The document-level DOM commands: parse a file (719) or a BLOB or text
// (720), document information (721), close (722), options (859) and a new
// document (861).
//
// What a parse may read besides the bytes it was given: a file or URL the
// method names (719) keeps its own DTD under validation and its entities,
// as a document on disk does. Bytes from a variable (720) may come from
// anyone (a web visitor, a mail): every external entity and DTD is refused
// except the DTD the method names itself when it asks for validation. Every
// parse caps entity expansion (XmlSecurityManager).

#include <memory>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "language/commands/DocumentDialogs.h"
#include "language/core/CommandParams.h"
#include "language/core/VariableAccess.h"
#include "platform/Fiber.h"
#include "platform/Memory.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XMLQ7Doc.h"
#include "server/services/xml/XMLQ7Utils.h"
#include "server/services/xml/XmlArguments.h"
#include "server/services/xml/XmlCommands.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlReference.h"

namespace server::xml {
namespace {

using namespace xercesc;
using language::CommandArgs;
using language::CommandConstants;

// Hands the parser the DTD the method named, whatever the document asks
// for: a DTD text (it holds "<?xml") or a path. Without a DTD it refuses
// every external entity (an empty input), which is how a parse of bytes
// from a variable reads nothing the method did not name.
class DTDRedirectHandlers : public XMLEntityResolver {
 public:
  explicit DTDRedirectHandlers(std::u16string dtd) : dtd_(std::move(dtd)) {
    if (dtd_.find(u"<?xml") != std::u16string::npos) dtdBytes_ = Utf16ToMacRoman(dtd_);
  }
  // The input source goes to the parser, which deletes it.
  InputSource* resolveEntity(XMLResourceIdentifier*) override {
    InputSource* source = nullptr;
    if (dtd_.empty()) {
      static const XMLByte kNothing[] = {0};
      source = new MemBufInputSource(kNothing, 0, "refused", false);
    } else if (!dtdBytes_.empty()) {
      source = new MemBufInputSource(reinterpret_cast<const XMLByte*>(dtdBytes_.data()),
                                     dtdBytes_.size(), "DTD", false);
    } else {
      std::u16string path;
      XmlPathToSystemId(Utf16ToMacRoman(dtd_), &path, true, nullptr);
      source = new LocalFileInputSource(path.c_str());
    }
    return source;
  }

 private:
  std::u16string dtd_;
  std::string dtdBytes_;
};

DOMLSParser* NewBuilder() {
  static const XMLCh kLS[] = u"LS";
  auto* impl =
      static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(kLS));
  return impl->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr,
                              XMLPlatformUtils::fgMemoryManager);
}

// What a parse is given: a system id (719) or bytes (720).
struct ParseInput {
  std::u16string systemId;
  const char* bytes = nullptr;
  size_t length = 0;
  bool fromVariable = false;
};

// Options of arguments 2 and 3: the validate flag and the DTD.
void ReadParseOptions(CommandArgs* args, bool* validate, std::u16string* dtd) {
  *validate = false;
  dtd->clear();
  if (args->count >= 2) {
    const LangValue* flag = language::ArgumentValue(*args, 2);
    *validate = flag != nullptr && flag->type == kBooleanType ? flag->boolean != 0
                                                              : language::ParamLong(args, 2) != 0;
  }
  if (args->count > 2) {
    const LangValue* value = language::ArgumentValue(*args, 3);
    if (value != nullptr && (value->type == kTextType || value->type == kFixedStringType))
      *dtd = ValueToVString(*value);
  }
}

void ParseIntoManager(CommandArgs* args, const ParseInput& input) {
  WriteXmlReference(args, 0, 0);
  bool validate = false;
  std::u16string dtd;
  ReadParseOptions(args, &validate, &dtd);
  DOMLSParser* builder = nullptr;
  std::unique_ptr<DTDRedirectHandlers> redirect;
  auto handler = std::make_unique<DOMQ7ImplErrorHandler>();
  try {
    builder = NewBuilder();
    DOMConfiguration* config = builder->getDomConfig();
    config->setParameter(XMLUni::fgDOMNamespaces, true);
    config->setParameter(XMLUni::fgDOMEntities, true);
    config->setParameter(XMLUni::fgXercesValidationErrorAsFatal, true);
    config->setParameter(XMLUni::fgXercesContinueAfterFatalError, false);
    config->setParameter(XMLUni::fgXercesSecurityManager, XmlSecurityManager());
    config->setParameter(XMLUni::fgDOMValidate, validate);
    if (!validate) config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
    if (validate && !dtd.empty()) {
      redirect = std::make_unique<DTDRedirectHandlers>(dtd);
    } else if (input.fromVariable) {
      redirect = std::make_unique<DTDRedirectHandlers>(std::u16string());
      config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    }
    if (redirect)
      config->setParameter(XMLUni::fgXercesEntityResolver,
                           static_cast<XMLEntityResolver*>(redirect.get()));
    config->setParameter(XMLUni::fgDOMErrorHandler, handler.get());
    language::SetOK(1);
    DOMDocument* document = nullptr;
    if (input.fromVariable) {
      MemBufInputSource source(reinterpret_cast<const XMLByte*>(input.bytes), input.length, "Blob",
                               false);
      Wrapper4InputSource wrapped(&source, false);
      document = builder->parse(&wrapped);
    } else {
      document = builder->parseURI(input.systemId.c_str());
    }
    if (redirect)
      config->setParameter(XMLUni::fgXercesEntityResolver, static_cast<const void*>(nullptr));
    // A parse that reported an error leaves nothing open: the partial tree
    // the library may hand back is released with its builder.
    DOMElement* root = document != nullptr ? document->getDocumentElement() : nullptr;
    if (root == nullptr || ProcessOKValue() == 0) {
      config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<const void*>(nullptr));
      builder->release();
      if (ProcessOKValue() != 0) language::SetOK(0);
      return;
    }
    auto doc = std::make_unique<XMLQ7Doc>(builder, document, root, std::move(handler), false);
    builder = nullptr;
    XMLQ7Doc* made = doc.get();
    const UInt32 id = TheXmlManager().AddDocument(std::move(doc));
    WriteXmlReference(args, id, made->NodeId(root));
  } catch (const platform::ForcedUnwind&) {
    throw;
  } catch (...) {
    if (builder != nullptr) {
      builder->getDomConfig()->setParameter(XMLUni::fgXercesEntityResolver,
                                            static_cast<const void*>(nullptr));
      builder->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler,
                                            static_cast<const void*>(nullptr));
      builder->release();
    }
    language::SetOK(0);
  }
}

// 719: parse a file or URL.
void Command719(CommandArgs* args, const CommandConstants&) {
  std::string path;
  if (const LangValue* value = language::ArgumentValue(*args, 1);
      value != nullptr && (value->type == kTextType || value->type == kFixedStringType))
    path = Utf16ToMacRoman(ValueToVString(*value));
  ParseInput input;
  if (path.empty()) {
    // The open dialog: the daemon's Responder cancels it.
    Str255 none = {0};
    language::commands::DocumentReply reply;
    (void)language::commands::OpenDocumentDialog(none, language::commands::kAnyDocumentType, false,
                                                 &reply, nullptr, false, false);
    FSRef ref;
    if (reply.good == 0 || FSpMakeFSRef(reply.spec, &ref) != noErr) {
      WriteXmlReference(args, 0, 0);
      language::SetOK(0);
      return;
    }
    input.systemId = MacRomanToUtf16(ref.posixPath.data(), ref.posixPath.size());
  } else {
    XmlPathToSystemId(path, &input.systemId, true, nullptr);
  }
  ParseIntoManager(args, input);
}

// 720: parse the bytes of a BLOB or of a text.
void Command720(CommandArgs* args, const CommandConstants&) {
  // The handle is the variable's or field's own: read, never released.
  LangValue buffer;
  Handle h = language::GetArgumentBlob(*args, 1, &buffer);
  if (h == nullptr) h = language::GetArgumentHandle(*args, 1, kTextType, &buffer);
  if (h == nullptr) {
    WriteXmlReference(args, 0, 0);
    language::SetOK(0);
    return;
  }
  ParseInput input;
  input.fromVariable = true;
  HLock(h);
  input.bytes = *h;
  input.length = size_t(GetHandleSize(h));
  ParseIntoManager(args, input);
  HUnlock(h);
}

// 721: one text of the document's declaration, at most 255 characters.
void Command721(CommandArgs* args, const CommandConstants&) {
  XmlTarget target;
  if (!ResolveXmlReference(args, XmlNeed::kDocument, &target)) return;
  const XMLQ7Doc& d = *target.document;
  std::u16string text;
  switch (language::ParamLong(args, 2)) {
    case 1: text = d.publicId; break;
    case 2: text = d.systemId; break;
    case 3: text = d.doctypeName; break;
    case 4: text = d.encoding; break;
    case 5: text = d.version; break;
    case 6: text = d.documentUri; break;
    default: break;
  }
  Str255 out;
  Utf16ToPString(text, out);
  LangValue* result = args->result != nullptr ? args->result : nullptr;
  if (result != nullptr) {
    if (result->type == kFixedStringType) {
      const UInt8 room = UInt8(result->declaredLength > 0 ? result->declaredLength : 255);
      result->string[0] = std::min(out[0], room);
      std::copy_n(out + 1, result->string[0], result->string + 1);
    } else {
      DisposeValue(result);
      (void)MakeTextValue(result, out + 1, out[0]);
    }
  }
  language::SetOK(1);
}

// 722: close.
void Command722(CommandArgs* args, const CommandConstants&) {
  XmlTarget target;
  if (!ResolveXmlReference(args, XmlNeed::kDocument, &target)) return;
  (void)TheXmlManager().CloseDocument(target.documentId);
  language::SetOK(1);
}

// 861: a new document with a root element.
void Command861(CommandArgs* args, const CommandConstants&) {
  WriteXmlReference(args, 0, 0);
  const std::u16string name = GetArgumentAsString(args, 1);
  if (!IsValidXmlName(name)) {
    FailXmlCommand(kXmlErrBadName);
    return;
  }
  const std::u16string ns = args->count >= 2 ? GetArgumentAsString(args, 2) : std::u16string();
  try {
    static const XMLCh kCore[] = u"Core";
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kCore);
    DOMDocument* document = impl->createDocument(
        args->count >= 2 && !ns.empty() ? ns.c_str() : nullptr, name.c_str(), nullptr);
    DOMElement* root = document->getDocumentElement();
    auto doc = std::make_unique<XMLQ7Doc>(nullptr, document, root, nullptr, true);
    doc->encoding = Utf8ToUtf16(PendingXmlOutputEncoding());
    XMLQ7Doc* made = doc.get();
    const UInt32 id = TheXmlManager().AddDocument(std::move(doc));
    language::SetOK(1);
    if (args->count > 2) SetAttributesFromArguments(root, 3, args);
    WriteXmlReference(args, id, made->NodeId(root));
  } catch (const platform::ForcedUnwind&) {
    throw;
  } catch (...) {
    language::SetOK(0);
  }
}

// 859: encoding, standalone and pretty printing of a document.
void Command859(CommandArgs* args, const CommandConstants&) {
  XmlTarget target;
  if (!ResolveXmlReference(args, XmlNeed::kDocument, &target, kXmlErrNoDocumentOption)) return;
  XMLQ7Doc& d = *target.document;
  const std::u16string encoding = GetArgumentAsString(args, 2);
  if (XMLQ7Utils::isSupportedEncoding(encoding)) {
    d.encoding = encoding;
    language::SetOK(1);
  } else {
    FailXmlCommand(kXmlErrBadEncoding);
  }
  if (args->count > 2) {
    d.document->setXmlStandalone(language::ParamFlag(args, 3));
    language::SetOK(1);
  }
  if (args->count > 3) {
    d.prettyPrint = language::ParamFlag(args, 4);
    language::SetOK(1);
  }
}

}  // namespace

void RegisterXmlDocumentCommands() {
  language::RegisterCommandRoutine(719, Command719);
  language::RegisterCommandRoutine(720, Command720);
  language::RegisterCommandRoutine(721, Command721);
  language::RegisterCommandRoutine(722, Command722);
  language::RegisterCommandRoutine(859, Command859);
  language::RegisterCommandRoutine(861, Command861);
}

}  // namespace server::xml
