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
  return type != 0 ? type : system->GetTypeForExtension(code << 8);
}
