/*
 * Gives the platform layer's own failure codes an error category, so a `std::error_code` can carry
 * them and print a message. `throw_last_error` puts the current errno into the generic category
 * instead.
 */
#include "platform/platform_error.h"

#include <cerrno>
#include <string>

namespace brimvale::platform {

namespace {

class PlatformCategory : public std::error_category {
public:
  const char* name() const noexcept override { return "brimvale.platform"; }
  std::string message(int value) const override {
    switch (static_cast<PlatformErrc>(value)) {
      case PlatformErrc::compatibility_layer_missing: return "no compatibility layer found to run Windows programs";
      case PlatformErrc::not_a_regular_file: return "not a regular file";
      case PlatformErrc::not_a_windows_program: return "not a Windows program (.exe)";
    }
    // A value with no case falls through here, so 7 prints as "platform error 7".
    return "platform error " + std::to_string(value);
  }
};

}  // namespace

const std::error_category& platform_category() noexcept {
  // One category object, built on first use, keeps comparisons by category address consistent.
  static const PlatformCategory category;
  return category;
}

void throw_last_error() { throw std::system_error(std::error_code(errno, std::generic_category())); }

}  // namespace brimvale::platform
