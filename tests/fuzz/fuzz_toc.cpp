// TOC reading and the version rewrite, in text and on disk. Input: the new version, a NUL,
// then the TOC text (no NUL: the version is "1.0").
#include "addons/toc.h"
#include "addons/toc_update.h"
#include "appdata/settings.h"
#include "errors/command_error.h"
#include "fs/paths.h"
#include "fs/user_data.h"
#include "fuzz_support.h"
#include "util/clock.h"
#include "util/strings.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using brimvale::fuzz::require;
namespace toc = brimvale::toc;

constexpr std::string_view kVersionKey = "## Version:";

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The rewrite keeps every byte but those of the first version line.
void check_rewrite(std::string_view content, std::string_view version, const std::string& out) {
  const std::string new_line = std::string(kVersionKey) + " " + std::string(version);
  std::optional<std::string_view> replaced;
  for (std::string_view line : toc::lines(content)) {
    if (line.substr(0, kVersionKey.size()) == kVersionKey) {
      replaced = line;
      break;
    }
  }
  if (!replaced) {
    require(out == std::string(content) + "\r\n" + new_line, "a missing version line is appended");
    return;
  }
  const std::size_t at = static_cast<std::size_t>(replaced->data() - content.data());
  const std::size_t tail = content.size() - at - replaced->size();
  require(out.size() == at + new_line.size() + tail, "only the version line changes length");
  require(out.compare(0, at, content.substr(0, at)) == 0, "bytes before the version line are kept");
  require(out.compare(at, new_line.size(), new_line) == 0, "the version line is the new one");
  require(out.compare(at + new_line.size(), tail, content.substr(at + replaced->size())) == 0,
          "bytes after the version line are kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brimvale::fuzz::sandbox();
  const std::string_view input = brimvale::fuzz::as_text(data, size);
  const std::size_t nul = input.find('\0');
  const std::string_view version = nul == std::string_view::npos ? "1.0" : input.substr(0, nul);
  const std::string_view content = nul == std::string_view::npos ? input : input.substr(nul + 1);

  // The readers take any text.
  (void)toc::title_from(content);
  (void)toc::dependencies_from(content);
  (void)toc::strip_title_escapes(content);
  (void)toc::version_from(content);

  const std::string out = toc::with_version(content, version);
  check_rewrite(content, version, out);
  const bool one_line = version.find_first_of("\r\n") == std::string_view::npos;
  if (one_line && !brimvale::util::trim(version).empty()) {
    require(toc::version_from(out) == brimvale::util::trim(version), "the new version reads back");
  }
  if (one_line) require(toc::with_version(out, version) == out, "rewriting the same version changes nothing");

  // The same through the file, an addon folder in the user data folder: for one input in
  // sixteen, since the write is made durable and costs far more than the text.
  if (size % 16 != 0) return 0;
  static const brimvale::UserData user_data;
  static const fs::path addon = [&] {
    const fs::path dir = user_data.dir() / "Fuzzed";
    fs::create_directories(dir);
    return dir;
  }();
  {
    std::ofstream file(addon / "Fuzzed.toc", std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  try {
    brimvale::update_toc_version(brimvale::paths::AllowedPath::check(addon.string(), user_data), std::string(version),
                                 brimvale::real_clock());
    require(brimvale::util::is_valid_utf8(content), "only UTF-8 files are rewritten");
    require(read_all(addon / "Fuzzed.toc") == out, "the file holds the text rewrite");
  } catch (const brimvale::CommandError&) {
    require(read_all(addon / "Fuzzed.toc") == content, "a refused rewrite leaves the file alone");
  }
  return 0;
}
