// VSystem's file dialogs: filter sets built from the caller's message or
// from the dialog resources, run by the navigation dialogs
// (NavFileDialogs.h), which put each dialog as one question to the
// Responder. The daemon's policy cancels; an answer is held to what the
// dialog could have offered.

#include <memory>
#include <string>

#include "framework/system/NavFileDialogs.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileDialogFilter.h"
#include "framework/system/VFolder.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VSystem.h"

namespace {

constexpr ResType kOpenDialogType = 'FGET';
constexpr ResType kSaveDialogType = 'FPUT';

// The start folder, when it exists.
void StartIn(VFileDialogFilter* set, VFolder* location) {
  // A null location and one that fails the check are both dropped silently, so the dialog still
  // runs, just without a start folder.
  if (location && location->CheckExists()) set->SetDefaultLocation(location);
}

}  // namespace

VFile* VSystem::GetFileDialog(const std::string& message, VFolder* defaultLocation,
                              UInt32 preferenceKey) {
  VGetFileDialogFilter set({}, {}, 2);
  set.SetMessage(message);
  set.SetPreferenceKey(preferenceKey);
  StartIn(&set, defaultLocation);
  // The leading :: is needed: inside a member, the plain name finds VSystem::GetFileDialog first
  // and hides the global function.
  return ::GetFileDialog(&set, nullptr);
}

VFile* VSystem::PutFileDialog(const std::string& message, const std::string& defaultName,
                              VFolder* defaultLocation) {
  VPutFileDialogFilter set({}, {}, 2, 0);
  set.SetMessage(message);
  StartIn(&set, defaultLocation);
  // An empty default name is passed as null, so the dialog is told that no name is proposed.
  return ::PutFileDialog(defaultName.empty() ? nullptr : &defaultName, &set);
}

VFolder* VSystem::GetFolderDialog(const std::string& message, VFolder* defaultLocation) {
  VGetFolderDialogFilter set;
  set.SetMessage(message);
  StartIn(&set, defaultLocation);
  return ::ChooseFolderDialog(&set);
}

VFile* VSystem::GetFileDialogFromResource(VResourceFile* file, SInt16 id, OSType* chosenType,
                                          VFolder* defaultLocation) {
  VGetFileDialogFilter set(file, id);
  StartIn(&set, defaultLocation);
  VFile* chosen = ::GetFileDialog(&set, nullptr);
  // Read only after the dialog has run, because the answer may pick another filter. It is also
  // written on a cancel, so only a null result tells the caller that nothing was chosen.
  if (chosenType) *chosenType = set.GetChosenType();
  return chosen;
}

VFile* VSystem::PutFileDialogFromResource(const std::string& name, VResourceFile* file, SInt16 id,
                                          OSType* chosenType, VFile* defaultFile) {
  VPutFileDialogFilter set(file, id);
  if (defaultFile) {
    // The parent folder is a new object owned by this block and destroyed before the dialog runs,
    // so this relies on the filter set not holding on to the pointer.
    std::unique_ptr<VFolder> folder(defaultFile->NewParentFolder());
    StartIn(&set, folder.get());
  }
  VFile* chosen = ::PutFileDialog(name.empty() ? nullptr : &name, &set);
  if (chosenType) *chosenType = set.GetChosenType();
  return chosen;
}

VFile* VSystem::GetFileDialogFromNamedResource(VResourceFile* file, const std::string& resourceName,
                                               OSType* chosenType, VFolder* defaultLocation) {
  // A null file skips the lookup and goes on with id 0; the dialog call is still made.
  const SInt16 id = file ? file->GetIdByCName(kOpenDialogType, resourceName.c_str()) : 0;
  return GetFileDialogFromResource(file, id, chosenType, defaultLocation);
}

VFile* VSystem::PutFileDialogFromNamedResource(const std::string& name, VResourceFile* file,
                                               const std::string& resourceName, OSType* chosenType,
                                               VFile* defaultFile) {
  // The lookup is by type as well as name, so an 'FGET' resource of the same name is not picked up
  // here.
  const SInt16 id = file ? file->GetIdByCName(kSaveDialogType, resourceName.c_str()) : 0;
  return PutFileDialogFromResource(name, file, id, chosenType, defaultFile);
}
