#pragma once
#include <cstddef>

namespace brimvale::shell {

// One file of the interface build, compiled into the executable.
struct EmbeddedFile {
  const char* path;  // relative to the interface root, e.g. "assets/index-abc.js"
  const unsigned char* begin;
  const unsigned char* end;
};

extern const EmbeddedFile kUiFiles[];
extern const std::size_t kUiFileCount;

}  // namespace brimvale::shell
