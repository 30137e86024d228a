#include "importexport/formats/XmlIE.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileStream.h"
#include "framework/system/VStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Item.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/TextIE.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "platform/TextEncoding.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/SaxHandlerStack.h"
#include "server/services/xml/XSLTCommands.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlReference.h"
#include "shell/ErrorReporting.h"
#include "shell/InitApplication.h"

using namespace xercesc;
using server::xml::MacRomanToUtf16;
using server::xml::XmlText;

namespace {

constexpr SInt16 kXmlImportError = 9933;       // reported with validation
constexpr SInt16 kXmlImportFatalError = 9934;  // reported without
constexpr SInt16 kXmlCommandTitle = 1;

std::string PascalText(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void ToPascalCut(const std::string& text, Str255 out) {
  out[0] = UInt8(std::min<size_t>(255, text.size()));
  std::memcpy(out + 1, text.data(), out[0]);
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return text;
}

// Reads the document from the engine's input stream, from its start at
// every parse.
class VStreamBinInput : public BinInputStream {
 public:
  explicit VStreamBinInput(VStream* stream) : stream_(stream) {}
  XMLFilePos curPos() const override { return position_; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    SInt32 n = SInt32(std::min<XMLSize_t>(maxToRead, 1 << 20));
    if (stream_->GetData(toFill, &n) != 0 && n <= 0) return 0;
    if (n < 0) return 0;
    position_ += XMLFilePos(n);
    return XMLSize_t(n);
  }
  const XMLCh* getContentType() const override { return nullptr; }

 private:
  VStream* stream_;
  XMLFilePos position_ = 0;
};

class VStreamInputSource : public InputSource {
 public:
  explicit VStreamInputSource(VStream* stream) : stream_(stream) {}
  BinInputStream* makeStream() const override {
    if (stream_ == nullptr || stream_->SetPos(0) != 0) return nullptr;
    return new VStreamBinInput(stream_);
  }

 private:
  VStream* stream_;
};

IE* MakeXmlEngine(IE_Settings* settings, SInt32 sourceSize) {
  return new XML_IE(settings, sourceSize);
}

}  // namespace

// The formatters' bytes go unchanged to the engine's output stream.
class XmlFormatTarget : public XMLFormatTarget {
 public:
  explicit XmlFormatTarget(XML_IE* owner) : owner_(owner) {}
  void writeChars(const XMLByte* const toWrite, const XMLSize_t count, XMLFormatter*) override {
    if (owner_->outputStream != nullptr) owner_->outputStream->PutData(toWrite, SInt32(count));
  }

 private:
  XML_IE* owner_;
};

// The reader notes whether the document begins with an XML declaration.
class XmlImportParser : public SAX2XMLReaderImpl {
 public:
  void XMLDecl(const XMLCh* versionStr, const XMLCh* encodingStr, const XMLCh* standaloneStr,
               const XMLCh* actualEncodingStr) override {
    declarationSeen = true;
    SAX2XMLReaderImpl::XMLDecl(versionStr, encodingStr, standaloneStr, actualEncodingStr);
  }
  bool declarationSeen = false;
};

// Only a validating parse reads a DTD, and only the one the DOCTYPE names
// (or the alternate in its place); every other external entity is empty.
class XmlImportResolver : public EntityResolver {
 public:
  explicit XmlImportResolver(XML_IE* owner) : owner_(owner) {}
  InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override {
    const std::u16string id = XmlText(systemId);
    if (validating && !id.empty() && id == owner_->doctypeSystemId) {
      if (!alternate.empty()) return new LocalFileInputSource(alternate.c_str());
      // The document's own DTD, as a local file beside it; never a URL.
      if (id.find(u"://") == std::u16string::npos) return nullptr;
    }
    static const XMLByte kNothing[1] = {0};
    return new MemBufInputSource(kNothing, 0, systemId != nullptr ? systemId : u"", false);
  }

  bool validating = false;
  std::u16string alternate;

 private:
  XML_IE* owner_;
};

namespace {

// Foreign result shapes name their elements in any case.
bool SameName(const XMLCh* name, const char* ascii) {
  if (name == nullptr) return false;
  size_t i = 0;
  for (; ascii[i] != 0; ++i) {
    char16_t c = name[i];
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    if (c != char16_t(ascii[i])) return false;
  }
  return name[i] == 0;
}

// Appends the Mac Roman bytes of UTF-16 units, one byte a unit, as
// Utf16ToMacRoman makes them.
void AppendMacRoman(std::string& out, const XMLCh* units, size_t length) {
  const size_t at = out.size();
  out.resize(at + length);
  char* to = out.data() + at;
  for (size_t i = 0; i < length; ++i) {
    const char16_t u = units[i];
    UInt8 b = UInt8(u);
    if (u >= 0x80) {
      b = kUnmappedCharByte;
      (void)UnicodeToMacRoman(UniChar(u), &b);
    }
    to[i] = char(b);
  }
}

}  // namespace

// The SAX handler of the import: the element path, the DOCTYPE's system id
// and the parser's reports.
//
// The depth of an element decides its role: 1 the root, 2 a record (under
// the foreign root only "ROW"), 3 a column; deeper elements, and the whole
// subtree of a record element the foreign root does not take, are ignored,
// their text too. Only the depth and the current column's text are kept, so
// a parse allocates nothing per element: a document of a hundred thousand
// records has six hundred thousand elements. A column or a record acts when
// it ends, never on a reset that drops the path mid-element.
class XmlImportHandlers : public server::xml::SAX_Handlers {
 public:
  explicit XmlImportHandlers(XML_IE* owner) : owner_(owner) {}

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qName, const Attributes&) override {
    ++depth_;
    if (ignoredFrom_ != 0) return;
    switch (depth_) {
      case 1: foreign_ = SameName(qName, "FMPDSORESULT"); break;
      case 2:
        if (foreign_ && !SameName(qName, "ROW")) {
          ignoredFrom_ = depth_;
          break;
        }
        if (owner_->mode != XML_IE::kProbeMode) ++owner_->count;
        break;
      case 3:
        text_.clear();
        if (owner_->mode == XML_IE::kBuildMode) {
          name_.clear();
          if (qName != nullptr)
            AppendMacRoman(name_, qName, std::char_traits<char16_t>::length(qName));
        }
        break;
      default: ignoredFrom_ = depth_; break;
    }
  }

  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override {
    // An end without a matching start (which the parser never sends).
    if (depth_ == 0) return;
    if (ignoredFrom_ == 0) {
      if (depth_ == 3)
        EndColumn();
      else if (depth_ == 2)
        owner_->recordComplete = true;
    } else if (ignoredFrom_ == depth_) {
      ignoredFrom_ = 0;
    }
    --depth_;
  }

  void characters(const XMLCh* characters, const XMLSize_t length) override {
    if (depth_ == 3 && ignoredFrom_ == 0 && owner_->mode != XML_IE::kProbeMode)
      AppendMacRoman(text_, characters, length);
  }

  void resetDocument() override {
    depth_ = 0;
    ignoredFrom_ = 0;
    foreign_ = false;
  }

  void startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override {
    (void)name;
    (void)publicId;
    owner_->doctypeSystemId = XmlText(systemId);
  }
  void warning(const SAXParseException& e) override { Report(XML_IE::kWarning, e); }
  void error(const SAXParseException& e) override { Report(XML_IE::kError, e); }
  void fatalError(const SAXParseException& e) override { Report(XML_IE::kFatalError, e); }

 private:
  void EndColumn() {
    if (owner_->mode == XML_IE::kBuildMode)
      BuildColumn();
    else if (owner_->mode == XML_IE::kImportMode)
      ImportColumn();
  }

  void BuildColumn() {
    IE_Settings* settings = owner_->settings;
    IE_Field* last = settings->importColumns;
    SInt32 made = 0;
    for (; last != nullptr && last->next != nullptr; last = last->next) ++made;
    if (made + 1 >= TEXT_IE::kMaxColumns) return;
    Str255 guess;
    ToPascalCut(text_, guess);
    const UInt8 kind = text_.size() > 255 ? UInt8(kTextType) : owner_->GuessValueType(guess);
    Str255 columnName;
    ToPascalCut(name_, columnName);
    settings->AddImportColumn(kind, columnName, 0, last);
  }

  void ImportColumn() {
    IE_Field* column = owner_->currentColumn;
    if (column == nullptr) return;
    owner_->currentColumn = column->next;
    const SInt32 element = owner_->count - owner_->chunkStart - 1;
    if (owner_->chunkStart == kIENoChunk || element < 0 || element >= kIEColumnArraySize) return;
    // A text field takes the whole text; every other value at most 255.
    const bool textField = column->item != nullptr ? column->item->GetFieldKind() == kTextType
                                                   : column->kind == kTextType;
    if (textField) {
      Handle handle = nullptr;
      if (PtrToHand(text_.data(), &handle, Size(text_.size())) != noErr) return;
      if (!column->StoreHandle(handle, SInt32(text_.size()), element, owner_->idle))
        DisposeHandle(handle);
      return;
    }
    Str255 value;
    ToPascalCut(text_, value);
    (void)column->StoreText(value, element, owner_->idle);
  }

  void Report(SInt16 kind, const SAXParseException& e) {
    const XMLFileLoc line = e.getLineNumber();
    // While probing, a document wrong on its first line is simply not XML.
    if (owner_->probing && line < 2) {
      owner_->errorState = kind;
      return;
    }
    const SInt16 code = owner_->settings->xmlValidate != 0 ? kXmlImportError : kXmlImportFatalError;
    const std::u16string text = server::xml::FormatXmlErrorMessage(
        XmlText(e.getMessage()), SInt32(line), SInt32(e.getColumnNumber()));
    Str255 detail;
    server::xml::Utf16ToPString(text, detail);
    shell::ReportXmlCommandError(kXmlCommandTitle, code, detail);
    if (owner_->probing) {
      // A document that began as XML and breaks off or goes wrong later is
      // a damaged XML document, refused with the parser's place and words.
      if (owner_->refusal.code == 0) {
        owner_->refusal.code = code;
        owner_->refusal.expected =
            "well-formed XML (" +
            std::string(reinterpret_cast<const char*>(detail + 1), detail[0]) + ")";
        owner_->refusal.recognised = true;
      }
      owner_->errorState = XML_IE::kError;
      (void)RaiseEngineError(code);
      return;
    }
    owner_->errorState = kind;
    if (kind != XML_IE::kWarning) {
      (void)RaiseEngineError(code);
      // Met while records are read (a document its DTD does not allow): the
      // run removes what it created of the document.
      if (owner_->refusal.code == 0 && owner_->IsImporting() && !owner_->idle) {
        owner_->refusal.code = code;
        owner_->refusal.expected =
            std::string(reinterpret_cast<const char*>(detail + 1), detail[0]);
        owner_->refusal.recognised = true;
      }
    }
  }

  XML_IE* owner_;
  // The depth of the element the parse is in (0: outside the root).
  SInt32 depth_ = 0;
  // The depth of the outermost ignored element the parse is in, or 0.
  SInt32 ignoredFrom_ = 0;
  // The root is the foreign result shape's.
  bool foreign_ = false;
  // The current column's text and, while the columns are built, its
  // element's name, in Mac Roman.
  std::string text_;
  std::string name_;
};

// ---------------------------------------------------------------------------

void RegisterXmlFormat() {
  RegisterImportExportFormat(IE_FormatMaker{kIEFormatXML, MakeXmlEngine, 50});
}

XML_IE::XML_IE(IE_Settings* owner, SInt32 size) : IE(owner, size) {
  if (owner != nullptr && owner->table > 0) tableName = OpenTableStructures().Name(owner->table);
  resolver_ = std::make_unique<XmlImportResolver>(this);
  handlers_ = std::make_unique<XmlImportHandlers>(this);
  // The library is started once by the program; without it nothing parses.
  if (server::xml::XmlLibrariesInitialised()) MakeParser(false);
  if (parser_ != nullptr && owner != nullptr && owner->inputStream != nullptr) {
    source_ = std::make_unique<VStreamInputSource>(owner->inputStream);
    // The document's own path is the base its DTD's name is found from.
    std::string posix;
    if (owner->documentFile != nullptr && owner->documentFile->GetPosixPath(&posix))
      source_->setSystemId(server::xml::Utf8ToUtf16(posix).c_str());
  }
}

void XML_IE::MakeParser(bool validating) {
  EndParse();
  parser_.reset();
  token_.reset();
  resolver_->validating = validating;
  try {
    parser_ = std::make_unique<XmlImportParser>();
    parser_->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
    parser_->setFeature(XMLUni::fgSAX2CoreValidation, validating);
    // Without validation no external DTD is even asked for.
    parser_->setFeature(XMLUni::fgXercesLoadExternalDTD, validating);
    parser_->setProperty(XMLUni::fgXercesSecurityManager, server::xml::XmlSecurityManager());
    parser_->setContentHandler(handlers_.get());
    parser_->setErrorHandler(handlers_.get());
    parser_->setLexicalHandler(handlers_.get());
    parser_->setEntityResolver(resolver_.get());
  } catch (const XMLException&) {
    parser_.reset();
  } catch (const SAXException&) {
    parser_.reset();
  } catch (const OutOfMemoryException&) {
    parser_.reset();
  }
}

void XML_IE::EndParse() {
  if (parser_ == nullptr || token_ == nullptr) return;
  try {
    parser_->parseReset(*token_);
  } catch (const XMLException&) {
  } catch (const SAXException&) {
  } catch (const OutOfMemoryException&) {
  }
}

XML_IE::~XML_IE() {
  // The parser goes first: it refers to the handlers and the token.
  EndParse();
  parser_.reset();
  token_.reset();
  handlers_.reset();
  escaping_.reset();
  plain_.reset();
}

// ---- Import

bool XML_IE::StartParse(SInt16 newMode) {
  mode = newMode;
  recordComplete = false;
  if (parser_ == nullptr || source_ == nullptr) {
    errorState = kFatalError;
    return false;
  }
  try {
    if (token_ == nullptr)
      token_ = std::make_unique<XMLPScanToken>();
    else
      parser_->parseReset(*token_);
    handlers_->resetDocument();
    parser_->declarationSeen = false;
    if (!parser_->parseFirst(*source_, *token_)) {
      if (errorState == kNoError) errorState = kFatalError;
      return false;
    }
    return true;
  } catch (const XMLException&) {
  } catch (const SAXException&) {
  } catch (const OutOfMemoryException&) {
  }
  errorState = kFatalError;
  return false;
}

bool XML_IE::ParseStep() {
  if (parser_ == nullptr || token_ == nullptr) return false;
  try {
    return parser_->parseNext(*token_);
  } catch (const XMLException&) {
  } catch (const SAXException&) {
  } catch (const OutOfMemoryException&) {
  }
  errorState = kFatalError;
  return false;
}

SInt16 XML_IE::Probe() {
  probing = true;
  errorState = kNoError;
  SInt16 result = kIENotThisFormat;
  if (StartParse(kProbeMode) && errorState == kNoError && parser_->declarationSeen) {
    try {
      // The whole document once, so that every error in it is found now.
      // Only its errors matter here: without a content handler the parser
      // reports no element and no text, which halves the probe's time.
      parser_->parseReset(*token_);
      token_.reset();
      handlers_->resetDocument();
      parser_->setContentHandler(nullptr);
      parser_->parse(*source_);
    } catch (const XMLException&) {
      errorState = kFatalError;
    } catch (const SAXException&) {
      errorState = kFatalError;
    } catch (const OutOfMemoryException&) {
      errorState = kFatalError;
    }
    if (errorState == kNoError) result = 0;
  }
  if (parser_ != nullptr) parser_->setContentHandler(handlers_.get());
  handlers_->resetDocument();
  probing = false;
  total = INT_MAX;
  return result;
}

SInt16 XML_IE::BeginRead() {
  if (!probed_) {
    probed_ = true;
    if (Probe() != 0) {
      // A document the parser stopped at on its first line, or one without
      // an XML declaration, is no XML document.
      if (refusal.code == 0) {
        refusal.code = kIEDamagedDocument;
        refusal.offset = 0;
        refusal.expected = "an XML declaration and a root element";
      }
      return kIENotThisFormat;
    }
  }
  mode = kProbeMode;
  total = INT_MAX;
  return errorState != kNoError ? kIENotThisFormat : 0;
}

SInt16 XML_IE::SkipRecord() {
  // Record by record: the element handlers store nothing without a column.
  currentColumn = nullptr;
  recordComplete = false;
  while (!recordComplete && errorState == kNoError) {
    if (!ParseStep()) {
      total = count;
      return kIEEndOfData;
    }
  }
  if (errorState == kNoError) return 0;
  total = count;
  return kIENotThisFormat;
}

SInt16 XML_IE::ReadRecord() {
  currentColumn = settings->importColumns;
  recordComplete = false;
  SInt16 result = 0;
  while (!recordComplete && errorState == kNoError) {
    if (!ParseStep()) {
      total = count;
      result = kIEEndOfData;
      break;
    }
  }
  currentColumn = nullptr;
  if (errorState != kNoError) {
    // The document ends at its error: the records read before it stay.
    total = count;
    return kIENotThisFormat;
  }
  return result;
}

SInt16 XML_IE::ReadStructure() {
  chunkStart = kIENoChunk;
  count = 0;
  errorState = kNoError;
  if (!StartParse(kBuildMode)) return kIENotThisFormat;
  recordComplete = false;
  if (errorState != kNoError) return kIENotThisFormat;
  while (ParseStep())
    if (recordComplete) break;
  // Ready for the records, from the start.
  StartParse(kImportMode);
  count = 0;
  return 0;
}

SInt16 XML_IE::Reset() {
  if (!IsImporting()) return IE::Reset();
  chunkStart = kIENoChunk;
  errorState = kNoError;
  const bool started = StartParse(kImportMode);
  count = 0;
  if (started && errorState == kNoError) return 0;
  // A document that fails before its first record holds none.
  total = 0;
  return kIENotThisFormat;
}

SInt16 XML_IE::GoToRecord(SInt32 n) {
  if (!IsImporting()) {
    count = n;
    return 0;
  }
  if (n == 0 || n < count) {
    errorState = kNoError;
    if (!StartParse(kImportMode)) return kIENotThisFormat;
    count = 0;
  }
  while (count < n) {
    if (const SInt16 err = SkipRecord(); err != 0) return err;
  }
  return 0;
}

bool XML_IE::RunImport() {
  errorState = kNoError;
  PrepareValidation();
  const bool done = IE::RunImport();
  handlers_->resetDocument();
  // An error or a fatal error of the parser fails the run, also one met
  // before the first record (which the engine takes for an empty document).
  return done && errorState != kError && errorState != kFatalError;
}

void XML_IE::PrepareValidation() {
  if (settings->xmlValidate == 0) return;
  if (settings->xmlReferAlternateDTD != 0 && settings->xmlAlternateDTD[0] != 0)
    resolver_->alternate = server::xml::PStringToUtf16(settings->xmlAlternateDTD);
  MakeParser(true);
}

// ---- Export

std::string XML_IE::MakeValidName(const std::string& name) const {
  if (settings->xmlReplaceSpaces == 0) return name;
  std::string cleaned = name;
  const std::string upper = UpperAscii(cleaned);
  const char first = upper.empty() ? 0 : upper[0];
  if (first != '_' && !(first >= 'A' && first <= 'Z')) cleaned.insert(cleaned.begin(), '_');
  if (upper.rfind("XML", 0) == 0) cleaned.insert(cleaned.begin(), '_');
  std::replace(cleaned.begin(), cleaned.end(), ' ', '_');
  return cleaned;
}

std::string XML_IE::DtdPathFor(const std::string& documentPath) {
  std::string path = documentPath.substr(0, 255);
  if (path.size() >= 4 && UpperAscii(path.substr(path.size() - 4)) == ".XML")
    path.resize(path.size() - 4);
  return path + ".dtd";
}

std::string XML_IE::ColumnName(const IE_Field* column) const {
  Str255 name;
  column->GetDisplayName(name);
  if (name[0] == 0) return PascalText(column->name);
  return PascalText(name);
}

bool XML_IE::MakeFormatters() {
  if (!server::xml::XmlLibrariesInitialised()) return false;
  if (target_ == nullptr) target_ = std::make_unique<XmlFormatTarget>(this);
  std::string encoding = PascalText(settings->xmlEncoding);
  if (encoding.empty()) encoding = "ISO-8859-1";
  // "UTF-16" is written big-endian, after its mark, on any host.
  if (UpperAscii(encoding) == "UTF-16") encoding = "UTF-16BE";
  const std::u16string name = server::xml::Utf8ToUtf16(encoding);
  try {
    plain_ = std::make_unique<XMLFormatter>(name.c_str(), u"1.0", target_.get(),
                                            XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef);
    escaping_ = std::make_unique<XMLFormatter>(
        name.c_str(), u"1.0", target_.get(), XMLFormatter::StdEscapes, XMLFormatter::UnRep_CharRef);
    return true;
  } catch (const XMLException&) {
  } catch (const OutOfMemoryException&) {
  }
  plain_.reset();
  escaping_.reset();
  return false;
}

void XML_IE::WriteMacRoman(const void* bytes, SInt32 n, bool escaped) {
  XMLFormatter* formatter = escaped ? escaping_.get() : plain_.get();
  if (formatter == nullptr || n <= 0 || writeFailed_) return;
  const std::u16string text = MacRomanToUtf16(bytes, size_t(n));
  try {
    formatter->formatBuf(text.data(), text.size());
  } catch (const XMLException&) {
    writeFailed_ = true;
  } catch (const OutOfMemoryException&) {
    writeFailed_ = true;
  }
}

SInt16 XML_IE::WriteConvertedText(const void* bytes, SInt32 n) {
  WriteMacRoman(bytes, n, false);
  return 0;
}

SInt16 XML_IE::WriteEscapedText(const void* bytes, SInt32 n) {
  WriteMacRoman(bytes, n, true);
  return 0;
}

SInt16 XML_IE::WriteRaw(const void*, SInt32) { return 0; }

SInt16 XML_IE::WriteEndOfRecord() {
  static const char kCrLf[2] = {13, 10};
  return WriteEscapedText(kCrLf, settings->platform == 2 ? 2 : 1);
}

SInt16 XML_IE::WriteFieldSeparator() {
  static const char kTab = 9;
  return WriteEscapedText(&kTab, 1);
}

void XML_IE::WriteStartTag(const std::string& name, SInt16 indent, bool endLine) {
  for (SInt16 i = 0; i < indent; ++i) WriteFieldSeparator();
  WriteText("<" + MakeValidName(name) + ">");
  if (endLine) WriteEndOfRecord();
}

void XML_IE::WriteElementDeclarations() {
  std::string model =
      "<!ELEMENT " + MakeValidName(tableName) + " (" + MakeValidName(tableName) + "*";
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
    const std::string name = MakeValidName(ColumnName(column));
    WriteText("<!ELEMENT " + name + " (#PCDATA)>");
    WriteEndOfRecord();
    model += ", " + name + "?";
  }
  WriteText(model + ")>");
  WriteEndOfRecord();
}

void XML_IE::WriteDocumentType() {
  const std::string root = MakeValidName(tableName);
  if (settings->xmlDTDInside != 0) {
    WriteText("<!DOCTYPE " + root + " [");
    WriteEndOfRecord();
    WriteElementDeclarations();
    WriteText("]>");
    WriteEndOfRecord();
    return;
  }
  std::string documentPath;
  if (settings->documentFile != nullptr)
    settings->documentFile->CopyPath(&documentPath);
  else
    documentPath = PascalText(settings->documentPath);
  const std::string dtdPath = documentPath.empty() ? std::string() : DtdPathFor(documentPath);
  const size_t colon = dtdPath.find_last_of(':');
  const std::string dtdName = colon == std::string::npos ? dtdPath : dtdPath.substr(colon + 1);
  if (!dtdPath.empty()) {
    VFile dtdFile(dtdPath, 'Q7TD', 'Q706');
    if (dtdFile.Create(true) == 0) {
      VFileStream dtdStream(&dtdFile);
      if (dtdStream.DoOpenWriting() == 0) {
        // The same writers and formatters, into the DTD file.
        VStream* document = outputStream;
        outputStream = &dtdStream;
        std::string encoding = PascalText(settings->xmlEncoding);
        if (encoding.empty()) encoding = "ISO-8859-1";
        WriteText("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>");
        WriteEndOfRecord();
        const std::string comment = shell::ApplicationStringText(440, 13);
        if (!comment.empty()) {
          WriteText("<!--");
          WriteEscapedText(comment.data(), SInt32(comment.size()));
          WriteText("-->");
          WriteEndOfRecord();
        }
        WriteElementDeclarations();
        (void)dtdStream.DoCloseWriting(true);
        outputStream = document;
      }
      (void)dtdFile.Close(false);
    }
  }
  WriteText("<!DOCTYPE " + root + " SYSTEM \"" + dtdName + "\">");
  WriteEndOfRecord();
}

SInt16 XML_IE::BeginWrite() {
  writeFailed_ = false;
  if (!MakeFormatters()) {
    // An encoding the library cannot write: nothing is written.
    writeFailed_ = true;
    ShowImportExportMessage(2, paramErr, settings->documentPath);
    return kIENotThisFormat;
  }
  std::string encoding = PascalText(settings->xmlEncoding);
  if (encoding.empty()) encoding = "ISO-8859-1";
  if (UpperAscii(encoding) == "UTF-16" && outputStream != nullptr) {
    static const UInt8 kMark[2] = {0xFE, 0xFF};
    outputStream->PutData(kMark, 2);
  }
  WriteText("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>");
  WriteEndOfRecord();
  const std::string comment = shell::ApplicationStringText(440, 12);
  if (!comment.empty()) {
    WriteText("<!--");
    WriteEscapedText(comment.data(), SInt32(comment.size()));
    WriteText("-->");
    WriteEndOfRecord();
  }
  if (settings->xmlGenerateDTD != 0) {
    WriteDocumentType();
  } else if (settings->xmlReferExternalDTD != 0) {
    WriteText("<!DOCTYPE " + MakeValidName(tableName) + " SYSTEM \"" +
              PascalText(settings->xmlExternalDTD) + "\">");
    WriteEndOfRecord();
  }
  if (settings->xmlReferStylesheet != 0 && settings->xmlInsertStylesheet != 0) {
    WriteText("<?xml-stylesheet type=\"text/xsl\" href=\"" +
              PascalText(settings->xmlInsertStylesheetPath) + "\"?>");
    WriteEndOfRecord();
  }
  WriteStartTag(tableName, 0, true);
  return writeFailed_ ? kIENotThisFormat : 0;
}

SInt16 XML_IE::WriteRecord(SInt32 indexInChunk) {
  if (writeFailed_) return kIENotThisFormat;
  WriteStartTag(tableName, 1, true);
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
    const std::string name = ColumnName(column);
    WriteStartTag(name, 2, false);
    Str255 text;
    Handle handle = nullptr;
    SInt32 length = 0;
    column->GetValueText(text, indexInChunk, &handle, &length, false, false);
    if (handle != nullptr && *handle != nullptr) {
      // A copy: the formatters may allocate while writing.
      const std::string value(*handle, size_t(std::max<SInt32>(0, length)));
      WriteEscapedText(value.data(), SInt32(value.size()));
    } else {
      WriteEscapedText(text + 1, text[0]);
    }
    WriteText("</" + MakeValidName(name) + ">");
    WriteEndOfRecord();
  }
  WriteFieldSeparator();
  WriteText("</" + MakeValidName(tableName) + ">");
  WriteEndOfRecord();
  return writeFailed_ ? kIENotThisFormat : 0;
}

SInt16 XML_IE::EndWrite() {
  WriteText("</" + MakeValidName(tableName) + ">");
  WriteEndOfRecord();
  return writeFailed_ ? kIENotThisFormat : 0;
}

bool XML_IE::FinishDocument() {
  if (writeFailed_) return false;
  if (settings->xmlReferStylesheet == 0 || settings->xmlApplyStylesheet == 0 ||
      settings->xmlInsertStylesheet != 0)
    return true;
  std::string posix;
  if (settings->documentFile == nullptr || !settings->documentFile->GetPosixPath(&posix))
    return false;
  std::error_code ignored;
  posix = std::filesystem::absolute(posix, ignored).string();
  std::string sheet = PascalText(settings->xmlApplyStylesheetPath);
  if (sheet.empty()) return false;
  if (sheet[0] != '/' && sheet.find("://") == std::string::npos)
    sheet = std::filesystem::absolute(sheet, ignored).string();
  const std::u16string document = server::xml::Utf8ToUtf16(posix);
  const std::u16string stylesheet = server::xml::Utf8ToUtf16(sheet);
  try {
    server::xml::XSLTCommands* xslt = server::xml::CurrentXsltCommands();
    std::unique_ptr<server::xml::XSLTCommands> own;
    if (xslt == nullptr) {
      own = std::make_unique<server::xml::XSLTCommands>();
      xslt = own.get();
    }
    // The result replaces the document only when the transformation succeeds.
    return xslt->TransformFiles(document, stylesheet, document) == 0;
  } catch (const XMLException&) {
  } catch (const SAXException&) {
  } catch (const OutOfMemoryException&) {
  }
  return false;
}
