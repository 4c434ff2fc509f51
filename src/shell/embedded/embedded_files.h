#pragma once
#include <cstddef>

namespace brimvale::shell {

// One file of the interface build, compiled into the executable.
struct EmbeddedFile {
  const char* path;  // relative to the interface root, e.g. "assets/index-abc.js"
  const unsigned char* begin;
  const unsigned char* end;
  // The file compressed at build time; both null where compression would not pay.
  const unsigned char* gzip_begin;
  const unsigned char* gzip_end;
  const unsigned char* brotli_begin;
  const unsigned char* brotli_end;
};

extern const EmbeddedFile kUiFiles[];
extern const std::size_t kUiFileCount;

}  // namespace brimvale::shell
