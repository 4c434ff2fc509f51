#pragma once
#include <string>

namespace brimvale::util {

// A random version 4 UUID, lower-case hyphenated (36 characters).
std::string uuid_v4();

}  // namespace brimvale::util
