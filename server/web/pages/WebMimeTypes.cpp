// The MIME type table. A row matches when the first occurrence of its
// extension, or of its type, ends exactly at the end of the text: so
// "page.html.bak" matches nothing (its ".html" ends early) and "image/gif"
// finds the ".gif" row. Comparison is the database's text order, as every
// name comparison of the web server is.
#include "server/web/pages/WebMimeTypes.h"

#include <cstring>

#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"

// Order decides the result wherever several rows share a type. The text "text/html" stops at the
// ".htm" row and gets kMimeHtmlPage alone, without the parsed flag of ".shtml", and
// "application/octet-stream" stops at the first row with flags 0, before ".exe" is reached. The
// second row must keep its place and its empty type, because a failed lookup reads it by index.
const MimeTypeRow MimeTypeTable[] = {
    {".****", "application/octet-stream", 0},
    {".****", "", 0},
    {".htm", "text/html", kMimeHtmlPage},
    {".html", "text/html", kMimeHtmlPage},
    {".shtml", "text/html", kMimeHtmlPage | kMimeParsedPage},
    {".shtm", "text/html", kMimeHtmlPage | kMimeParsedPage},
    {".xml", "text/xml", kMimeHtmlPage | kMimeXmlFamily | kMimeParsedPage},
    {".dtd", "text/xml", kMimeHtmlPage | kMimeXmlFamily | kMimeParsedPage},
    {".xsl", "application/xml", kMimeHtmlPage | kMimeXmlFamily | kMimeParsedPage},
    {".css", "text/css", 0},
    {".wml", "text/vnd.wap.wml", kMimeHtmlPage | kMimeXmlFamily | kMimeParsedPage},
    {".js", "application/x-javascript", 0},
    {".asp", "text/html", 0},
    {".exe", "application/octet-stream", kMimeExecutable},
    {".dll", "", kMimeLibrary},
    {".pl", "", kMimeCgiScript},
    {".cgi", "", kMimeCgiScript},
    {".acgi", "", kMimeCgiScript},
    {".php", "", kMimePhpScript},
    {".php3", "", kMimePhpScript},
    {".gif", "image/gif", kMimeImage},
    {".jpg", "image/jpeg", kMimeImage},
    {".jpeg", "image/jpeg", kMimeImage},
    {".jpe", "image/jpeg", kMimeImage},
    {".jfif", "image/jpeg", 0},
    {".pic", "image/pict", 0},
    {".pict", "image/pict", 0},
    {".tif", "image/tiff", 0},
    {".tiff", "image/tiff", 0},
    {".wbmp", "image/vnd.wap.wbmp", 0},
    {".pdf", "application/pdf", 0},
    {".rtf", "application/rtf", 0},
    {".ps", "application/postscript", 0},
    {".eps", "application/postscript", 0},
    {".txt", "text/plain", 0},
    {".text", "text/plain", 0},
    {".hqx", "application/mac-binhex40", 0},
    {".sit", "application/x-stuffit", 0},
    {".bin", "application/x-stuffit", 0},
    {".z", "application/x-zip", 0},
    {".zip", "application/x-zip", 0},
    {".gz", "application/x-gzip", 0},
    {".tar", "application/x-tar", 0},
    {".mpeg", "video/mpeg", 0},
    {".mpg", "video/mpeg", 0},
    {".mov", "video/quicktime", 0},
    {".moov", "video/quicktime", 0},
    {".wmlc", "application/vnd.wap.wmlc", 0},
    {".wmlsc", "application/vnd.wap.wmlscriptc", 0},
    {".xls", "application/vnd.ms-excel", 0},
    {".doc", "application/msword", 0},
    {".ppt", "application/ms-powerpoint", 0},
    {".pps", "application/ms-powerpoint", 0},
    {".swf", "application/x-shockwave-flash", 0},
    {nullptr, nullptr, 0},
};

namespace {

// The position found counts from 1, so at - 1 is the number of bytes before the match. In
// "page.html" (9 bytes) ".htm" is found at 5, and 4 + 4 gives 8, so that row is passed over;
// ".html" is also found at 5, and 4 + 5 gives 9, a match.
bool OccursFirstAtEnd(const char* pattern, const void* text, SInt32 length) {
  const SInt32 patternLength = SInt32(std::strlen(pattern));
  // Rows with an empty type can match by their extension alone.
  if (patternLength == 0) return false;
  const SInt32 at = FindTextInBlock(pattern, text, patternLength, length);
  return at > 0 && at - 1 + patternLength == length;
}

// The copy is not bounded: a non-null buffer must have room for the longest type and its zero,
// which kMimeTypeBufferSize provides.
void CopyMimeType(const char* type, char* mimeType) {
  if (mimeType != nullptr) std::strcpy(mimeType, type);
}

}  // namespace

SInt32 LookUpMimeTypeText(const void* text, SInt32 length, char* mimeType) {
  if (text != nullptr && length > 0) {
    for (const MimeTypeRow* row = MimeTypeTable; row->extension != nullptr; ++row) {
      if (OccursFirstAtEnd(row->extension, text, length) ||
          OccursFirstAtEnd(row->mimeType, text, length)) {
        CopyMimeType(row->mimeType, mimeType);
        return row->flags;
      }
    }
  }
  // Writing the empty type on a miss replaces whatever the buffer held, so a caller reusing one
  // buffer does not see the type of an earlier lookup.
  CopyMimeType(MimeTypeTable[1].mimeType, mimeType);
  return 0;
}

SInt32 LookUpMimeType(Handle text, char* mimeType) {
  // A null handle has no block to lock or measure, so it goes on as "no text" and still gets the
  // empty type.
  if (text == nullptr) return LookUpMimeTypeText(nullptr, 0, mimeType);
  // The scan works on the bare pointer *text, so the block stays locked, and cannot move, until
  // the flags are in hand.
  HLock(text);
  const SInt32 flags = LookUpMimeTypeText(*text, SInt32(GetHandleSize(text)), mimeType);
  HUnlock(text);
  return flags;
}
