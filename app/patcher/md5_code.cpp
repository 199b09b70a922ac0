/*
 * Computes a file's MD5 in pieces of 64 KiB, so that memory use does not grow with the file; a
 * failed step gives an empty string, not a partial digest.
 */
#include "app/patcher/md5_code.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace Patches {

std::string MD5Code::GetMD5HashFromFile(const std::string& fileName) {
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
  unsigned char buffer[64 * 1024];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
    if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer, n) != 1) return {};
    if (n < sizeof buffer) {
      // A short read is the end only when no error stopped it (a folder, a failing disk).
      if (std::ferror(in.get())) return {};
      break;
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: the byte 0x3f becomes "3f".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

bool FileChecker::IsValid(const std::string& file, const std::string& md5) {
  // An unreadable file also hashes to an empty string, so without the first test an empty md5
  // would match it.
  return !md5.empty() && md5 == MD5Code::GetMD5HashFromFile(file);
}

}  // namespace Patches
