#include "server/clients/EncryptionCommands.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "platform/TextEncoding.h"
#include "server/clients/SslBundle.h"
#include "shell/ErrorReporting.h"

namespace server {

namespace {

using language::CommandArgs;

// The code recorded with command error 113, as the dispatcher records it
// when no bundle is loaded.
constexpr SInt16 kEncryptionFailureCode = 1;
// Texts of a certificate request's subject entries are cut to this many
// characters.
constexpr SInt16 kSubjectTextLimit = 80;

void ReportEncryptionFailure() {
  shell::ReportCommandError(kEncryptionCommandError, kEncryptionFailureCode);
}

// The bundle objects of one command, freed whatever way it ends.
struct KeyDeleter {
  void operator()(SslRsaKey* key) const {
    if (const SslBundleProcs* procs = LoadedSslBundleProcs()) procs->freeRsaKey(key);
  }
};
using KeyPtr = std::unique_ptr<SslRsaKey, KeyDeleter>;

struct RequestDeleter {
  void operator()(SslCertificateRequest* request) const {
    if (const SslBundleProcs* procs = LoadedSslBundleProcs())
      procs->freeCertificateRequest(request);
  }
};
using RequestPtr = std::unique_ptr<SslCertificateRequest, RequestDeleter>;

// Lets the other processes run between the blocks of a long encryption.
void YieldBetweenBlocks(void*) {
  if (auto yield = LangHooks().yieldIfSliceExpired) yield();
}

// A key loaded from the BLOB of argument i; null without a BLOB, or when it
// does not load.
KeyPtr KeyFromArgument(CommandArgs& args, SInt16 i, bool privateKey) {
  const SslBundleProcs* procs = LoadedSslBundleProcs();
  LangValue buffer;  // a shallow read: the variable keeps its handle
  Handle blob = language::GetArgumentBlob(args, i, &buffer);
  if (procs == nullptr || blob == nullptr || *blob == nullptr || GetHandleSize(blob) <= 0)
    return nullptr;
  KeyPtr key(procs->makeRsaKey(0));
  if (!key) return nullptr;
  const std::size_t length = std::size_t(GetHandleSize(blob));
  const int loaded = privateKey ? key->ops->loadPrivate(key.get(), *blob, length)
                                : key->ops->loadPublic(key.get(), *blob, length);
  if (loaded != 0) return nullptr;
  return key;
}

// A new handle with what an export writes, sized by asking the export first
// (a key's text grows with the key); null on failure.
template <typename Object>
Handle ExportToHandle(Object* object, int (*exporter)(Object*, void*, std::size_t*)) {
  std::size_t length = 0;
  if (exporter(object, nullptr, &length) != 0 || length == 0) return nullptr;
  Handle h = NewHandle(Size(length));
  if (h == nullptr) return nullptr;
  if (exporter(object, *h, &length) != 0) {
    DisposeHandle(h);
    return nullptr;
  }
  SetHandleSize(h, Size(length));
  return h;
}

// Stores h (the callee's) as the BLOB of argument i; false when the store
// raised an error (a variable locked to another type, say).
bool StoreBlob(CommandArgs& args, SInt16 i, Handle h) {
  const SInt16 before = shell::LanguageErrorCode();
  shell::LanguageErrorCode() = 0;
  language::SetArgumentBlob(args, i, h);
  const bool stored = shell::LanguageErrorCode() == 0;
  if (stored) shell::LanguageErrorCode() = before;
  return stored;
}

Handle NewHandleWith(const void* header, std::size_t headerLength, const std::vector<UInt8>& body) {
  Handle h = NewHandle(Size(headerLength + body.size()));
  if (h == nullptr) return nullptr;
  if (headerLength > 0) std::memcpy(*h, header, headerLength);
  if (!body.empty()) std::memcpy(*h + headerLength, body.data(), body.size());
  return h;
}

using RsaStepProc = void (*)(SslRsaKey*, SslProgressProc, void*, const void*, std::size_t, void*,
                             std::size_t*);

// One pass of the input through a key; false on failure.
bool RunKeyStep(SslRsaKey* key, RsaStepProc step, SInt64 bound, std::vector<UInt8>* bytes) {
  if (bound <= 0 || bytes->empty()) return false;
  std::vector<UInt8> out;
  try {
    out.resize(std::size_t(bound));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t written = out.size();
  step(key, YieldBetweenBlocks, nullptr, bytes->data(), bytes->size(), out.data(), &written);
  if (written == 0) return false;
  out.resize(written);
  bytes->swap(out);
  return true;
}

bool HasArgument(const CommandArgs& args, SInt16 i) {
  return language::ArgumentSlot(args, i) != nullptr;
}

// 688: a new key pair; its private key into argument 1, its public key into
// argument 2.
bool GenerateKeyPair(CommandArgs& args) {
  SInt32 bits = language::ParamLong(&args, 3);
  if (bits == 0) bits = kDefaultKeyPairBits;
  // The maker refuses lengths below kSslMinimumRsaBits.
  KeyPtr key(LoadedSslBundleProcs()->makeRsaKey(bits));
  if (!key) return false;
  Handle privateKey = ExportToHandle(key.get(), key->ops->exportPrivate);
  Handle publicKey = ExportToHandle(key.get(), key->ops->exportPublic);
  if (privateKey == nullptr || publicKey == nullptr) {
    if (privateKey) DisposeHandle(privateKey);
    if (publicKey) DisposeHandle(publicKey);
    return false;
  }
  return StoreBlob(args, 1, privateKey) && StoreBlob(args, 2, publicKey);
}

// The bytes of argument 1's BLOB (a copy); empty when it has none.
std::vector<UInt8> BlobBytes(CommandArgs& args) {
  LangValue buffer;
  Handle blob = language::GetArgumentBlob(args, 1, &buffer);
  if (blob == nullptr || *blob == nullptr || GetHandleSize(blob) <= 0) return {};
  const auto* bytes = reinterpret_cast<const UInt8*>(*blob);
  return std::vector<UInt8>(bytes, bytes + GetHandleSize(blob));
}

// 689: with the private key of argument 2, then, when given, the public key
// of argument 3.
bool EncryptBlob(CommandArgs& args) {
  std::vector<UInt8> bytes = BlobBytes(args);
  if (bytes.empty()) return false;
  KeyPtr privateKey = KeyFromArgument(args, 2, true);
  if (!privateKey) return false;
  SslRsaKey* k = privateKey.get();
  if (!RunKeyStep(k, k->ops->encryptPrivate,
                  EncryptionOutputBound(k->ops->size(k), SInt64(bytes.size())), &bytes))
    return false;
  if (HasArgument(args, 3)) {
    KeyPtr publicKey = KeyFromArgument(args, 3, false);
    if (!publicKey) return false;
    SslRsaKey* p = publicKey.get();
    if (!RunKeyStep(p, p->ops->encryptPublic,
                    EncryptionOutputBound(p->ops->size(p), SInt64(bytes.size())), &bytes))
      return false;
  }
  static constexpr UInt8 kHeader[kEncryptedBlobHeaderLength] = {1, 1, 0, 0};
  Handle h = NewHandleWith(kHeader, sizeof kHeader, bytes);
  return h != nullptr && StoreBlob(args, 1, h);
}

// 690: the reverse of 689 (the private key of argument 3 first when given,
// then the public key of argument 2). Answers false after the failure was
// shown.
bool DecryptBlob(CommandArgs& args) {
  std::vector<UInt8> bytes = BlobBytes(args);
  if (bytes.empty()) {
    // An empty BLOB is shown, not recorded as the command's error.
    shell::ShowErrorMessage(kEncryptionCommandError, kEncryptionFailureCode);
    return false;
  }
  // Headers whose second byte is 2 are the older, 3-byte form.
  const std::size_t header = bytes.size() >= 2 && bytes[1] == 2 ? 3 : kEncryptedBlobHeaderLength;
  bool ok = bytes.size() > header;
  if (ok) bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(header));
  if (ok && HasArgument(args, 3)) {
    KeyPtr privateKey = KeyFromArgument(args, 3, true);
    SslRsaKey* k = privateKey.get();
    ok = k != nullptr &&
         RunKeyStep(k, k->ops->decryptPrivate, DecryptionOutputBound(SInt64(bytes.size())), &bytes);
  }
  KeyPtr publicKey = ok ? KeyFromArgument(args, 2, false) : nullptr;
  SslRsaKey* p = publicKey.get();
  ok = p != nullptr &&
       RunKeyStep(p, p->ops->decryptPublic, DecryptionOutputBound(SInt64(bytes.size())), &bytes);
  Handle h = ok ? NewHandleWith(nullptr, 0, bytes) : nullptr;
  if (h == nullptr || !StoreBlob(args, 1, h)) {
    ReportEncryptionFailure();
    return false;
  }
  return true;
}

// A Mac Roman text as UTF-8, which certificate names carry.
std::string Utf8Of(ConstStr255Param text) {
  std::string utf8;
  for (int i = 1; i <= text[0]; ++i) {
    const UniChar unit = MacRomanToUnicode(text[i]);
    UInt8 encoded[4];
    SInt32 consumed = 0, produced = 0;
    EncodeUTF8(&unit, 1, &consumed, encoded, sizeof encoded, &produced);
    utf8.append(reinterpret_cast<const char*>(encoded), std::size_t(produced));
  }
  return utf8;
}

// 691: a request whose subject has one entry per element of the code array
// (argument 3) with the text of the same element of argument 4, signed with
// the private key of argument 1, into argument 2.
bool GenerateCertificateRequest(CommandArgs& args) {
  KeyPtr key = KeyFromArgument(args, 1, true);
  if (!key) return false;
  LangValue codesBuffer;  // shallow reads of the two arrays
  const SInt32 count = language::GetNumberArrayArgumentCount(args, 3, &codesBuffer);
  if (count < 1) return false;
  std::vector<std::pair<int, std::string>> entries;
  for (SInt32 i = 1; i <= count; ++i)
    entries.emplace_back(GetLongintArrayElement(&codesBuffer, i), std::string());
  if (language::GetArgumentVariable(args, 4) == nullptr) return false;
  const LangValue& texts = language::PreviousValue();
  for (SInt32 i = 1; i <= count; ++i) {
    Str255 text = {0};
    GetTextArrayElement(&texts, i, text, kSubjectTextLimit);
    entries[std::size_t(i - 1)].second = Utf8Of(text);
  }
  RequestPtr request(LoadedSslBundleProcs()->makeCertificateRequest());
  if (!request) return false;
  for (const auto& [code, text] : entries)
    if (request->ops->addEntry(request.get(), code, text.c_str(), text.size()) != 0) return false;
  if (request->ops->sign(request.get(), key.get()) != 0) return false;
  Handle exported = ExportToHandle(request.get(), request->ops->exportPem);
  return exported != nullptr && StoreBlob(args, 2, exported);
}

}  // namespace

void RunEncryptionCommand(CommandArgs* args) {
  if (args == nullptr || LoadedSslBundleProcs() == nullptr) return;
  language::SetOK(0);
  bool ok = false;
  switch (args->command) {
    case 688: ok = GenerateKeyPair(*args); break;
    case 689: ok = EncryptBlob(*args); break;
    case 690:
      // Reports its own failures.
      if (DecryptBlob(*args)) language::SetOK(1);
      return;
    case 691: ok = GenerateCertificateRequest(*args); break;
    default: return;
  }
  if (ok)
    language::SetOK(1);
  else
    ReportEncryptionFailure();
}

SInt64 EncryptionOutputBound(SInt64 keyBytes, SInt64 dataBytes) {
  const SInt64 payload = keyBytes - kSslRsaPaddingBytes;
  if (payload <= 0 || dataBytes < 0) return 0;
  if (dataBytes < payload) return keyBytes + kSslRsaPaddingBytes;
  return (dataBytes / payload + 1) * (keyBytes + kSslRsaPaddingBytes);
}

SInt64 DecryptionOutputBound(SInt64 dataBytes) { return dataBytes; }

bool SslFileExists(const std::string& posixPath) {
  if (posixPath.empty()) return false;
  FILE* file = std::fopen(posixPath.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

SslRsaKey* NewFileKey() {
  const SslBundleProcs* procs = LoadedSslBundleProcs();
  if (procs == nullptr || !SslFileExists(SslKeyPath())) return nullptr;
  KeyPtr key(procs->makeRsaKey(0));
  if (!key || key->ops->loadFile(key.get(), SslKeyPath().c_str()) != 0) return nullptr;
  return key.release();
}

SslRsaKey* NewDefaultPrivateKey() {
  const SslBundleProcs* procs = LoadedSslBundleProcs();
  if (procs == nullptr) return nullptr;
  std::string text;
  if (!ReadSslCredentialResource(false, &text)) return NewFileKey();
  KeyPtr key(procs->makeRsaKey(0));
  if (!key || key->ops->loadPrivate(key.get(), text.data(), text.size()) != 0) return nullptr;
  return key.release();
}

SslCertificate* NewFileCertificate() {
  const SslBundleProcs* procs = LoadedSslBundleProcs();
  if (procs == nullptr || !SslFileExists(SslCertificatePath())) return nullptr;
  SslCertificate* certificate = procs->makeCertificate(0, nullptr);
  if (certificate != nullptr &&
      certificate->ops->loadFile(certificate, SslCertificatePath().c_str()) != 0) {
    procs->freeCertificate(certificate);
    return nullptr;
  }
  return certificate;
}

SslCertificate* NewDefaultCertificate() {
  const SslBundleProcs* procs = LoadedSslBundleProcs();
  if (procs == nullptr) return nullptr;
  std::string text;
  if (!ReadSslCredentialResource(true, &text)) return NewFileCertificate();
  const SslCertificateArgs bytes{text.data(), text.size()};
  return procs->makeCertificate(0, &bytes);
}

}  // namespace server
