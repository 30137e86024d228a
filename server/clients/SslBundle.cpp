/*
 * Loads a TLS library at run time and offers it to the rest of the server as a Security object.
 * Loading resolves the library's functions by name, initialises it and only then records it in one
 * static state, which the accessors read; unloading undoes this in reverse. Sockets come from the
 * library, while keys and certificates come from resources or from PEM files in the structure
 * folder. The paths of those files live in the same state but do not depend on whether the library
 * is loaded.
 */
#include "server/clients/SslBundle.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "framework/system/VFolder.h"
#include "platform/CodeLibraries.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/AppFolders.h"

namespace server {

namespace {

constexpr std::size_t kMaxCertificatePathLength = 255;

// Reads a PEM file whole. The text never reaches the log.
bool ReadPemFile(const std::string& path, std::string* text) {
  if (path.empty()) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  if (!file.good() && !file.eof()) return false;
  *text = contents.str();
  return !text->empty();
}

// Any permission bit for group or others counts, so mode 0600 passes and 0640 is reported. It only
// logs: the key is used either way, and a failing stat is passed over in silence.
void WarnWhenKeyIsShared(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    platform::Logf(platform::LogLevel::kWarning,
                   "the private key %s can be read by other users than the server's", path.c_str());
}

constexpr ResType kKeyResourceType = 'PKEY';
constexpr ResType kCertificateResourceType = 'CERT';
// The key and the certificate share this id and are told apart by resource type alone.
constexpr SInt16 kCredentialResourceId = 485;

// A missing resource, a handle whose data is not in memory and an empty resource all count as not
// found. The bytes are copied out, so the text does not depend on the handle afterwards.
bool ResourceText(ResType type, std::string* text) {
  Handle h = GetResource(type, kCredentialResourceId);
  if (h == nullptr || *h == nullptr || GetHandleSize(h) <= 0) return false;
  text->assign(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
  return true;
}

}  // namespace

bool ReadSslCredentialResource(bool certificate, std::string* text) {
  return ResourceText(certificate ? kCertificateResourceType : kKeyResourceType, text);
}

namespace {

// Holds its own copy of the function pointers, which lead into the loaded library. The object must
// therefore be destroyed before that library is unloaded, as UnloadSslBundle does.
class BundleSecurity : public Security {
 public:
  explicit BundleSecurity(const SslBundleProcs& procs) : procs_(procs) {}

  SecureSocket* MakeSecureSocket() override { return procs_.makeSocket(); }
  SecureSocket* WrapSocket(int descriptor) override {
    // The arguments live on the stack for the length of this call only.
    const SslSocketFromSockArgs args{descriptor};
    return procs_.makeSocketFromSock(&args);
  }
  void ReleaseSecureSocket(SecureSocket* socket) override { procs_.freeSocket(socket); }
  bool WebListenerCredentials(std::string* key, std::string* certificate) override {
    return FileCredentials(key, certificate);
  }
  // The application's own pair, kept as resources of the open resource
  // files, comes before the files of the structure folder.
  bool ClientServerCredentials(std::string* key, std::string* certificate) override {
    // Both texts are read into locals first, so a resource key is never paired with a file
    // certificate: if either resource is missing, the outputs are untouched and both parts come
    // from the files.
    std::string keyText, certificateText;
    if (ReadSslCredentialResource(false, &keyText) &&
        ReadSslCredentialResource(true, &certificateText)) {
      *key = std::move(keyText);
      *certificate = std::move(certificateText);
      return true;
    }
    return FileCredentials(key, certificate);
  }
  // 'eSSL' -2: the one client/server listener speaks TLS.
  bool ClientServerConnectionsSecure() override { return WebSslEnabled(); }
  bool OutgoingConnectionsSecure() override { return false; }
  bool SecureWebListenerEnabled() override { return SecureWebListenerSwitch(); }

 private:
  // The files are read again on every call, so changed paths or replaced files count from the next
  // one. When the certificate fails, *key may already be filled; the outputs mean something only
  // on true.
  bool FileCredentials(std::string* key, std::string* certificate) {
    if (!ReadPemFile(SslKeyPath(), key) || !ReadPemFile(SslCertificatePath(), certificate))
      return false;
    WarnWhenKeyIsShared(SslKeyPath());
    return true;
  }

  SslBundleProcs procs_;
};

// The first four fields change together: a successful load sets them and an unload resets them.
// The two paths are managed separately and survive an unload.
struct SslBundleState {
  void* library = nullptr;
  bool loaded = false;
  SslBundleProcs procs;
  std::unique_ptr<BundleSecurity> security;
  std::string keyPath;
  std::string certificatePath;
};

SslBundleState& BundleState() {
  static SslBundleState state;
  return state;
}

// Proc is deduced from the field passed in, so each symbol is cast to the type of the pointer that
// receives it. On failure *proc is left null.
template <typename Proc>
bool Resolve(void* library, const char* name, Proc* proc) {
  *proc = reinterpret_cast<Proc>(platform::FindCodeSymbol(library, name, true));
  if (*proc == nullptr)
    platform::Logf(platform::LogLevel::kWarning, "the SSL bundle has no %s: it is not used", name);
  return *proc != nullptr;
}

// The link between a name and its field is the index alone, and the cast in Resolve hides a
// mismatch from the compiler. Reordering kSslBundleNames means reordering these calls too. After a
// failure the struct is only partly filled.
bool ResolveAll(void* library, SslBundleProcs* p) {
  const char* const* n = kSslBundleNames;
  // In the order of the names: the first missing one stops the loading.
  return Resolve(library, n[0], &p->initialize) && Resolve(library, n[1], &p->release) &&
         Resolve(library, n[2], &p->makeRsaKey) && Resolve(library, n[3], &p->freeRsaKey) &&
         Resolve(library, n[4], &p->makeCertificateRequest) &&
         Resolve(library, n[5], &p->freeCertificateRequest) &&
         Resolve(library, n[6], &p->makeDigest) && Resolve(library, n[7], &p->freeDigest) &&
         Resolve(library, n[8], &p->makeSocket) && Resolve(library, n[9], &p->makeSocketFromSock) &&
         Resolve(library, n[10], &p->freeSocket) && Resolve(library, n[11], &p->makeCertificate) &&
         Resolve(library, n[12], &p->freeCertificate);
}

void Unload(void* library) {
  if (!platform::UnloadCodeLibrary(library))
    platform::Log(platform::LogLevel::kWarning, "the SSL bundle stays loaded");
}

}  // namespace

// False means that this call loaded nothing, which includes the case where a bundle is already
// loaded. The path may be a bundle folder, whose executable is then looked up, or the library
// itself.
bool LoadSslBundleFrom(const std::string& posixPath) {
  SslBundleState& st = BundleState();
  if (st.loaded) return false;
  std::string executable = posixPath;
  if (platform::IsFolderPath(posixPath)) executable = platform::BundleExecutablePath(posixPath);
  void* library = executable.empty() ? nullptr : platform::LoadCodeLibrary(executable);
  if (library == nullptr) {
    platform::Logf(platform::LogLevel::kInfo, "no SSL bundle at %s: TLS is off", posixPath.c_str());
    return false;
  }
  // Pointers are gathered in a local, so a library that lacks a symbol or fails to initialise
  // leaves the shared state as it was.
  SslBundleProcs procs;
  if (!ResolveAll(library, &procs)) {
    Unload(library);
    return false;
  }
  if (procs.initialize() != 0) {
    platform::Log(platform::LogLevel::kWarning, "the SSL bundle failed to initialise: TLS is off");
    Unload(library);
    return false;
  }
  st.library = library;
  st.procs = procs;
  st.security = std::make_unique<BundleSecurity>(procs);
  st.loaded = true;
  // Whatever stood in for the bundle gives way to it.
  SslBundle() = SslBundleHooks{};
  platform::Log(platform::LogLevel::kInfo, "the SSL bundle is loaded");
  return true;
}

// Null until a load succeeds and again after an unload. The state keeps ownership, so the pointer
// must not be used past UnloadSslBundle.
Security* LoadedSslSecurity() { return BundleState().security.get(); }

bool LoadSslBundle() {
  if (BundleState().loaded) return false;
  const std::unique_ptr<VFolder> folder = shell::GetAppFolder(shell::kAppFolderExtensions, false);
  std::string posix;
  if (!folder || !folder->GetPosixPath(&posix)) {
    platform::Log(platform::LogLevel::kInfo,
                  "no extensions folder, hence no SSL bundle: TLS is off");
    return false;
  }
  if (!posix.empty() && posix.back() != '/') posix += '/';
  return LoadSslBundleFrom(posix + kSslBundleFolderName);
}

void UnloadSslBundle() {
  SslBundleState& st = BundleState();
  if (!st.loaded) return;
  // The library's own cleanup and the destruction of the security object come before Unload, while
  // the code behind the pointers is still mapped. The pointers are then cleared so that nothing
  // can call through them, and a later load may start afresh.
  st.procs.release();
  SslBundle() = SslBundleHooks{};
  st.security.reset();
  Unload(st.library);
  st.library = nullptr;
  st.procs = SslBundleProcs{};
  st.loaded = false;
  platform::Log(platform::LogLevel::kInfo, "the SSL bundle is unloaded");
}

// Points into the static state rather than at a copy, so an unload resets what an earlier caller
// still holds.
const SslBundleProcs* LoadedSslBundleProcs() {
  return BundleState().loaded ? &BundleState().procs : nullptr;
}

void SetSslCertificatePaths(const std::string& structureFolderPosix, bool secureConnections) {
  SslBundleState& st = BundleState();
  // The switch is set before the folder is looked at, so it takes effect even when an empty folder
  // clears the paths.
  SetWebSslEnabled(secureConnections);
  std::string folder = structureFolderPosix;
  if (folder.empty()) {
    ClearSslCertificatePaths();
    return;
  }
  if (folder.back() != '/') folder += '/';
  st.certificatePath = folder + "cert.pem";
  st.keyPath = folder + "key.pem";
  // An overlong path is dropped, not cut. With a folder of 248 bytes including its slash, key.pem
  // gives 255 and is kept, while cert.pem gives 256 and is cleared; FileCredentials then fails,
  // because ReadPemFile refuses an empty path.
  if (st.certificatePath.size() > kMaxCertificatePathLength) st.certificatePath.clear();
  if (st.keyPath.size() > kMaxCertificatePathLength) st.keyPath.clear();
}

// Leaves the switch set by SetWebSslEnabled alone; only the file credentials become unavailable.
void ClearSslCertificatePaths() {
  BundleState().keyPath.clear();
  BundleState().certificatePath.clear();
}

// Both return references to the stored strings, so a later change of paths shows through them.
// Empty means that no usable path is set.
const std::string& SslKeyPath() { return BundleState().keyPath; }
const std::string& SslCertificatePath() { return BundleState().certificatePath; }

}  // namespace server
