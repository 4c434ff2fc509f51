#include "core/stand_in_server.h"

#include "app/command_registry.h"
#include "net/http_client.h"
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace brimvale::test {

namespace fs = std::filesystem;

namespace {

// The name joins the pid and a random number, so parallel test processes and repeated calls get
// different folders; create_directories does not fail if the folder already exists.
fs::path unique_temp_dir(const std::string& prefix) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

// Collects the response body chunk by chunk into text; the head is ignored, so the status code is
// never checked here.
class BodyText : public http::ResponseHandler {
public:
  void on_head(const http::ResponseHead&) override {}
  void on_data(std::string_view chunk) override { text.append(chunk); }
  std::string text;
};

}  // namespace

// ---- StandInServer ---------------------------------------------------------------------

StandInServer& StandInServer::shared() {
  // A function-local static is built once on the first call, with thread-safe initialisation, and
  // destroyed at process exit.
  static StandInServer server;
  return server;
}

StandInServer::StandInServer() {
  // Tests talk to loopback only; a proxy from the environment must not get in between.
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    ::unsetenv(name);

  state_dir_ = unique_temp_dir("brimvale-stand-in-");
  const std::string script = std::string(BRIMVALE_TEST_FIXTURES) + "/services/server.js";
  const std::string state = state_dir_.string();

  // With O_CLOEXEC, only the read end survives in the child, because dup2 onto fd 0 clears the
  // flag. Since node runs with --exit-on-stdin-eof, closing the write end, or this process dying,
  // makes the server exit.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"node", script, "--state-dir", state, "--exit-on-stdin-eof"};
  std::vector<char*> argv;
  // argv points into the strings in args, so args must outlive the posix_spawnp call.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawnp looks up node on PATH. It passes environ, so the proxy variables removed above
  // are also gone for the child.
  const int rc = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  stdin_fd_ = pipe_fds[1];
  if (rc != 0) throw std::runtime_error("cannot start node for the stand-in server");

  // The server writes ready.json once it is listening. It is polled every 20 ms for up to 30 s.
  const fs::path ready = state_dir_ / "ready.json";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(ready)) {
    int status = 0;
    // If the child has already exited, waitpid reaps it and pid_ becomes -1, so the destructor
    // will not signal a reused pid.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the stand-in server stopped before it was ready");
    }
    if (std::chrono::steady_clock::now() > give_up) throw std::runtime_error("the stand-in server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Throws if ready.json lacks port, httpPort or configFile, or if it is not valid JSON.
  const auto info = nlohmann::json::parse(platform::read_file(ready));
  port_ = info.at("port").get<int>();
  http_port_ = info.at("httpPort").get<int>();
  config_file_ = info.at("configFile").get<std::string>();
}

StandInServer::~StandInServer() {
  // Closing stdin first gives the server its EOF. SIGTERM and a blocking waitpid then make sure it
  // is gone and reaped before the state folder is deleted.
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  fs::remove_all(state_dir_, ignored);
}

// The file is read again on each call, so later changes the server makes to it are seen.
nlohmann::json StandInServer::config() const { return nlohmann::json::parse(platform::read_file(config_file_)); }

std::string StandInServer::url(const std::string& host, const std::string& path) const {
  return "https://" + host + ":" + std::to_string(port_) + path;
}

std::string StandInServer::http_url(const std::string& host, const std::string& path) const {
  return "http://" + host + ":" + std::to_string(http_port_) + path;
}

nlohmann::json StandInServer::control(const std::string& method, const std::string& path,
                                      const std::string& body) const {
  // Each control call builds a new client that trusts the caFile from the server's config, and
  // uses the HTTPS port.
  http::HttpClient client(http::ClientSettings{config().at("caFile").get<std::string>()});
  http::Request request;
  request.method = method;
  request.url = *http::parse_http_url(url("control.localhost", path));
  request.timeout = std::chrono::seconds(10);
  // A body is sent only for methods other than GET.
  if (method != "GET") request.body = body;
  BodyText text;
  client.send(request, text);
  // The reply must be JSON, or parse throws.
  return nlohmann::json::parse(text.text);
}

nlohmann::json StandInServer::requests(const std::string& role) const {
  // An empty role asks for every logged request; otherwise the role is appended as a query value
  // without escaping.
  return control("GET", "/_control/requests" + (role.empty() ? std::string() : "?role=" + role));
}

void StandInServer::reset() const { control("POST", "/_control/reset"); }

void StandInServer::queue_fault(const nlohmann::json& rule) const { control("POST", "/_control/faults", rule.dump()); }

// ---- RecordingSink ---------------------------------------------------------------------

void RecordingSink::deliver(const std::string& name, const std::string& payload_json) {
  std::lock_guard lock(mutex_);
  // deliver may be called from other threads, so the mutex guards events_. A payload that is not
  // valid JSON makes parse throw here.
  events_.emplace_back(name, nlohmann::json::parse(payload_json));
}

std::vector<nlohmann::json> RecordingSink::payloads(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::json> out;
  // Keeps the emission order of the matching events.
  for (const auto& [n, payload] : events_)
    if (n == name) out.push_back(payload);
  return out;
}

std::vector<std::string> RecordingSink::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& entry : events_) out.push_back(entry.first);
  return out;
}

// ---- StandInTest -----------------------------------------------------------------------

void StandInTest::SetUp() {
  // Runs before anything else, so logs and faults from the previous test are gone. On the first
  // test this call also starts the server.
  server().reset();
  home_ = unique_temp_dir("brimvale-remote-test-");
  ::setenv("HOME", home_.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
  ::setenv("BRIMVALE_CONFIG", server().config_file().c_str(), 1);
  ::unsetenv("BRIMVALE_WP_API_KEY");
  app_ = std::make_unique<AppContext>(BuildConfig::load(), clock_);
  events_ = std::make_shared<RecordingSink>();
  // Attached before any command runs, so no event is missed.
  app_->events.attach(events_);
  table_ = std::make_unique<CommandTable>(build_command_table(*app_));
  dispatcher_ = std::make_unique<Dispatcher>(*table_);
}

// Freed in reverse order of construction: the dispatcher was built from the table, and the table
// from the app.
void StandInTest::TearDown() {
  dispatcher_.reset();
  table_.reset();
  app_.reset();
  ::unsetenv("BRIMVALE_CONFIG");
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

Reply StandInTest::invoke(const std::string& name, nlohmann::json args) {
  return dispatcher_->invoke_and_wait(name, std::move(args));
}

nlohmann::json StandInTest::error_of(const Reply& reply) {
  // Records a failure if the reply is not an error, but still returns the reply text parsed as
  // JSON.
  EXPECT_EQ(reply.kind, Reply::Kind::Error) << reply.to_json_text();
  return nlohmann::json::parse(reply.to_json_text());
}

}  // namespace brimvale::test
