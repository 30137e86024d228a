// Throwaway TLS credentials for tests: a P-256 key and a self-signed
// certificate made with OpenSSL's API, naming 127.0.0.1 (as its common name
// and as an IP address in its alternative names). Nothing of this is kept
// in the repository. Header only: test programs alone include it.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace server::test {

struct TestCredentials {
  std::string keyPem;
  std::string certificatePem;
  unsigned char fingerprint[32] = {};  // SHA-256 of the certificate
};

inline std::string PemOfBio(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

// Empty texts when OpenSSL fails.
inline TestCredentials MakeTestCredentials(const char* commonName = "127.0.0.1") {
  TestCredentials made;
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  if (key == nullptr || certificate == nullptr) {
    EVP_PKEY_free(key);
    X509_free(certificate);
    return made;
  }
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
  const std::string altName = std::string("IP:") + commonName;
  for (auto [nid, value] : {std::pair<int, std::string>{NID_subject_alt_name, altName},
                            {NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value.c_str());
    if (extension != nullptr) X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
  if (X509_sign(certificate, key, EVP_sha256()) > 0) {
    BIO* keyBio = BIO_new(BIO_s_mem());
    BIO* certBio = BIO_new(BIO_s_mem());
    if (PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
        PEM_write_bio_X509(certBio, certificate) == 1) {
      made.keyPem = PemOfBio(keyBio);
      made.certificatePem = PemOfBio(certBio);
      unsigned int length = 0;
      X509_digest(certificate, EVP_sha256(), made.fingerprint, &length);
    }
    BIO_free(keyBio);
    BIO_free(certBio);
  }
  EVP_PKEY_free(key);
  X509_free(certificate);
  return made;
}

// Writes key.pem (owner only) and cert.pem into a folder.
inline bool WriteTestCredentials(const TestCredentials& made, const std::string& folder) {
  std::ofstream key(folder + "/key.pem", std::ios::binary | std::ios::trunc);
  key << made.keyPem;
  std::ofstream cert(folder + "/cert.pem", std::ios::binary | std::ios::trunc);
  cert << made.certificatePem;
  key.close();
  cert.close();
  return key && cert && ::chmod((folder + "/key.pem").c_str(), 0600) == 0;
}

}  // namespace server::test
