/*
 * Turns a page file or a piece of HTML into the bytes of a reply. RewritePageUrls drives the work:
 * ReadPage fetches the bytes, they are converted and their tags expanded, and the result goes out
 * whole, through WriteBody or through RewriteUrls. Both of those scan with NextPageToken, which
 * NextHtmlToken also offers to callers outside. What is known of the session comes through one
 * shared set of hooks, asked once per page. Failed writes stay in the output buffer as an error
 * that is read at the end. InstallPageRenderer has to run before the text conversions can render
 * raw HTML through this code.
 */
#include "server/web/pages/PageRendering.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "language/core/MethodTokenizer.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "server/web/pages/TemplateTags.h"
#include "server/web/pages/WebMimeTypes.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace {

// The static is built on the first call, so code that installs hooks early finds it ready.
// ResetPageRendering assigns over it, so references handed out before stay valid.
PageRenderingHooks& RenderingHooks() {
  static PageRenderingHooks hooks;
  return hooks;
}

// Counts the encoded path alone. The prefix, suffix and anchor come on top, so a finished link can
// be longer.
constexpr size_t kLongestRewrittenPath = 255;

// The size test must come first, since std::equal reads prefix.size() characters of the text. The
// casts matter because toupper is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::toupper(UInt8(a)) == std::toupper(UInt8(b));
         });
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  // Written as a sum because text.size() - part.size() would wrap around for a text shorter than
  // the part. As it stands such a text simply gives no turns.
  for (size_t at = 0; at + part.size() <= text.size(); ++at)
    if (StartsWithNoCase(text.substr(at), part)) return true;
  return false;
}

// Values that name something outside the session: written as they are.
bool LeftAlone(std::string_view value) {
  static constexpr std::string_view kPrefixes[] = {
      "mailto:", "javascript:", "ftp:",      "news:",        "gopher:",        "telnet:",
      "nntp:",   "wais:",       "prospero:", "/Q7Img/Q7Var", "/Q7Img/Q7Field",
  };
  if (value.find("//") != std::string_view::npos) return true;
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](std::string_view p) { return StartsWithNoCase(value, p); });
}

bool IsMethodLink(std::string_view value) {
  return StartsWithNoCase(value, "/Q7METHOD") || StartsWithNoCase(value, "/Q7resync") ||
         StartsWithNoCase(value, "/Q7ACTION");
}

// "/Q7CGI" has to open the value, while "cgi-bin/" counts anywhere in it, as in
// "/shop/cgi-bin/run".
bool IsCgiLink(std::string_view value) {
  return StartsWithNoCase(value, "/Q7CGI") || ContainsNoCase(value, "cgi-bin/");
}

// The caller owns the handle and must check for null. An empty text still gives a handle, of size
// 0.
Handle NewPageHandle(std::string_view bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Takes over the handle and disposes it, so callers must not touch it afterwards. Null gives an
// empty text, which lets the result of a call be passed straight in.
std::string TakePageText(Handle h) {
  if (h == nullptr) return {};
  std::string text(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return text;
}

void PutPageBytes(HandleBuffer* out, std::string_view bytes) {
  if (!bytes.empty())
    IgnoreError(PutBufferBytes(out, bytes.data(), SInt32(bytes.size())),
                "the buffer keeps its sticky error for the sender");
}

// The token reader over a string (NextHtmlToken's rules); answers the
// token and moves *position past it, *start to where it began.
std::string NextPageToken(std::string_view text, size_t* position, size_t* start) {
  size_t at = *position;
  while (at < text.size() &&
         (text[at] == '\t' || text[at] == '\n' || text[at] == '\r' || text[at] == ' '))
    ++at;
  *start = at;
  std::string token;
  if (at >= text.size()) {
    *position = at;
    return token;
  }
  // One character is taken whatever it is, so an empty token can mean nothing but the end, and the
  // scanning loops stop on that.
  token += char(std::toupper(UInt8(text[at])));
  if (std::isalnum(UInt8(text[at]))) {
    ++at;
    // The limit of 255 lets a token fit the Str255 of NextHtmlToken. A longer word goes on as the
    // next token.
    while (at < text.size() && std::isalnum(UInt8(text[at])) && token.size() < 255)
      token += char(std::toupper(UInt8(text[at++])));
  } else {
    ++at;
  }
  *position = at;
  return token;
}

// The names are in capitals because NextPageToken upper-cases what it reads.
bool IsUrlAttribute(const std::string& token) {
  return token == "HREF" || token == "SRC" || token == "BACKGROUND" || token == "ACTION" ||
         token == "CODEBASE";
}

// A page or file link made absolute from the session's folder, encoded,
// with its prefix.
std::string RewrittenPageLink(std::string_view value, std::string_view pageName, bool inFrame,
                              bool* html, const WebFolder& folder) {
  // "#top" leaves an empty value once its anchor is cut off and then means the page itself. For a
  // page handed over as text the page name is empty too.
  const std::string_view target = value.empty() ? pageName : value;
  char mime[kMimeTypeBufferSize] = {0};
  *html = (LookUpMimeTypeText(target.data(), SInt32(target.size()), mime) & kMimeHtmlPage) != 0;
  std::string path;
  // The value is decoded before it is made absolute and encoded again afterwards, so escapes
  // already in the page are not encoded on top. If a step gives null, the path stays empty.
  if (Handle raw = NewPageHandle(target)) {
    Handle decoded = URLDecodeHandle(raw);
    DisposeHandle(raw);
    if (decoded) {
      OSErr err = noErr;
      Handle absolute = AbsoluteWebPath(decoded, &err, folder);
      DisposeHandle(decoded);
      if (absolute) {
        path = TakePageText(URLEncodeHandle(absolute, true));
        DisposeHandle(absolute);
      }
    }
  }
  if (path.size() > kLongestRewrittenPath) path.resize(kLongestRewrittenPath);
  // A path that still starts with "/" is marked by "_" in place of that slash: "/Vol/p.html"
  // becomes "/Q7file/_Vol/p.html".
  const bool fromVolume = !path.empty() && path[0] == '/';
  std::string prefix = !*html ? "/Q7Bin/" : inFrame ? "/Q7frame/" : "/Q7file/";
  if (fromVolume) {
    prefix += "_";
    path.erase(0, 1);
  }
  return prefix + path;
}

// Writes the page with every URL attribute rewritten for the session.
void RewriteUrls(std::string_view text, HandleBuffer* out, const PageSession& session,
                 std::string_view pageName) {
  Str255 suffixText;
  SessionSuffix(session.sessionKey, session.pageCounter, suffixText);
  const std::string suffix(reinterpret_cast<char*>(suffixText + 1), suffixText[0]);
  // Everything before `copied` has been written. It moves only when a value is rewritten, so
  // untouched stretches go out in one piece with the next write.
  size_t copied = 0, position = 0, start = 0;
  bool afterOpen = false, inFrame = false;
  for (;;) {
    const std::string token = NextPageToken(text, &position, &start);
    if (token.empty()) break;
    // The token right after "<" names the tag, and the answer holds until the next "<". "IFRAME"
    // is a different token and does not count.
    if (afterOpen) inFrame = token == "FRAME";
    afterOpen = token == "<";
    if (!IsUrlAttribute(token)) continue;
    // The look-ahead runs on a copy of the position. If no "=" and double quote follow, the scan
    // resumes right after the attribute's name, and unquoted values stay as they are.
    size_t probe = position, at = 0;
    if (NextPageToken(text, &probe, &at) != "=") continue;
    if (NextPageToken(text, &probe, &at) != "\"") continue;
    const size_t valueStart = probe;
    const size_t valueEnd = text.find('"', valueStart);
    if (valueEnd == std::string_view::npos) break;
    // Moves past the closing quote even for values left alone, so words inside a value are not
    // taken for tags or attributes.
    position = valueEnd + 1;
    std::string_view value = text.substr(valueStart, valueEnd - valueStart);
    if (LeftAlone(value)) continue;
    std::string_view anchor;
    // The anchor is cut off before the value is classified, so the type look-up sees "other.html"
    // and not "other.html#top".
    if (const size_t hash = value.find('#'); hash != std::string_view::npos) {
      anchor = value.substr(hash);
      value = value.substr(0, hash);
    }
    // This piece includes the opening quote. The closing one is written by hand below, because
    // `copied` then jumps past it.
    PutPageBytes(out, text.substr(copied, valueStart - copied));
    // The method test wins: "/Q7METHOD/cgi-bin/x" counts as a method link and gets the suffix.
    const bool method = IsMethodLink(value);
    const bool cgi = !method && IsCgiLink(value);
    bool html = false;
    if (method || cgi)
      PutPageBytes(out, value);
    else
      PutPageBytes(out, RewrittenPageLink(value, pageName, inFrame, &html, session.webFolder));
    // CGI URLs are never contextual, so they never carry the suffix.
    if (method || (html && !session.cookies)) PutPageBytes(out, suffix);
    PutPageBytes(out, anchor);
    PutPageBytes(out, "\"");
    copied = position;
  }
  PutPageBytes(out, text.substr(copied));
  PutPageBytes(out, "\r\n");
}

// An included file outside a session: what lies between its BODY tags.
void WriteBody(std::string_view text, HandleBuffer* out) {
  // `from` stays 0 until a BODY tag is found, so a file without one is written whole.
  size_t position = 0, start = 0, from = 0;
  std::string previous;
  bool opened = false;
  for (;;) {
    const std::string token = NextPageToken(text, &position, &start);
    if (token.empty()) break;
    if (token == "BODY" && (previous == "<" || previous == "/")) {
      if (!opened) {
        // Skips the tag's attributes. If the tag never closes, `from` is the end of the text and
        // nothing but the line end is written.
        const size_t close = text.find('>', position);
        from = close == std::string_view::npos ? text.size() : close + 1;
        opened = true;
        position = from;
        previous.clear();
        continue;
      }
      // Cut before the closing tag's "<".
      size_t cut = text.rfind('<', start);
      // A cut before `from` would make the unsigned length below wrap around, so it falls back to
      // the word itself.
      if (cut == std::string_view::npos || cut < from) cut = start;
      PutPageBytes(out, text.substr(from, cut - from));
      PutPageBytes(out, "\r\n");
      return;
    }
    previous = token;
  }
  PutPageBytes(out, text.substr(from));
  PutPageBytes(out, "\r\n");
}

// The page's bytes from the cache or its file; *folder and *name say where
// it lies.
OSErr ReadPage(Handle path, std::string* page, WebFolder* folder, Str63 name) {
  SInt16 ref = 0;
  FSSpec spec{};
  UInt32 modDate = 0;
  // From here on a non-zero ref is an open file, and each way out has to close it.
  OSErr err = FindWebFile(path, &ref, &spec, &modDate, false);
  if (err == noErr && ref == 0) err = fnfErr;
  if (err != noErr) {
    if (ref != 0) IgnoreError(FSClose(ref), "read-only file");
    return err;
  }
  folder->volume = spec.vRefNum;
  folder->directory = spec.parID;
  // The caller's name holds 63 characters, so a longer one is cut and its length byte is set to
  // match.
  name[0] = UInt8(std::min<int>(spec.name[0], 63));
  std::memcpy(name + 1, spec.name + 1, name[0]);
  WebCacheKey key;
  key.volume = spec.vRefNum;
  key.directory = spec.parID;
  std::memcpy(key.name, spec.name, size_t(spec.name[0]) + 1);
  Handle cached = WebCacheLookup(&key, nullptr, nullptr);
  // The key's date was not set before the look-up, so this test relies on WebCacheLookup filling
  // in the date of the kept copy.
  if (cached != nullptr && key.modDate == modDate) {
    IgnoreError(FSClose(ref), "read-only file");
    *page = TakePageText(cached);
    return noErr;
  }
  if (cached) DisposeHandle(cached);  // the file changed since it was kept
  SInt32 length = 0;
  err = GetEOF(ref, &length);
  if (err == noErr) {
    Handle data = NewHandle(length);
    if (data == nullptr) {
      err = memFullErr;
    } else {
      SInt32 count = length;
      if (length > 0) err = FSRead(ref, &count, *data);
      // Reaching the end early is no failure: count then holds the bytes really read, and only
      // those are kept.
      if (err == eofErr) err = noErr;
      if (err == noErr) {
        // This date was taken before the reading, so a file written to meanwhile gets a later date
        // and the kept copy no longer matches.
        key.modDate = modDate;
        WebCacheStore(key, *data, count);
        *page = std::string(*data, size_t(count));
      }
      DisposeHandle(data);
    }
  }
  IgnoreError(FSClose(ref), "read-only file");
  return err;
}

}  // namespace

PageRenderingHooks& PageRendering() { return RenderingHooks(); }
void ResetPageRendering() { RenderingHooks() = PageRenderingHooks{}; }

void SessionSuffix(SInt32 key, SInt32 counter, Str255 out) {
  // At most 7 + 11 + 1 + 11 = 30 characters, well within a Str255. Key 123 and counter 7 give
  // "/%23%23123.7".
  const std::string text = "/%23%23" + std::to_string(key) + "." + std::to_string(counter);
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

OSErr RewritePageUrls(HandleBuffer* out, Handle path, bool topLevel, Handle text) {
  PageSession session;
  const bool inSession =
      RenderingHooks().currentSession && RenderingHooks().currentSession(&session);
  const bool contextual = inSession && session.contextual;
  std::string page;
  WebFolder folder;
  Str63 name = {0};
  // With a text given, the folder stays unset and the name empty, and the tags are expanded with
  // those.
  if (text != nullptr) {
    page.assign(*text, size_t(GetHandleSize(text)));
  } else {
    if (path == nullptr) return fnfErr;
    const OSErr err = ReadPage(path, &page, &folder, name);
    if (err != noErr) return err;
    // Includes are kept out, so a part from another folder does not move the session's page
    // folder.
    if (topLevel && contextual && RenderingHooks().setSessionPageFolder)
      RenderingHooks().setSessionPageFolder(folder);
  }
  Handle converted = NewPageHandle(page);
  if (converted == nullptr) return memFullErr;
  Handle incoming = WebConvertIncoming(converted);
  DisposeHandle(converted);
  if (incoming == nullptr) return memFullErr;
  TemplateIncludeContext context;
  context.nestedInclude = !topLevel;
  context.folderVolume = folder.volume;
  context.folderId = folder.directory;
  std::memcpy(context.fileName, name, size_t(name[0]) + 1);
  if (ProcessTemplateTags(incoming, context) != noErr) {
    DisposeHandle(incoming);
    return memFullErr;
  }
  const std::string expanded = TakePageText(incoming);
  // An include inside a session is not rewritten on its own: its text becomes part of the
  // top-level page, whose single pass of RewriteUrls then covers it. Rewriting at both levels
  // would prefix the links twice.
  const bool whole = topLevel ? (!contextual || session.plainPage) : contextual;
  if (whole) {
    PutPageBytes(out, expanded);
  } else if (!topLevel) {
    WriteBody(expanded, out);
  } else {
    RewriteUrls(expanded, out, session,
                std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
  }
  if (out->error != 0) return OSErr(out->error);
  return noErr;
}

// A null text or a negative position gives the empty token and leaves the position alone.
void NextHtmlToken(Handle text, Str255 token, SInt32* position) {
  token[0] = 0;
  if (text == nullptr || *position < 0) return;
  const std::string_view view(*text, size_t(GetHandleSize(text)));
  size_t at = size_t(*position), start = 0;
  const std::string t = NextPageToken(view, &at, &start);
  token[0] = UInt8(t.size());
  std::memcpy(token + 1, t.data(), t.size());
  *position = SInt32(at);
}

namespace {

// The text counts as a top-level page, so inside a contextual session its links are rewritten as
// well, unless the session's pages go out plain.
OSErr RenderRawHtml(HandleBuffer* buffer, Handle text) {
  return RewritePageUrls(buffer, nullptr, true, text);
}

}  // namespace

void InstallPageRenderer() {
  WebCharacterSets().renderRawHtml = &RenderRawHtml;
  language::MethodTokenizer().tokenizingTemplateTag = &TokenizingTemplateTag;
}

}  // namespace server
