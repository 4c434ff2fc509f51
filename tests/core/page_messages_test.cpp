/*
 * Tests the page-to-host message bridge. parse_page_message turns JSON text into one of three
 * PageMessage kinds, reply_envelope wraps a Reply as result, error or rejected, and
 * js_string_literal, reply_script and event_script build script text that hands replies and events
 * back to the page. run_window_message maps an operation name and edge text onto a WindowControls,
 * turning exceptions into errors and unknown input into rejections.
 */
#include "shell/page_messages.h"
#include "shell/window_ops.h"

#include <gtest/gtest.h>

namespace brimvale::shell {
namespace {

using nlohmann::json;

TEST(PageMessages, ReadsTheThreeKindsAndRefusesTheRest) {
  // An invoke needs a non-negative integer id and a string name; args passes through as given.
  auto invoke = parse_page_message(R"({"kind":"invoke","id":7,"name":"get_app_info","args":{"a":1}})");
  ASSERT_TRUE(invoke);
  EXPECT_EQ(invoke->kind, PageMessage::Kind::Invoke);
  EXPECT_EQ(invoke->id, 7u);
  EXPECT_EQ(invoke->name, "get_app_info");
  EXPECT_EQ(invoke->args, json({{"a", 1}}));

  auto window = parse_page_message(R"({"kind":"window","id":8,"op":"startResize","edge":"SouthEast"})");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->kind, PageMessage::Kind::Window);
  EXPECT_EQ(window->name, "startResize");
  EXPECT_EQ(window->edge, "SouthEast");

  auto ready = parse_page_message(R"({"kind":"ready"})");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->kind, PageMessage::Kind::Ready);

  // Refused inputs: empty or non-JSON text, a non-object, a missing or negative id, a missing or
  // non-string name, a window message without an op, an unknown kind and a missing kind.
  for (const char* bad :
       {"", "not json", "[]", R"({"kind":"invoke","name":"x"})", R"({"kind":"invoke","id":-1,"name":"x"})",
        R"({"kind":"invoke","id":1})", R"({"kind":"invoke","id":1,"name":5})", R"({"kind":"window","id":1})",
        R"({"kind":"other","id":1})", R"({"id":1,"name":"x"})"}) {
    EXPECT_FALSE(parse_page_message(bad)) << bad;
  }
}

TEST(PageMessages, EnvelopesCarryResultErrorOrRejection) {
  // A default Reply is a result, so only the value is set here.
  Reply ok;
  ok.value = json{{"b", 1}};
  EXPECT_EQ(reply_envelope(ok), R"({"result":{"b":1}})");
  Reply error;
  error.kind = Reply::Kind::Error;
  error.value = nlohmann::ordered_json{{"code", "INVALID_COLOR"}, {"message", "m"}};
  EXPECT_EQ(reply_envelope(error), R"({"error":{"code":"INVALID_COLOR","message":"m"}})");
  Reply rejected;
  rejected.kind = Reply::Kind::Rejected;
  rejected.text = "command nope not found";
  EXPECT_EQ(reply_envelope(rejected), R"({"rejected":"command nope not found"})");
}

TEST(PageMessages, NoPayloadCanBreakOutOfTheScript) {
  // Each payload tries to end the string early, split the script line, close a script tag, or
  // smuggle line separators, multibyte text or a NUL.
  const std::string hostile[] = {
      "\"); alert(1); (\"",
      "\\\"); alert(1); //",
      "line\nbreak\r\n",
      "</script><script>alert(1)</script>",
      "sep\xE2\x80\xA8"
      "and\xE2\x80\xA9",               // U+2028, U+2029
      "caf\xC3\xA9 \xF0\x9F\x98\x80",  // é and an emoji
      std::string("nul\0byte", 8),
  };
  for (const auto& text : hostile) {
    const std::string literal = js_string_literal(text);
    // Every output byte must be printable ASCII, so control characters, line separators and all
    // non-ASCII bytes have to come out as escapes.
    for (unsigned char c : literal) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte " << int(c) << " in " << literal;
    }
    // The literal starts and ends the string itself and reads back as the same text.
    ASSERT_GE(literal.size(), 2u);
    EXPECT_EQ(literal.front(), '"');
    EXPECT_EQ(literal.back(), '"');
    // Parsing the literal as JSON must give back the exact input, embedded NUL included, so the
    // escaping is both JSON-compatible and lossless.
    EXPECT_EQ(json::parse(literal).get<std::string>(), text);
  }
  // Invalid UTF-8 is replaced, not passed through.
  EXPECT_EQ(js_string_literal("bad\xFF"), "\"bad\\ufffd\"");

  // The envelope is embedded as a string literal, so its inner quote is escaped twice: once in the
  // JSON, then the backslash and quote again in the literal. The leading window.__brimvale check
  // makes the call do nothing on a page without the bridge.
  EXPECT_EQ(reply_script(3, R"({"result":"a\"b"})"),
            R"(window.__brimvale&&window.__brimvale.onReply(3,"{\"result\":\"a\\\"b\"}");)");
  EXPECT_EQ(event_script("update-progress", R"({"percent":5})"),
            R"(window.__brimvale&&window.__brimvale.onEvent("update-progress","{\"percent\":5}");)");
}

// Close throws, so the test can see exceptions become WINDOW_ERROR; IsMaximized answers true and
// every other op null, and the last op and edge are recorded.
class RecordingControls : public WindowControls {
public:
  json run(WindowOp op, std::optional<ResizeEdge> edge) override {
    if (op == WindowOp::Close) throw std::runtime_error("cannot close");
    last_op = op;
    last_edge = edge;
    return op == WindowOp::IsMaximized ? json(true) : json(nullptr);
  }
  std::optional<WindowOp> last_op;
  std::optional<ResizeEdge> last_edge;
};

TEST(WindowMessages, RunKnownOperationsAndRefuseUnknownOnes) {
  RecordingControls controls;
  EXPECT_EQ(run_window_message(controls, "isMaximized", ""), R"({"result":true})");
  EXPECT_EQ(run_window_message(controls, "startResize", "NorthWest"), R"({"result":null})");
  EXPECT_EQ(controls.last_edge, ResizeEdge::NorthWest);
  EXPECT_EQ(run_window_message(controls, "close", ""), R"({"error":{"code":"WINDOW_ERROR","message":"cannot close"}})");
  // Edge names are case-sensitive: "northwest" is rejected, with a hint listing example edges.
  EXPECT_EQ(run_window_message(controls, "startResize", "northwest"),
            R"x({"rejected":"window operation startResize needs an edge (North, SouthEast, ...)"})x");
  EXPECT_EQ(run_window_message(controls, "fullscreen", ""), R"({"rejected":"window operation fullscreen not found"})");

  // Without a window, isMaximized answers false and other operations succeed with null.
  NoWindowControls none;  // browser mode
  EXPECT_EQ(run_window_message(none, "isMaximized", ""), R"({"result":false})");
  EXPECT_EQ(run_window_message(none, "minimize", ""), R"({"result":null})");
}

}  // namespace
}  // namespace brimvale::shell
