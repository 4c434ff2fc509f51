#pragma once

namespace brimvale {

// Fixed values of the build.
inline constexpr const char* kProductName = "Brimvale";
inline constexpr const char* kAppVersion = BRIMVALE_VERSION;
inline constexpr const char* kMainWindowTitle = "Brimvale";
inline constexpr const char* kInstallerWindowTitle = "Brimvale Installer";
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/192.0.0.0 "
    "Safari/537.36";
// The platform the page branches on.
inline constexpr const char* kPlatformName = "linux";

}  // namespace brimvale
