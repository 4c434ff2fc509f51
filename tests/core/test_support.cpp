/*
 * Provides the temp folder and the application fixture used by the core tests, plus whole-file
 * read and write helpers. TempDir makes a private folder with mkdtemp and deletes it recursively.
 * AppFixture::SetUp points HOME and the XDG variables into a new TempDir before building the app,
 * command table and dispatcher, and TearDown frees them in reverse order, ending with the folder.
 */
#include "test_support.h"

#include <unistd.h>
#include <fstream>
#include <sstream>

namespace brimvale::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "brimvale-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in the string's own buffer, so pattern then holds the created
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only entries behind; give write permission back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

void AppFixture::SetUp() {
  home_ = std::make_unique<TempDir>();
  ::setenv("HOME", home_->path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home_->path() / "xdg-data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home_->path() / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home_->path() / "cache").c_str(), 1);
  app_ = std::make_unique<AppContext>(BuildConfig::load(), clock_);
  table_ = std::make_unique<CommandTable>(build_command_table(*app_));
  dispatcher_ = std::make_unique<Dispatcher>(*table_);
}

void AppFixture::TearDown() {
  dispatcher_.reset();
  table_.reset();
  app_.reset();
  // Goes last, after the application that used the folder has been destroyed.
  home_.reset();
}

Reply AppFixture::call(const std::string& name, const nlohmann::json& args) {
  return dispatcher_->invoke_and_wait(name, args);
}

nlohmann::ordered_json AppFixture::ok(const std::string& name, const nlohmann::json& args) {
  Reply r = call(name, args);
  // If the check fails, the value is still returned, so the test goes on with whatever came back.
  EXPECT_EQ(r.kind, Reply::Kind::Ok) << name << " answered " << r.to_json_text();
  return r.value;
}

nlohmann::ordered_json AppFixture::error(const std::string& name, const nlohmann::json& args) {
  Reply r = call(name, args);
  EXPECT_EQ(r.kind, Reply::Kind::Error) << name << " answered " << r.to_json_text();
  return r.value;
}

std::string read_text(const std::filesystem::path& path) {
  // Read in binary, so line endings are kept; a missing file yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  // Creates missing parent folders and replaces any earlier content.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace brimvale::test
