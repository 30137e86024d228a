// The alternate resource file of a structure.
#include "engine/structure/CPseudoCustResFile.h"

#include "engine/structure/PseudoResources.h"
#include "platform/Files.h"
#include "platform/Log.h"

// Keeps one pseudo-resource file object attached to a structure's file object and works out its
// path from the structure's own. GetAlternateFile attaches the new object before opening it, asks
// EnsureCreated for a file when opening finds none, and hands back the attached object on later
// calls. TakeAlternateFile looks for the file first, so that it narrows the mode of a file that
// appeared during its own call and leaves an older one alone.
CPseudoCustResFile::CPseudoCustResFile(const std::string& structurePath, OSType creator)
    : CPseudoResFile(AlternatePath(structurePath), false), creator_(creator) {
  SetKindTag('AlDB');
}

CPseudoCustResFile::~CPseudoCustResFile() {
  // The base class destructor of the structure deletes whatever alternate it still holds, so an
  // alternate deleted by itself must clear that pointer.
  if (owner_ && owner_->AlternateFile() == this) owner_->SetAlternateFile(nullptr);
}

std::string CPseudoCustResFile::AlternatePath(const std::string& structurePath) {
  const size_t colon = structurePath.rfind(':');
  const std::string folder = colon == std::string::npos ? "" : structurePath.substr(0, colon + 1);
  std::string name = colon == std::string::npos ? structurePath : structurePath.substr(colon + 1);
  const size_t period = name.rfind('.');
  name = (period == std::string::npos ? std::string() : name.substr(0, period + 1)) + "Q7A";
  // The front is cut, so the ending survives: a 74-character name loses its first 11 characters.
  if (name.size() > 63) name = name.substr(name.size() - 63);
  return folder + name;
}

bool CPseudoCustResFile::IsScrambled(Handle data) {
  if (!IsOpen()) return false;
  SInt32 ti = 0, ei = 0;
  if (!FindHandle(data, &ti, &ei)) return false;
  return (TypeList()[size_t(ti - 1)].entries[size_t(ei - 1)].attributes &
          pseudores::kAttrScrambled) != 0;
}

bool CPseudoCustResFile::EnsureCreated() {
  if (IsOpen()) return true;
  return CreateFile(creator_, 'BASA');
}

CPseudoCustResFile* GetAlternateFile(CPseudoResFile* structure, OSType creator) {
  if (!structure) return nullptr;
  if (CPseudoResFile* existing = structure->AlternateFile())
    return static_cast<CPseudoCustResFile*>(existing);
  auto* alternate = new CPseudoCustResFile(structure->FilePath(), creator);
  structure->SetAlternateFile(alternate);
  alternate->SetOwner(structure);
  const OSErr saved = PseudoResError();
  // Creation is tried for a missing file alone. After another opening error the unopened object is
  // still returned, and its reads answer nothing.
  if (!alternate->Open() && PseudoResError() == fnfErr && !alternate->EnsureCreated()) {
    structure->SetAlternateFile(nullptr);
    delete alternate;
    platform::Log(platform::LogLevel::kError, "#TBD:Your alternate file is damaged.");
    SetPseudoResError(saved);
    return nullptr;
  }
  alternate->SetKindTag('AlDB');
  return static_cast<CPseudoCustResFile*>(structure->AlternateFile());
}

CPseudoCustResFile* TakeAlternateFile(CPseudoResFile* structure, OSType creator) {
  if (!structure) return nullptr;
  constexpr UInt16 kOwnerOnly = 0600;
  FSRef file;
  const bool missing =
      FSMakeRefFromColonPath(CPseudoCustResFile::AlternatePath(structure->FilePath()), &file) ==
          noErr &&
      FSRefExists(file) == fnfErr;
  CPseudoCustResFile* alternate = GetAlternateFile(structure, creator);
  if (alternate && missing && FSRefExists(file) == noErr)
    if (const OSErr err = FSSetPermissionMode(file, kOwnerOnly))
      platform::Logf(platform::LogLevel::kWarning,
                     "the alternate file %s cannot be made its owner's alone (error %d)",
                     file.posixPath.c_str(), int(err));
  return alternate;
}
