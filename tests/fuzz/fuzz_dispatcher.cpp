// The command surface end to end: a command name and JSON argument text, read the way the
// page's messages are, through the argument readers into the real command table. Input: the
// name, a NUL, then the argument text.
//
// Commands that reach the network, start or stop processes, open dialogs or end the program
// are answered as unknown here. Every string argument that could name a path is moved into
// the sandbox, so no command can touch a real folder whatever the input.
#include "app/app_context.h"
#include "app/command_registry.h"
#include "bridge/dispatcher.h"
#include "core/fake_clock.h"
#include "fuzz_support.h"
#include "util/json_strict.h"

#include <cstdlib>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using brimvale::fuzz::require;
using nlohmann::json;

bool is_outward(const std::string& name) {
  static const std::set<std::string> exact{"check_for_updates", "install_update", "finish_setup",
                                           "setup_manager_export", "set_window_background"};
  static const char* const parts[] = {"curseforge_", "github_", "http", "download", "open",       "launch",
                                      "restart",     "exit",    "quit", "dialog",   "monitoring", "show_item"};
  if (exact.count(name)) return true;
  for (const char* part : parts) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

// Path-like text becomes the same components below `area`, without `.`, `..` or a root.
std::string into_area(const std::string& text, const fs::path& area) {
  std::string out = area.string();
  std::string part;
  auto flush = [&] {
    if (!part.empty() && part != "." && part != ".." && part != "~") out += "/" + part;
    part.clear();
  };
  for (char c : text) {
    if (c == '/' || c == '\\') {
      flush();
    } else {
      part.push_back(c);
    }
  }
  flush();
  return out;
}

bool looks_like_path(const std::string& s) {
  return s.find_first_of("/\\") != std::string::npos || s == "." || s == ".." || s.starts_with("~");
}

void confine(json& value, const fs::path& area) {
  if (value.is_string()) {
    if (const auto& s = value.get_ref<const std::string&>(); looks_like_path(s)) value = into_area(s, area);
  } else if (value.is_structured()) {
    for (auto& item : value) confine(item, area);
  }
}

struct World {
  fs::path area;
  brimvale::test::FakeClock clock;
  std::unique_ptr<brimvale::AppContext> app;
  std::unique_ptr<brimvale::CommandTable> table;
  std::unique_ptr<brimvale::Dispatcher> dispatcher;
};

brimvale::BuildConfig loopback_config() {
  brimvale::BuildConfig config = brimvale::BuildConfig::load();
  // Nothing here should reach a network; if something does, it meets a closed local port.
  config.backend_url = "https://127.0.0.1/";
  config.update_endpoint = "https://127.0.0.1/latest.json";
  for (std::string* host :
       {&config.hosts.web_service, &config.hosts.github_site, &config.hosts.github_api, &config.hosts.github_archive,
        &config.hosts.github_user_content, &config.hosts.curseforge_site, &config.hosts.curseforge_api,
        &config.hosts.curseforge_cdn, &config.hosts.curseforge_old_cdn}) {
    *host = "127.0.0.1";
  }
  config.service_port = "9";
  return config;
}

World& world() {
  static World w;
  if (!w.app) {
    w.area = brimvale::fuzz::sandbox() / "area";
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "BRIMVALE_CONFIG"})
      ::unsetenv(name);
    w.app = std::make_unique<brimvale::AppContext>(loopback_config(), w.clock);
    w.table = std::make_unique<brimvale::CommandTable>(brimvale::build_command_table(*w.app));
    w.dispatcher = std::make_unique<brimvale::Dispatcher>(*w.table, 2);
  }
  return w;
}

// A small game installation with one addon, made anew for every input.
void lay_out_game(const fs::path& area) {
  const fs::path game = area / "game";
  const fs::path addon = game / "Interface" / "AddOns" / "Addon";
  fs::create_directories(addon);
  fs::create_directories(game / "Data");
  std::ofstream(game / "Wow.exe") << "client";
  std::ofstream(addon / "Addon.toc") << "## Title: Addon\r\n## Version: 1.0\r\nAddon.lua\r\n";
  std::ofstream(addon / "Addon.lua") << "-- addon\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  const std::string_view input = brimvale::fuzz::as_text(data, size);
  const std::size_t nul = input.find('\0');
  const std::string name(input.substr(0, nul));
  const std::string_view args_text = nul == std::string_view::npos ? "{}" : input.substr(nul + 1);

  json args = brimvale::util::parse_json_or_discarded(
      args_text, {brimvale::util::kMaxJsonDepth + 1, brimvale::util::kMaxJsonBytes});
  if (args.is_discarded()) return 0;
  confine(args, w.area);

  brimvale::fuzz::clear_dir(w.area);
  brimvale::fuzz::clear_dir(w.app->user_data.dir());
  lay_out_game(w.area);

  const brimvale::Reply reply = w.dispatcher->invoke_and_wait(is_outward(name) ? "\x01" + name : name, args);
  const std::string text = reply.to_json_text();
  require(!text.empty(), "every invocation settles with an answer");
  if (reply.kind == brimvale::Reply::Kind::Error) {
    require(reply.value.is_object() && reply.value.contains("code"), "a command error carries a code", text);
  }
  return 0;
}
