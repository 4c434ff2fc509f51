/*
 * Runs the command dispatcher against a small table of test commands. Arguments are checked
 * against each command's declared keys before its body runs. Unknown names and bad arguments come
 * back as Rejected replies, and a thrown CommandError becomes a JSON object with its keys in a
 * fixed order. Sync commands are queued one after another while async ones run beside them. Other
 * tests cover how os_error maps errno values, how EventHub keeps one throwing sink from stopping
 * the rest, and how the dispatcher stops taking commands while one still runs.
 */
#include "bridge/dispatcher.h"
#include "errors/command_error.h"
#include "errors/os_error.h"
#include "util/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace brimvale {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Each test builds its own Dispatcher over the table filled in here, so every test sees the same
// five commands.
class BridgeTest : public ::testing::Test {
protected:
  BridgeTest() {
    // `echo` has one required String key and two optional ones. It counts each time its body runs,
    // so a test can show that a rejected call never reached the body.
    table.add({"echo",
               Mode::Sync,
               {arg("text", ArgType::String), opt("count", ArgType::Unsigned), opt("flag", ArgType::Bool)},
               [this](const Args& a) {
                 ++bodies_run;
                 ordered_json out;
                 out["text"] = a.str("text");
                 // An absent count is written as an explicit null, so the reply keeps the same
                 // keys either way. For example, {"text":"hi"} gives
                 // {"text":"hi","count":null,"flagGiven":false}.
                 out["count"] = a.opt_u64("count") ? ordered_json(*a.opt_u64("count")) : ordered_json(nullptr);
                 out["flagGiven"] = a.opt_bool("flag").has_value();
                 return out;
               }});
    table.add({"fail_blocked", Mode::Sync, {}, [](const Args&) -> ordered_json {
                 // with_blocker adds path and blockerType to the error; the CommandErrors test
                 // expects them after code and message.
                 throw CommandError("EPERM", "Blocked.").with_blocker("/x/y", "read-only");
               }});
    table.add({"fail_plain", Mode::Sync, {}, [](const Args&) -> ordered_json {
                 throw CommandError("INVALID_PATH", "Path is required.");
               }});
    table.add({"async_crash", Mode::Async, {}, [](const Args&) -> ordered_json {
                 // This is a plain exception thrown from an async body, not a CommandError; the
                 // dispatcher turns it into an IO_ERROR reply.
                 throw std::runtime_error("task panicked");
               }});
    table.add({"any_json", Mode::Sync, {arg("value", ArgType::Json)}, [](const Args& a) {
                 // A Json-typed argument is handed back unchanged, whatever JSON value it holds.
                 return ordered_json(a.value("value"));
               }});
  }

  CommandTable table;
  // Atomic because command bodies may run on the dispatcher's own threads rather than the test
  // thread.
  std::atomic<int> bodies_run{0};
};

TEST_F(BridgeTest, ArgumentRejectionsNameKeyAndCommandAndSkipTheBody) {
  Dispatcher d(table);
  struct Case {
    json args;
    std::string text;
  };
  // Each expected text names the offending key and the command. A negative number fails the
  // Unsigned check as a value error, not a type error. An array as the whole argument set reads as
  // having no keys, so the required `text` is missing.
  const Case cases[] = {
      {json::object(), "invalid args `text` for command `echo`: command echo missing required key text"},
      {{{"text", 5}}, "invalid args `text` for command `echo`: invalid type: integer `5`, expected a string"},
      {{{"text", nullptr}}, "invalid args `text` for command `echo`: invalid type: null, expected a string"},
      {{{"text", "a"}, {"count", -1}},
       "invalid args `count` for command `echo`: invalid value: integer `-1`, expected u64"},
      {{{"text", "a"}, {"flag", "yes"}},
       "invalid args `flag` for command `echo`: invalid type: string \"yes\", expected a boolean"},
      {json::array(), "invalid args `text` for command `echo`: command echo missing required key text"},
  };
  for (const auto& c : cases) {
    Reply r = d.invoke_and_wait("echo", c.args);
    EXPECT_EQ(r.kind, Reply::Kind::Rejected) << c.args;
    EXPECT_EQ(r.text, c.text);
  }
  // None of the six calls reached the body, so every check ran before it.
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(BridgeTest, NullOptionalIsMissingAndUnknownKeysAreIgnored) {
  Dispatcher d(table);
  // A null optional counts as missing, and an undeclared key such as `extra` is dropped without
  // error.
  Reply with_null = d.invoke_and_wait("echo", {{"text", "hi"}, {"count", nullptr}, {"flag", nullptr}, {"extra", 1}});
  Reply without = d.invoke_and_wait("echo", {{"text", "hi"}});
  ASSERT_TRUE(with_null.ok());
  // Comparing the serialised text also checks the key order: text, count, flagGiven.
  EXPECT_EQ(with_null.to_json_text(), without.to_json_text());
  EXPECT_EQ(with_null.to_json_text(), R"({"text":"hi","count":null,"flagGiven":false})");
}

TEST_F(BridgeTest, JsonArgumentKeepsAnyValueIncludingNull) {
  Dispatcher d(table);
  EXPECT_EQ(d.invoke_and_wait("any_json", {{"value", nullptr}}).to_json_text(), "null");
  EXPECT_EQ(d.invoke_and_wait("any_json", {{"value", {{"a", {1, 2}}}}}).to_json_text(), R"({"a":[1,2]})");
  // A required Json key may hold null but may not be missing.
  EXPECT_EQ(d.invoke_and_wait("any_json", json::object()).kind, Reply::Kind::Rejected);
}

TEST_F(BridgeTest, UnknownAndCaseDifferentNamesAreNotFound) {
  Dispatcher d(table);
  // Names must match byte for byte: letter case, a trailing blank and the empty name all fail
  // lookup.
  for (const char* name : {"nope", "Echo", "ECHO", "echo ", ""}) {
    Reply r = d.invoke_and_wait(name, {{"text", "x"}});
    EXPECT_EQ(r.kind, Reply::Kind::Rejected) << name;
    EXPECT_EQ(r.text, std::string("command ") + name + " not found");
  }
  // A name that is not UTF-8 is quoted with replacement characters, not thrown on.
  EXPECT_EQ(d.invoke_and_wait("ech\xff", {}).to_json_text(), "\"command ech\xEF\xBF\xBD not found\"");
  // A failed lookup never runs any body, including the echo body counted here.
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(BridgeTest, CommandErrorsKeepKeyOrderAndLeaveUnsetKeysOut) {
  Dispatcher d(table);
  // The reply has only code and message; the unset path and blockerType keys are left out, not
  // written as null.
  EXPECT_EQ(d.invoke_and_wait("fail_plain", {}).to_json_text(),
            R"({"code":"INVALID_PATH","message":"Path is required."})");
  EXPECT_EQ(d.invoke_and_wait("fail_blocked", {}).to_json_text(),
            R"({"code":"EPERM","message":"Blocked.","path":"/x/y","blockerType":"read-only"})");
}

TEST_F(BridgeTest, AsyncBodyThatThrowsAnswersIoError) {
  Dispatcher d(table);
  Reply r = d.invoke_and_wait("async_crash", {});
  // The async body's exception text becomes the message, and the code is IO_ERROR.
  EXPECT_EQ(r.to_json_text(), R"({"code":"IO_ERROR","message":"task panicked"})");
}

// `slow` holds the one sync worker until `opener` lets it go, and `fast` is queued behind it. If
// sync commands ran at the same time, `fast` would push 2 before `slow` pushed 1.
TEST(DispatcherOrder, SyncCommandsRunOneAtATimeInArrivalOrderWhileAsyncRunAlongside) {
  CommandTable table;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::vector<int> order;
  std::mutex m;
  table.add({"slow", Mode::Sync, {}, [&](const Args&) {
               released.wait();
               std::lock_guard l(m);
               order.push_back(1);
               return ordered_json(nullptr);
             }});
  table.add({"fast", Mode::Sync, {}, [&](const Args&) {
               std::lock_guard l(m);
               order.push_back(2);
               return ordered_json(nullptr);
             }});
  // Runs while "slow" still holds the sync worker, then lets it finish.
  table.add({"opener", Mode::Async, {}, [&](const Args&) {
               release.set_value();
               return ordered_json(true);
             }});
  Dispatcher d(table);
  std::promise<void> slow_done, fast_done;
  // invoke returns at once and reports through the callback, so both sync commands are queued
  // before opener runs.
  d.invoke("slow", json::object(), [&](Reply) { slow_done.set_value(); });
  d.invoke("fast", json::object(), [&](Reply) { fast_done.set_value(); });
  // This call returns only if async commands skip the sync queue. Queued behind `slow`, opener
  // would wait on `slow`, and `slow` would wait on opener.
  EXPECT_TRUE(d.invoke_and_wait("opener", {}).ok());
  // The wait has a time limit, so a stuck queue fails the test instead of hanging it.
  ASSERT_EQ(fast_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  slow_done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// ENOENT maps to NOT_FOUND, EACCES and EPERM to PERMISSION_DENIED, and every other case here to
// IO_ERROR. The message is the system text followed by the number, for example "No such file or
// directory (os error 2)" on Linux.
TEST(OsErrorConversion, MapsKindsAndKeepsTheSystemText) {
  struct Case {
    int err;
    const char* code;
  };
  const Case cases[] = {{ENOENT, "NOT_FOUND"}, {EACCES, "PERMISSION_DENIED"}, {EPERM, "PERMISSION_DENIED"},
                        {EEXIST, "IO_ERROR"},  {ENOSPC, "IO_ERROR"},          {EROFS, "IO_ERROR"}};
  for (const auto& c : cases) {
    CommandError e = os_error(std::error_code(c.err, std::generic_category()));
    EXPECT_EQ(e.code(), c.code) << c.err;
    EXPECT_EQ(e.message(), std::generic_category().message(c.err) + " (os error " + std::to_string(c.err) + ")");
  }
}

TEST(EventHubTest, AFailingTransportNeitherThrowsNorStarvesOthers) {
  struct Throwing : EventSink {
    void deliver(const std::string&, const std::string&) override { throw std::runtime_error("gone"); }
  };
  struct Recording : EventSink {
    std::vector<std::string> got;
    void deliver(const std::string& name, const std::string& payload) override { got.push_back(name + " " + payload); }
  };
  EventHub hub;
  auto recorder = std::make_shared<Recording>();
  // The throwing sink is attached first. The recorder still gets the event, and emit itself does
  // not throw.
  hub.attach(std::make_shared<Throwing>());
  hub.attach(recorder);
  ordered_json payload;
  payload["b"] = 1;
  payload["a"] = "\xff";  // invalid UTF-8 is replaced, not fatal
  hub.emit("session-ended", payload);
  ASSERT_EQ(recorder->got.size(), 1u);
  // The payload keeps its insertion order (b before a), and the invalid byte becomes the UTF-8
  // replacement character.
  EXPECT_EQ(recorder->got[0], "session-ended {\"b\":1,\"a\":\"\xEF\xBF\xBD\"}");
  // After detach, later events no longer reach the recorder.
  hub.detach(recorder);
  hub.emit("x", nullptr);
  EXPECT_EQ(recorder->got.size(), 1u);
}

}  // namespace
}  // namespace brimvale

namespace brimvale {
namespace {

// Before the program ends: nothing new starts, and the running command is waited for.
TEST(DispatcherEnding, RefusesNewCommandsAndWaitsForRunningOnes) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  CommandTable table;
  table.add({"slow", Mode::Async, {}, [&](const Args&) {
               started.set_value();
               released.wait();
               return ordered_json("done");
             }});
  Dispatcher dispatcher(table);
  // The first call runs on another thread because invoke_and_wait blocks until `slow` returns.
  auto first = std::async(std::launch::async, [&] { return dispatcher.invoke_and_wait("slow", json::object()); });
  // Waiting for `started` makes stop_accepting come while the body is surely running.
  started.get_future().wait();
  dispatcher.stop_accepting();
  const Reply refused = dispatcher.invoke_and_wait("slow", json::object());
  EXPECT_EQ(refused.kind, Reply::Kind::Rejected);
  // A zero timeout only checks the current state: the dispatcher is busy, so the answer is false.
  EXPECT_FALSE(dispatcher.wait_idle(std::chrono::milliseconds(0)));
  release.set_value();
  EXPECT_TRUE(dispatcher.wait_idle(std::chrono::seconds(20)));
  // The command that was already running still completes with its own reply after stop_accepting.
  EXPECT_EQ(first.get().value, "done");
}

}  // namespace
}  // namespace brimvale
