/*
 * Turns the argument list into LaunchOptions in one pass, returning at the first value it cannot
 * use, then checks the combinations of switches.
 */
#include "app/launch_options.h"

#include <charconv>

namespace brimvale {

LaunchOptions parse_launch_options(const std::vector<std::string>& args) {
  LaunchOptions options;
  bool port_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--serve") {
      options.serve = true;
    } else if (a == "--port") {
      int port = 0;
      // A --port at the end of the list reads as an empty value and fails below; "80x" fails
      // because from_chars stops before the end, and "0" or "70000" fail the range.
      const std::string value = has_value ? args[++i] : "";
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535) {
        options.error = "--port needs a number from 1 to 65535";
        return options;
      }
      options.port = port;
      port_given = true;
    } else if (a == "--self-test-screenshot") {
      if (!has_value) {
        options.error = "--self-test-screenshot needs a file name";
        return options;
      }
      // The file name is taken as given; whether it can be written is not checked here.
      options.self_test_screenshot = args[++i];
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    }
  }
  // These two checks never both apply, since the first needs serve off and the second needs it on.
  if (port_given && !options.serve) options.error = "--port only applies to --serve";
  if (options.serve && options.self_test_screenshot)
    options.error = "--self-test-screenshot needs the window, not --serve";
  return options;
}

}  // namespace brimvale
