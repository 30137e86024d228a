// Compiled alone (Q7_UNITY_SKIP): the framework's globals and the language's
// display formats declare the same routines differently.
#include "importexport/ImportExportFileTypes.h"

#include <cctype>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFile.h"
#include "framework/system/VSystem.h"

OSType ImportExportTypeFromExtension(const VFile& file) {
  std::string name;
  file.GetNameWithExtension(&name);
  const size_t dot = name.rfind('.');
  VSystem* system = Framework().system;
  if (dot == std::string::npos || name.size() - dot != 4 || system == nullptr) return 0;
  OSType code = 0;
  for (size_t i = dot + 1; i < name.size(); ++i)
    code = (code << 8) | UInt8(std::toupper(static_cast<unsigned char>(name[i])));
  const OSType nativeCode = (code << 8) | ' ';
  const OSType type = system->GetTypeForNativeType(nativeCode);
  if (type != 0) return type;
  if (const OSType mapped = system->GetTypeForExtension(code << 8); mapped != 0) return mapped;
  // The formats' own extensions, which the framework's map does not list: a
  // document named for a format is read by that format's reader alone, so
  // that a damaged one is refused rather than read as delimited text.
  switch (code) {
    case ('D' << 16) | ('I' << 8) | 'F': return 'DIFF';
    case ('S' << 16) | ('L' << 8) | 'K': return 'SYLK';
    case ('D' << 16) | ('B' << 8) | 'F': return 'DBFF';
    case ('X' << 16) | ('M' << 8) | 'L': return 'QXML';
    default: return 0;
  }
}
