// The page-message parser and the reply scripts built from what it accepts: any text either
// parses into one message or is refused, and a script never lets a payload out of its
// string literal.
#include "fuzz_support.h"
#include "shell/page_messages.h"

namespace {

using brimvale::fuzz::require;

void check_literal(const std::string& literal) {
  require(literal.size() >= 2 && literal.front() == '"' && literal.back() == '"', "literal is quoted");
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(literal[i]);
    require(c >= 0x20 && c < 0x7f, "literal is printable ASCII", literal);
    if (c == '\\') {
      ++i;  // the escaped character
      continue;
    }
    require(c != '"', "no bare quote inside the literal", literal);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = brimvale::fuzz::as_text(data, size);
  const auto message = brimvale::shell::parse_page_message(text);
  check_literal(brimvale::shell::js_string_literal(text));
  if (!message) return 0;
  using Kind = brimvale::shell::PageMessage::Kind;
  if (message->kind == Kind::Invoke) {
    // Echo the message back as a rejection, the way an unknown command is answered.
    brimvale::Reply reply;
    reply.kind = brimvale::Reply::Kind::Rejected;
    reply.text = message->name;
    const std::string envelope = brimvale::shell::reply_envelope(reply);
    const std::string script = brimvale::shell::reply_script(message->id, envelope);
    const std::string literal = brimvale::shell::js_string_literal(envelope);
    require(script.find(literal) != std::string::npos, "the reply script carries the envelope literal");
    check_literal(literal);
  }
  if (message->kind == Kind::Window) check_literal(brimvale::shell::js_string_literal(message->edge));
  return 0;
}
