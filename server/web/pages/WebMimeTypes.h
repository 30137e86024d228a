// The MIME type table: from a file's extension (or a URL path, or a MIME
// type itself) the content type the web server sends and what kind of file
// it is: an HTML page whose template tags are processed, an image, an XML
// document, a script. One fixed table, searched in order; the first row
// that matches wins.
#pragma once

#include "platform/MacTypes.h"

// What a row says of its files.
enum : SInt32 {
  kMimeHtmlPage = 16,     // tags processed, counted as a page, links rewritten
  kMimeImage = 32,        // static sending treats it as a picture
  kMimeXmlFamily = 64,    // XML, DTD, XSL, WML: the reply head says so
  kMimeParsedPage = 128,  // server-side include or XML: the dispatch's parsed path
  kMimeExecutable = 256,
  kMimeLibrary = 512,
  kMimeCgiScript = 1024,
  kMimePhpScript = 2048,  // answered as not found
};

struct MimeTypeRow {
  const char* extension;  // with its leading "."; null ends the table
  const char* mimeType;   // may be ""
  SInt32 flags;
};
// The rows in their order, ended by a row with a null extension.
extern const MimeTypeRow MimeTypeTable[];

// Room a caller gives for the type: the longest in the table and its zero.
inline constexpr SInt32 kMimeTypeBufferSize = 64;

// The flags of the first row whose extension or (non-empty) type occurs
// first in the text exactly at its end, letter case not counting; its type
// (with the terminating zero) goes to mimeType when that is not null. No
// match, or no text: flags 0 and the empty type.
SInt32 LookUpMimeType(Handle text, char* mimeType);
SInt32 LookUpMimeTypeText(const void* text, SInt32 length, char* mimeType);
