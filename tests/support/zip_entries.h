#pragma once
// A zip archive in memory with exactly the given entries, for tests and fuzz targets that need
// bundles the bundle writer would refuse to make (odd tables, missing data, unsafe names).
#include <zip.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Entries are stored uncompressed unless `deflate`, so tests can find and damage their bytes.
inline std::vector<uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& entries,
                                    bool deflate = false) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
  std::vector<uint8_t> bytes;
  if (!za) {
    zip_source_free(out);
    zip_error_fini(&ze);
    return bytes;
  }
  zip_source_keep(out);
  for (auto& [name, data] : entries) {
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    zip_int64_t i = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_RAW);
    if (i < 0) {
      zip_source_free(s);  // a name the archive cannot hold twice
      continue;
    }
    zip_set_file_compression(za, zip_uint64_t(i), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  zip_close(za);
  if (zip_source_open(out) == 0) {
    zip_source_seek(out, 0, SEEK_END);
    bytes.resize(size_t(zip_source_tell(out)));
    zip_source_seek(out, 0, SEEK_SET);
    zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
  }
  zip_source_free(out);
  zip_error_fini(&ze);
  return bytes;
}

}  // namespace testsupport
