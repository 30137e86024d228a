// Paths are walked component by component (VXmlNodePath's rule: any single
// '/' at the start of the remaining text is skipped, so /A/B and A/B are the
// same path). Element names match by local name, or by qualified name when
// the component holds ':' or the element has none.
#include "framework/system/VXmlPrefs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VScalarArrays.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileStream.h"
#include "platform/Log.h"

using namespace xercesc;

namespace {

// Converts UTF-8 to the UTF-16 that Xerces works with. The result is copied because the transcoder
// frees its buffer on return; a null result becomes an empty string.
std::u16string ToXml(const std::string& utf8) {
  TranscodeFromStr t(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "UTF-8");
  return std::u16string(t.str() ? t.str() : u"");
}

// Converts to UTF-8, with null and empty text both giving an empty string. The length is taken
// from the transcoder and counts bytes, not characters.
std::string FromXml(const XMLCh* text) {
  if (!text || !*text) return std::string();
  TranscodeToStr t(text, "UTF-8");
  return std::string(reinterpret_cast<const char*>(t.str()), t.length());
}

// The error handler of a parse: keeps the last message; errors stop the parse.
class DOMXPathLightErrorHandler : public DOMErrorHandler {
 public:
  bool handleError(const DOMError& error) override {
    // An error may come without a location; line and column are then given as 0.
    const DOMLocator* at = error.getLocation();
    fMessage = FromXml(error.getMessage()) +
               " [line: " + std::to_string(at ? at->getLineNumber() : 0) +
               ", column: " + std::to_string(at ? at->getColumnNumber() : 0) + "]";
    // Returning true lets the parse go on. A warning leaves its text in fMessage but does not set
    // fErrorSeen, so it does not fail the parse.
    if (error.getSeverity() == DOMError::DOM_SEVERITY_WARNING) return true;
    fErrorSeen = true;
    return false;
  }
  bool fErrorSeen = false;
  std::string fMessage;
};

bool NameMatches(const DOMNode* node, const std::string& component) {
  if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE) return false;
  std::u16string name = ToXml(component);
  const XMLCh* local = node->getLocalName();
  // Elements made with createElement have no local name, and those are what FindOrCreateChild
  // adds, so they are compared by their full node name.
  if (component.find(':') != std::string::npos || !local)
    return XMLString::equals(node->getNodeName(), name.c_str());
  return XMLString::equals(local, name.c_str());
}

// The next component of *rest, or false when none is left.
bool NextComponent(std::string* rest, std::string* component) {
  // "/A/B" gives "A" and leaves "B". One slash is dropped per call, so "A//B" gives the same
  // components as "A/B", while "A///B" yields an empty component in the middle, which
  // FindOrCreateChild refuses for a child.
  if (!rest->empty() && (*rest)[0] == '/') rest->erase(0, 1);
  if (rest->empty()) return false;
  size_t slash = rest->find('/');
  *component = rest->substr(0, slash);
  *rest = slash == std::string::npos ? std::string() : rest->substr(slash + 1);
  return true;
}

// "name[n]" gives name and n; without brackets n is 1.
void SplitIndex(const std::string& component, std::string* name, SInt32* index) {
  size_t bracket = component.find('[');
  *index = 1;
  *name = component.substr(0, bracket);
  // The number ends at the first character that is not a digit, so "Item[3]" gives 3. Brackets
  // without a number give 0, which FindOrCreateChild turns down.
  if (bracket != std::string::npos) *index = std::atoi(component.c_str() + bracket + 1);
}

// Compares lengths first, so both strings can be indexed up to n. The casts matter because tolower
// is undefined for negative char values.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The decimal number of text[from, from + count) (0-based), or -1 when any
// of those characters is not a digit.
SInt32 DigitsAt(const std::string& text, size_t from, size_t count) {
  // A text too short for the field counts as unreadable, which also keeps the loop inside the
  // string. For "2024-02-29", position 5 and count 2 give 2.
  if (text.size() < from + count) return -1;
  SInt32 n = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// Seconds since midnight of a time text ("00-00-0000T12:30:05": hours,
// minutes and seconds at 1-based characters 12, 15 and 18), or -1.
SInt32 ParseTimeText(const std::string& text) {
  // The separators between the fields are not looked at, so a text with another single-byte
  // separator reads the same. "00-00-0000T12:30:05" gives 43200 + 1800 + 5 = 45005.
  const SInt32 h = DigitsAt(text, 11, 2), m = DigitsAt(text, 14, 2), sec = DigitsAt(text, 17, 2);
  // Hours are limited only by their two digits, so values up to 99 pass.
  if (h < 0 || m < 0 || m > 59 || sec < 0 || sec > 59) return -1;
  return h * 3600 + m * 60 + sec;
}

// 99:59:59, or 359999 seconds, the largest value that two digits for the hours can hold.
constexpr SInt32 kLongestTimeText = 99 * 3600 + 59 * 60 + 59;

// The time text of seconds, in 0 .. kLongestTimeText. The separator is the
// one of the time format; when that is not a single character (no
// international resources) ':' takes its place, so the fields stay at the
// positions the reader expects.
std::string TimeText(SInt32 seconds) {
  Str255 time;
  TimeToText(seconds, time, 1);
  std::string clock(reinterpret_cast<const char*>(time + 1), time[0]);
  std::string text = "00-00-0000T" + clock;
  // The text is read back before it is accepted. A clock text such as "9:05:00" has only seven
  // characters and would shift the fields, so it is replaced by "09:05:00".
  if (clock.size() != 8 || ParseTimeText(text) != seconds) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                  int(seconds % 60));
    text = std::string("00-00-0000T") + buf;
  }
  return text;
}

bool IsWritableDate(const DateRecord& date) {
  // The copy is there because VDateInMem takes a pointer to a record it may change, while the
  // argument is const.
  DateRecord copy = date;
  // The year must fit the four digits that ParseDateText reads; the empty date passes without the
  // calendar check.
  return date.IsEmpty() || (VDateInMem(&copy, false).IsValid() && date.year <= 9999);
}

// The date of a date text ("2024-02-29T00:00:00"): the empty date for one of
// zeros, false for any other date outside the calendar.
bool ParseDateText(const std::string& text, DateRecord* date) {
  // Whatever follows the tenth character, such as the time, is ignored. "2023-02-29" has readable
  // digits but is refused by the calendar check, as 2023 is no leap year.
  const SInt32 y = DigitsAt(text, 0, 4), m = DigitsAt(text, 5, 2), d = DigitsAt(text, 8, 2);
  if (y < 0 || m < 0 || d < 0) return false;
  *date = DateRecord{SInt16(d), SInt16(m), SInt16(y)};
  return IsWritableDate(*date);
}

}  // namespace

VXmlComplexNode::~VXmlComplexNode() = default;

// Xerces counts its Initialize and Terminate calls, so several of these objects can exist at once
// as long as each pairs the two.
VXmlPrefs::VXmlPrefs() { XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale); }

VXmlPrefs::~VXmlPrefs() {
  // The document and parser must go before Terminate, as releasing them still needs the library.
  Release();
  XMLPlatformUtils::Terminate();
}

void VXmlPrefs::Release() {
  // There are two kinds of ownership. A parsed document belongs to its parser and goes with it; a
  // document that was adopted or newly created has no parser and is released by itself.
  if (fBuilder) {
    DOMConfiguration* config = fBuilder->getDomConfig();
    auto* handler =
        static_cast<const DOMErrorHandler*>(config->getParameter(XMLUni::fgDOMErrorHandler));
    // Taken out of the configuration before it is deleted, so the parser holds no dead pointer
    // while it is released. The configuration does not own the handler, so nothing else would
    // delete it.
    config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<const void*>(nullptr));
    delete static_cast<const DOMXPathLightErrorHandler*>(handler);
    fBuilder->release();  // with the documents it owns
  } else if (fDocument) {
    fDocument->release();
  }
  fBuilder = nullptr;
  fDocument = nullptr;
}

void VXmlPrefs::Dispose() {
  Release();
  fText.clear();
  // Clearing alone keeps the buffer allocated; this asks for the memory back.
  fText.shrink_to_fit();
}

bool VXmlPrefs::AdoptDocument(DOMDocument* document) {
  // The library stays initialised for the object's whole life (constructor
  // to destructor), so a document made elsewhere can be taken at any time.
  fBuilder = nullptr;
  // The document now belongs to this object, and with no parser set Release frees it directly.
  // Null is accepted and leaves the object empty; a document without a root element is kept but
  // gives false.
  fDocument = document;
  return !document || document->getDocumentElement() != nullptr;
}

bool VXmlPrefs::ParseCString(const char* text) {
  return ParseBuffer(text, text ? SInt32(std::strlen(text)) : 0);
}

bool VXmlPrefs::ParseBuffer(const char* bytes, SInt32 length) {
  // No text is a valid, empty set of preferences: the old document goes and the result is true. A
  // later Set call then starts a new document.
  if (!bytes || length <= 0) {
    Release();
    return true;
  }
  static const XMLCh kLS[] = u"LS";
  // "LS" asks for an implementation with the DOM's load and save feature, which provides both the
  // parser here and the writer in Serialize.
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kLS);
  if (!impl) return false;
  fBuilder = static_cast<DOMImplementationLS*>(impl)->createLSParser(
      DOMImplementationLS::MODE_SYNCHRONOUS, nullptr, XMLPlatformUtils::fgMemoryManager);
  DOMConfiguration* config = fBuilder->getDomConfig();
  config->setParameter(XMLUni::fgDOMNamespaces, true);
  config->setParameter(XMLUni::fgXercesValidationErrorAsFatal, true);
  config->setParameter(XMLUni::fgXercesContinueAfterFatalError, false);
  // Preference files need no DTD: never load one, never expand outside entities.
  config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
  config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  // Asks first, because setting a parameter the parser does not support throws.
  if (config->canSetParameter(XMLUni::fgDOMDisallowDoctype, true))
    config->setParameter(XMLUni::fgDOMDisallowDoctype, true);
  auto* handler = new DOMXPathLightErrorHandler;
  // The configuration stores a bare void pointer, so the handler is passed as its base type, the
  // same type Release reads it back as. It lives on the heap because the parser keeps using it
  // after this method returns.
  config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(handler));
  static const char kSystemId[] = "q7-preferences";
  // The last argument leaves the bytes with the caller; they are only read during this call.
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes), XMLSize_t(length), kSystemId,
                           false);
  // The wrapper does not take over the source either. Both are locals, and an adopted one would be
  // deleted twice.
  Wrapper4InputSource wrapper(&source, false);
  try {
    fDocument = fBuilder->parse(&wrapper);
  } catch (...) {
    handler->fErrorSeen = true;
    // A message from the handler is kept, as it names the line and column; the general text serves
    // only when the parse threw without reporting anything.
    if (handler->fMessage.empty()) handler->fMessage = "unreadable XML";
  }
  // After a failed parse fBuilder stays set, so Release still frees the parser and its handler.
  if (handler->fErrorSeen) {
    fLastError = handler->fMessage;
    return false;
  }
  return fDocument && fDocument->getDocumentElement();
}

// Writes the document, or one node of it, into fText. Without a document fText is left as it was;
// an exception while writing leaves it empty.
void VXmlPrefs::Serialize(bool prettyPrint, DOMNode* node) {
  if (!fDocument) return;
  static const XMLCh kLS[] = u"LS";
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kLS);
  if (!impl) return;
  DOMLSSerializer* writer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
  DOMConfiguration* config = writer->getDomConfig();
  if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint))
    config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint);
  if (config->canSetParameter(XMLUni::fgDOMWRTBOM, true))
    config->setParameter(XMLUni::fgDOMWRTBOM, true);
  writer->setNewLine(u"\r\n");
  // 1023 is only the starting capacity; the buffer grows with the output.
  MemBufFormatTarget target(1023);
  DOMLSOutput* output = static_cast<DOMImplementationLS*>(impl)->createLSOutput();
  const XMLCh* encoding = fDocument->getXmlEncoding();
  // A parsed document keeps the encoding it declared, so fText holds bytes in that encoding and is
  // not bound to be UTF-8. A document made here declares none and gets UTF-8.
  output->setEncoding(encoding && *encoding ? encoding : u"UTF-8");
  output->setByteStream(&target);
  // The root element stands for the whole document, so the XML declaration and any comments
  // outside the root are written too.
  DOMNode* what = node && node != fDocument->getDocumentElement() ? node : fDocument;
  try {
    writer->write(what, output);
    fText.assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
  } catch (...) {
    fText.clear();
  }
  // Reached after an exception as well, since the catch block does not return, so both objects are
  // freed either way.
  output->release();
  writer->release();
}

// Resolves one path component, in this order: without a document it becomes the root of a new one;
// without a parent it must name the existing root; as the first step from a given start node it
// must name that node itself; otherwise it picks a child of parent by name and index. Only the
// last case reads an index or honours append.
bool VXmlPrefs::FindOrCreateChild(DOMNode* parent, const std::string& component, bool create,
                                  DOMNode** out, bool first, bool last, bool append) {
  *out = nullptr;
  if (!fDocument) {
    if (!create) return false;
    static const XMLCh kCore[] = u"Core";
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kCore);
    if (!impl) return false;
    // Both strings are named so that the pointers passed to createDocument stay valid for the
    // call.
    std::u16string name = ToXml(component), ns = ToXml(fNamespace);
    try {
      fDocument =
          impl->createDocument(fNamespace.empty() ? nullptr : ns.c_str(), name.c_str(), nullptr);
    } catch (...) {
      return false;
    }
    *out = fDocument->getDocumentElement();
    return true;
  }
  if (!parent) {
    DOMElement* root = fDocument->getDocumentElement();
    // The component is compared whole, brackets included, so the root takes no index: "Prefs[1]"
    // does not match an element Prefs.
    if (!NameMatches(root, component)) return false;  // never a second document element
    *out = root;
    return true;
  }
  if (first) {
    if (!NameMatches(parent, component)) return false;
    *out = parent;
    return true;
  }
  std::string name;
  SInt32 index = 1;
  SplitIndex(component, &name, &index);
  if (index < 1 || name.empty()) return false;
  SInt32 seen = 0;
  for (DOMNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
    // Counts only children with the right name, so other elements, text and comments in between do
    // not shift the index.
    if (NameMatches(c, name) && ++seen == index) {
      *out = c;
      break;
    }
  }
  if ((*out == nullptr || (append && last)) && create) {
    // Missing siblings before the index are made as well: Item[3] with one Item present has seen
    // at 1, so two elements are added and the last is returned. With append on the last component
    // wanted is seen + 1, which adds exactly one.
    SInt32 wanted = append && last ? seen + 1 : index;
    std::u16string xname = ToXml(name);
    try {
      // createElement throws when the name is not a valid element name; the catch turns that into
      // a failed lookup.
      for (; seen < wanted; ++seen)
        *out = parent->appendChild(fDocument->createElement(xname.c_str()));
    } catch (...) {
      *out = nullptr;
    }
  }
  return *out != nullptr;
}

// Walks the path one component at a time, each result being the parent for the next. An empty path
// gives back start, which is null for callers that pass none. With create, elements made before a
// failing component stay in the document.
DOMNode* VXmlPrefs::FindNode(DOMNode* start, const std::string& path, bool create, bool append) {
  std::string rest = path, component;
  DOMNode* node = start;
  bool first = true;
  if (!start && fDocument) {
    // Without a start node the walk starts at the document's first child:
    // a comment before the document element makes every path fail.
    DOMNode* firstChild = fDocument->getFirstChild();
    if (firstChild && firstChild->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
  }
  while (NextComponent(&rest, &component)) {
    // A single slash left over holds no further component, so "A/B/" ends at B just as "A/B" does.
    // Append relies on this to act on the final component only.
    bool last = rest.empty() || rest == "/";
    DOMNode* found = nullptr;
    // With a start node the first component names that node, not one of its children.
    if (!FindOrCreateChild(node, component, create, &found, first && start != nullptr, last,
                           append))
      return nullptr;
    node = found;
    first = false;
  }
  return node;
}

bool VXmlPrefs::GetString(const std::string& path, std::string* out) {
  if (out) out->clear();
  if (!fDocument) return false;
  DOMNode* node = FindNode(nullptr, path, false, false);
  if (!node) return false;
  DOMNode* child = node->getFirstChild();
  // Only the first child is looked at. An element that is empty, or that begins with a comment or
  // another element, gives an empty text and still returns true, because the path exists.
  if (out && child && child->getNodeType() == DOMNode::TEXT_NODE)
    *out = FromXml(child->getNodeValue());
  return true;
}

// The result tells whether the path exists, not whether its text is a number: "12px" gives 12 and
// an empty text 0, both with true.
bool VXmlPrefs::GetLong(const std::string& path, SInt32* out) {
  *out = 0;
  std::string text;
  if (!GetString(path, &text)) return false;
  *out = SInt32(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

bool VXmlPrefs::GetBoolean(const std::string& path, bool* out) {
  *out = false;
  std::string text;
  if (!GetString(path, &text)) return false;
  if (EqualsIgnoringCase(text, "true")) {
    *out = true;
    return true;
  }
  // Any other word, such as "1" or a text with blanks around it, gives false as the result and
  // leaves *out false.
  return EqualsIgnoringCase(text, "false");
}

// An array is stored as path/ItemsCount and path/Item1, path/Item2 and so on. The first missing
// item ends the reading with false, and the items before it stay in out. A count of 0 gives an
// empty array and true.
bool VXmlPrefs::GetStringArray(const std::string& path, std::vector<std::string>* out) {
  if (out) out->clear();
  SInt32 count = 0;
  if (!GetLong(path + "/ItemsCount", &count)) return false;
  for (SInt32 i = 1; i <= count; ++i) {
    std::string item;
    if (!GetString(path + "/Item" + std::to_string(i), &item)) return false;
    if (out) out->push_back(item);
  }
  return true;
}

bool VXmlPrefs::GetLongArray(const std::string& path, std::vector<SInt32>* out) {
  out->clear();
  std::vector<std::string> texts;
  bool ok = GetStringArray(path, &texts);
  // Items read before a failure are still converted, so out may hold a part of the array when the
  // result is false.
  for (const std::string& t : texts) out->push_back(SInt32(std::strtol(t.c_str(), nullptr, 10)));
  return ok;
}

bool VXmlPrefs::GetHour(const std::string& path, VHourInMem* time) {
  // Set to midnight first, so a missing or unreadable time leaves 0 and not the caller's old
  // value.
  time->FromHour(0);
  std::string text;
  if (!GetString(path, &text)) return false;
  const SInt32 seconds = ParseTimeText(text);
  if (seconds < 0) return false;
  time->FromHour(seconds);
  return true;
}

bool VXmlPrefs::GetHourArray(const std::string& path, VArrayHour* out) {
  out->SetCount(0, false);
  std::vector<std::string> texts;
  bool ok = GetStringArray(path, &texts);
  for (const std::string& t : texts) {
    const SInt32 seconds = ParseTimeText(t);
    // The first unreadable time stops the conversion; the hours before it stay in out.
    if (seconds < 0) return false;
    out->AppendHour(seconds, false);
  }
  return ok;
}

bool VXmlPrefs::GetDateArray(const std::string& path, VArrayDate* out) {
  out->SetCount(0, false);
  std::vector<std::string> texts;
  bool ok = GetStringArray(path, &texts);
  for (const std::string& t : texts) {
    DateRecord date;
    // As with hours, dates before the unreadable one are kept. The empty date is readable and is
    // added like any other.
    if (!ParseDateText(t, &date)) return false;
    out->AppendDate(date, false);
  }
  return ok;
}

// Fills the node by asking it for its field names, numbered from 1, and looking up a child element
// for each. Returns true once at least one field received a value.
bool VXmlPrefs::GetComplexNode(const std::string& path, VXmlComplexNode* node) {
  if (!fDocument) return false;
  DOMNode* at = FindNode(nullptr, path, false, false);
  if (!at) return false;
  bool any = false;
  for (SInt32 i = 1; i <= node->GetFieldCount(); ++i) {
    std::string fieldName;
    if (!node->GetFieldName(i, &fieldName)) continue;
    for (DOMNode* c = at->getFirstChild(); c; c = c->getNextSibling()) {
      if (!NameMatches(c, fieldName)) continue;
      // An element without content has no child node, so its field keeps the value it had and does
      // not count as found.
      if (DOMNode* value = c->getFirstChild()) {
        node->SetFieldValue(i, FromXml(value->getNodeValue()));
        any = true;
      }
      // Only the first child with the name is used, even when it was empty.
      break;
    }
  }
  return any;
}

// Reads path/childName[1], [2] and so on into new instances of the prototype until one is missing
// or fills no field, so an element without values ends the list. The caller owns the nodes it
// receives.
bool VXmlPrefs::GetList(const std::string& path, const std::string& childName,
                        const VXmlComplexNode& prototype, std::vector<VXmlComplexNode*>* list) {
  bool any = false;
  for (SInt32 i = 1;; ++i) {
    std::unique_ptr<VXmlComplexNode> node(prototype.NewInstance());
    if (!node) break;
    // The unique_ptr deletes the instance that found nothing; release hands over only the filled
    // ones.
    if (!GetComplexNode(path + "/" + childName + "[" + std::to_string(i) + "]", node.get())) break;
    list->push_back(node.release());
    any = true;
  }
  // When nothing was read the list is emptied, and nodes that were in it before the call are
  // deleted too. Otherwise the new nodes are added behind them.
  if (!any) {
    for (VXmlComplexNode* n : *list) delete n;
    list->clear();
  }
  return any;
}

bool VXmlPrefs::SetString(const std::string& path, const std::string& text) {
  DOMNode* node = FindNode(nullptr, path, true, false);
  if (!node) return false;
  std::u16string value = ToXml(text);
  // Creating the path also made the document if there was none, so fDocument is not null here.
  DOMNode* textNode = fDocument->createTextNode(value.c_str());
  // The first child is replaced, whatever its type, matching GetString, which reads only that one.
  // replaceChild returns the detached old node, which is released at once.
  if (DOMNode* first = node->getFirstChild())
    node->replaceChild(textNode, first)->release();
  else
    node->appendChild(textNode);
  return true;
}

// Leaves the element with a single comment of its own, placed before its other children. Comments
// deeper down are not touched.
bool VXmlPrefs::SetComment(const std::string& path, const std::string& text) {
  DOMNode* node = FindNode(nullptr, path, true, false);
  if (!node) return false;
  for (DOMNode* c = node->getFirstChild(); c;) {
    // Fetched before the removal, as a removed node no longer knows its sibling.
    DOMNode* next = c->getNextSibling();
    if (c->getNodeType() == DOMNode::COMMENT_NODE) node->removeChild(c)->release();
    c = next;
  }
  std::u16string value = ToXml(text);
  DOMNode* comment = fDocument->createComment(value.c_str());
  if (DOMNode* first = node->getFirstChild())
    node->insertBefore(comment, first);
  else
    node->appendChild(comment);
  return true;
}

bool VXmlPrefs::SetLong(const std::string& path, SInt32 value) {
  return SetString(path, std::to_string(value));
}

bool VXmlPrefs::SetBoolean(const std::string& path, bool value) {
  return SetString(path, value ? "True" : "False");
}

bool VXmlPrefs::SetStringArray(const std::string& path, const std::vector<std::string>& values) {
  // The count is written first. Items from an earlier, longer array stay in the document but are
  // not read, since GetStringArray stops at the count.
  if (!SetLong(path + "/ItemsCount", SInt32(values.size()))) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (!SetString(path + "/Item" + std::to_string(i + 1), values[i])) return false;
  return true;
}

bool VXmlPrefs::SetLongArray(const std::string& path, const std::vector<SInt32>& values) {
  std::vector<std::string> texts;
  for (SInt32 v : values) texts.push_back(std::to_string(v));
  return SetStringArray(path, texts);
}

bool VXmlPrefs::SetHour(const std::string& path, const VHourInMem& time) {
  const SInt32 seconds = time.GetHour();
  // Beyond this range the hours would need a sign or a third digit, and ParseTimeText could not
  // read the text back.
  if (seconds < 0 || seconds > kLongestTimeText) return false;
  return SetString(path, TimeText(seconds));
}

bool VXmlPrefs::SetHourArray(const std::string& path, const VArrayHour& values) {
  std::vector<std::string> texts;
  for (SInt32 i = 1; i <= values.GetCount(); ++i) {
    const SInt32 seconds = values.GetHour(i);
    // All values are turned into text before anything is written, so one out of range leaves the
    // document unchanged.
    if (seconds < 0 || seconds > kLongestTimeText) return false;
    texts.push_back(TimeText(seconds));
  }
  return SetStringArray(path, texts);
}

bool VXmlPrefs::SetDateArray(const std::string& path, const VArrayDate& values) {
  std::vector<std::string> texts;
  for (SInt32 i = 1; i <= values.GetCount(); ++i) {
    DateRecord date;
    values.GetDate(date, i);
    // Checked before the first write, as for hours. The empty date passes and becomes
    // "0000-00-00T00:00:00", which ParseDateText reads as the empty date again.
    if (!IsWritableDate(date)) return false;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT00:00:00", int(date.year), int(date.month),
                  int(date.day));
    texts.push_back(buf);
  }
  return SetStringArray(path, texts);
}

bool VXmlPrefs::SetComplexNode(const std::string& path, const VXmlComplexNode& node) {
  DOMNode* at = FindNode(nullptr, path, true, false);
  if (!at) return false;
  for (SInt32 i = 1; i <= node.GetFieldCount(); ++i) {
    std::string fieldName, value;
    // A field for which the node gives no name or no value is skipped, and an element already
    // there for it keeps its content.
    if (!node.GetFieldName(i, &fieldName) || !node.GetFieldValue(i, &value)) continue;
    DOMNode* field = nullptr;
    // The flags mean that parent is searched for a child and is not matched itself, and that an
    // existing field is reused instead of a second one being appended.
    if (!FindOrCreateChild(at, fieldName, true, &field, false, true, false)) continue;
    std::u16string text = ToXml(value);
    DOMNode* textNode = fDocument->createTextNode(text.c_str());
    if (DOMNode* first = field->getFirstChild())
      field->replaceChild(textNode, first)->release();
    else
      field->appendChild(textNode);
  }
  return true;
}

bool VXmlPrefs::SetList(const std::string& path, const std::vector<VXmlComplexNode*>& list) {
  // An empty list writes nothing, so elements of an earlier list stay.
  if (list.empty()) return true;
  // The first entry's name is used for every element, so the entries are expected to share one
  // name; GetList needs that same name as childName.
  const std::string& name = list.front()->GetName();
  for (size_t i = 0; i < list.size(); ++i)
    SetComplexNode(path + "/" + name + "[" + std::to_string(i + 1) + "]", *list[i]);
  return true;
}

// ---- VXmlPrefsFile

VXmlPrefsFile::VXmlPrefsFile(VFile* file, const char* namespaceURI) : fFile(file) {
  SetNamespace(namespaceURI);
}

VXmlPrefsFile::~VXmlPrefsFile() = default;

bool VXmlPrefsFile::LoadFromFile() {
  if (!fFile) return false;
  if (fFile->Open(fsRdPerm) != kFileNoError) {
    // The failed open would otherwise stay recorded in the file object.
    fFile->ResetStatus();
    // Only a missing file counts as empty preferences. One that exists but cannot be opened gives
    // false.
    return fFile->GetSize(0) == -1;  // missing: an empty document
  }
  SInt32 size = fFile->GetSize(0);
  std::string bytes;
  try {
    bytes.resize(size_t(size < 0 ? 0 : size));
  } catch (...) {
    fFile->Close(false);
    return false;
  }
  SInt32 n = size;
  FrameworkFileError err = kFileNoError;
  if (size > 0) err = fFile->GetDataAt(0, bytes.data(), &n);
  // Closed before the error is looked at, so a failed read does not leave the file open.
  fFile->Close(false);
  if (err != kFileNoError) return false;
  return ParseCString(bytes.c_str());  // the content ends at its first zero byte
}

namespace {

// Makes a closed file's bytes durable.
[[nodiscard]] OSErr SyncWrittenFile(const FSRef& ref) {
  SInt16 fork = 0;
  OSErr err = FSOpenFork(ref, fsRdPerm, &fork);
  if (err != noErr) return err;
  err = FSFlushFork(fork);
  // The fork is closed even when the flush failed, and the flush error takes precedence over one
  // from closing.
  if (OSErr closed = FSCloseFork(fork); err == noErr) err = closed;
  return err;
}

}  // namespace

// Writes a neighbouring file with ".saving" added to the name, flushes it and then puts it in
// place of the old one. The old file stays whole until that exchange, so a failure before it costs
// only the new content.
SInt16 VXmlPrefsFile::SaveToFile() {
  if (!fFile) return kFileNotFoundErr;
  Serialize(true);
  std::string path = fFile->GetPath();
  VFile temp(path + ".saving");
  SInt16 err = temp.Create(true);
  if (err == kFileNoError) {
    // Closed here because the stream opens the file itself.
    err = temp.Close(true);
    VFileStream stream(&temp);
    if (err == kFileNoError) err = SInt16(stream.DoOpenWriting());
    if (err == kFileNoError)
      err = SInt16(stream.DoPutData(GetText().data(), SInt32(GetText().size())));
    // Closing is tried after every earlier failure too. A stream that never opened reports
    // kStreamNotOpenErr, which is ignored, and an earlier error is not overwritten.
    SInt16 closeErr = SInt16(stream.DoCloseWriting(true));
    if (err == kFileNoError && closeErr != kStreamNotOpenErr) err = closeErr;
  }
  if (err == kFileNoError) {
    FSRef from, to;
    std::string tempPosix, targetPosix;
    temp.GetPosixPath(&tempPosix);
    // Once err is set, the steps below are all skipped and control falls through to the clean-up.
    if (!fFile->GetPosixPath(&targetPosix)) err = kFileNotFoundErr;
    from.posixPath = tempPosix;
    to.posixPath = targetPosix;
    // The copy's bytes are durable before it takes the old file's place.
    if (err == kFileNoError) err = MapOSErrToFileError(SyncWrittenFile(from), nullptr);
    if (err == kFileNoError) err = MapOSErrToFileError(FSReplaceObject(from, to), nullptr);
    // The rename survives a power cut only once the folder is synced.
    if (err == kFileNoError) err = MapOSErrToFileError(FSSyncParentFolder(to), nullptr);
  }
  if (err != kFileNoError) {
    platform::Logf(platform::LogLevel::kError, "Preferences %s could not be saved (error %d)",
                   path.c_str(), err);
    // A failed save removes the copy. If only the folder sync failed, the new file has already
    // taken the old one's place and the error is still returned.
    temp.ResetStatus();
    temp.Delete();
  }
  fFile->ResetStatus();
  return err;
}
