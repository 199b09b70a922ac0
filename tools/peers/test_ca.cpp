/*
 * Creates a throwaway certificate authority and a server certificate signed by it, then writes
 * both certificates and the server's key as PEM files. The CA's private key is not written and is
 * gone when MakeTestCertificates returns, so each call makes a new, unrelated authority.
 */
#include "tools/peers/test_ca.h"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace peers {

namespace {

// One deleter for three handle types, chosen by overload. unique_ptr skips it for null, so a
// failed fopen reaches Check without an fclose on null.
struct Free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(X509* x) const { X509_free(x); }
  void operator()(FILE* f) const { std::fclose(f); }
};
template <class T>
using Own = std::unique_ptr<T, Free>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

Own<EVP_PKEY> NewKey() {
  Own<EVP_PKEY> key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  // X509_add_ext stores a copy, so the extension made here still has to be freed; -1 appends it at
  // the end.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

Own<X509> NewCert(EVP_PKEY* key, const char* commonName, long serial) {
  Own<X509> cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The field counts from zero, so 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from one hour ago until 24 hours from now; the early start tolerates clocks that run
  // slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

void WriteCert(const std::filesystem::path& path, X509* cert) {
  Own<FILE> f(std::fopen(path.c_str(), "wb"));
  Check(f != nullptr, "open certificate file");
  Check(PEM_write_X509(f.get(), cert) == 1, "write certificate");
}

void WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
  Own<FILE> f(std::fopen(path.c_str(), "wb"));
  Check(f != nullptr, "open key file");
  Check(PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
}

}  // namespace

TestCertificates MakeTestCertificates(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  auto caKey = NewKey();
  auto ca = NewCert(caKey.get(), "Local Test CA", 1);
  // Issuer and subject are the same, which makes this the self-signed root.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Needed before the server's authority key identifier is added, because "keyid:always" takes the
  // value from this extension.
  AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Signing comes last, since the signature covers the names and extensions. X509_sign returns the
  // signature's size, or 0 on failure.
  Check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "sign CA");

  auto serverKey = NewKey();
  auto server = NewCert(serverKey.get(), "127.0.0.1", 2);
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  Check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "sign server");

  TestCertificates out{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  WriteCert(out.caCert, ca.get());
  WriteCert(out.serverCert, server.get());
  WriteKey(out.serverKey, serverKey.get());
  std::filesystem::permissions(out.serverKey, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return out;
}

}  // namespace peers
