#pragma once
#include <system_error>

namespace brimvale::platform {

// Failures of the platform layer that have no operating-system code of their own. Every
// other failure is reported with the system's code (generic category).
enum class PlatformErrc {
  compatibility_layer_missing = 1,  // a Windows program cannot run: no Wine was found
};

const std::error_category& platform_category() noexcept;

inline std::error_code make_error_code(PlatformErrc e) noexcept { return {static_cast<int>(e), platform_category()}; }

// The current errno as an exception, for the callers that convert failures above this layer.
[[noreturn]] void throw_last_error();

}  // namespace brimvale::platform

template <>
struct std::is_error_code_enum<brimvale::platform::PlatformErrc> : std::true_type {};
