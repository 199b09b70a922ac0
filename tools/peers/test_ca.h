#pragma once
// A throw-away certificate authority for local HTTPS: a CA certificate and a server certificate
// for 127.0.0.1 and localhost signed by it, written as PEM files. Made fresh each time, valid
// for a day; nothing secret is kept beyond the folder it is written to.
#include <filesystem>
#include <string>

namespace peers {

struct TestCertificates {
  std::filesystem::path caCert;      // what a client trusts
  std::filesystem::path serverCert;  // the server's certificate (chain: itself)
  std::filesystem::path serverKey;
};

// Writes ca.pem, server.pem and server.key into `dir` (created when missing). Throws
// std::runtime_error when OpenSSL refuses.
TestCertificates MakeTestCertificates(const std::filesystem::path& dir);

}  // namespace peers
