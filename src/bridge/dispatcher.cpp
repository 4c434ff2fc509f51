#include "bridge/dispatcher.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "util/json_strict.h"

#include <filesystem>

#include <future>

namespace brimvale {

std::string Reply::to_json_text() const {
  // A rejection quotes the command name as sent, which need not be UTF-8.
  const nlohmann::ordered_json shown = kind == Kind::Rejected ? nlohmann::ordered_json(text) : value;
  return shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Dispatcher::Dispatcher(const CommandTable& table, std::size_t async_threads)
    : table_(table),
      sync_worker_(std::make_unique<WorkQueue>(1)),
      async_pool_(std::make_unique<WorkQueue>(async_threads)) {}

Reply Dispatcher::run(const CommandSpec& spec, const nlohmann::json& raw_args) {
  Reply reply;
  try {
    Args args = Args::read(spec.name, spec.args, raw_args);
    reply.value = spec.body(args);
  } catch (const ArgumentRejection& e) {
    reply.kind = Reply::Kind::Rejected;
    reply.text = e.what();
  } catch (const CommandError& e) {
    reply.kind = Reply::Kind::Error;
    reply.value = e.to_json();
  } catch (const std::filesystem::filesystem_error& e) {
    reply.kind = Reply::Kind::Error;
    reply.value = CommandError::io(e.what()).to_json();
  } catch (const std::system_error& e) {
    // The platform layer reports operating-system failures by their code.
    reply.kind = Reply::Kind::Error;
    reply.value = os_error(e.code()).to_json();
  } catch (const std::exception& e) {
    // An unexpected failure of the body still answers: IO_ERROR with its description.
    reply.kind = Reply::Kind::Error;
    reply.value = CommandError::io(e.what()).to_json();
  } catch (...) {
    reply.kind = Reply::Kind::Error;
    reply.value = CommandError::io("command failed unexpectedly").to_json();
  }
  return reply;
}

void Dispatcher::invoke(const std::string& name, nlohmann::json args, std::function<void(Reply)> done) {
  const CommandSpec* spec = table_.find(name);
  if (spec == nullptr) {
    Reply reply;
    reply.kind = Reply::Kind::Rejected;
    reply.text = "command " + name + " not found";
    done(std::move(reply));
    return;
  }
  // The transports parse within the JSON limits; a value built some other way is held to
  // the same depth before the readers copy it (a deep copy would overflow the stack).
  if (util::exceeds_json_depth(args)) {
    Reply reply;
    reply.kind = Reply::Kind::Rejected;
    reply.text = "invalid args for command `" + name + "`: nested deeper than " + std::to_string(util::kMaxJsonDepth) +
                 " levels";
    done(std::move(reply));
    return;
  }
  {
    std::lock_guard lock(idle_mutex_);
    if (!accepting_) {
      Reply reply;
      reply.kind = Reply::Kind::Rejected;
      reply.text = "command " + name + " refused: the program is ending";
      done(std::move(reply));
      return;
    }
    ++pending_;
  }
  auto job = [this, spec, args = std::move(args), done = std::move(done)] {
    Reply reply = run(*spec, args);
    // Counted as finished before the answer goes out, so a command that asks the program
    // to end can be waited for by the transport that ends it.
    finished_one();
    done(std::move(reply));
  };
  (spec->mode == Mode::Sync ? sync_worker_ : async_pool_)->post(std::move(job));
}

void Dispatcher::finished_one() {
  std::lock_guard lock(idle_mutex_);
  if (--pending_ == 0) idle_.notify_all();
}

void Dispatcher::stop_accepting() {
  std::lock_guard lock(idle_mutex_);
  accepting_ = false;
}

bool Dispatcher::wait_idle(std::chrono::milliseconds limit) {
  std::unique_lock lock(idle_mutex_);
  return idle_.wait_for(lock, limit, [this] { return pending_ == 0; });
}

Reply Dispatcher::invoke_and_wait(const std::string& name, nlohmann::json args) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  invoke(name, std::move(args), [promise](Reply reply) { promise->set_value(std::move(reply)); });
  return future.get();
}

}  // namespace brimvale
