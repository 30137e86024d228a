/*
 * Saves the document, then turns the file's colon path into a POSIX path to change its mode; a
 * failed save returns before the mode is touched.
 */
#include "engine/structure/XmlFileSaving.h"

#include <string>

#include "framework/system/VFileError.h"
#include "platform/Files.h"
#include "shell/ApplicationFiles.h"

SInt16 SaveXmlFileOwnerOnly(VXmlPrefsFile& doc, VFile& file) {
  const SInt16 err = doc.SaveToFile();
  if (err != 0) return err;
  std::string colon;
  file.GetFullPath(&colon);
  FSRef ref;
  if (FSMakeRefFromColonPath(colon, &ref) != noErr || MakeFileWritableByAll(ref.posixPath) != noErr)
    return SInt16(kFileNotFoundErr);
  return 0;
}
