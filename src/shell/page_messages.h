#pragma once
#include "bridge/dispatcher.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimvale::shell {

// A message from the page to the core, as both transports carry it:
//   {"kind":"invoke","id":7,"name":"get_app_info","args":{}}
//   {"kind":"window","id":8,"op":"startResize","edge":"SouthEast"}
//   {"kind":"ready"}                      (the page can now take pushed events)
struct PageMessage {
  enum class Kind { Invoke, Window, Ready };
  Kind kind = Kind::Ready;
  std::uint64_t id = 0;
  std::string name;  // command name, or window operation
  nlohmann::json args = nlohmann::json::object();
  std::string edge;  // window resize edge, when given
};

// Nothing for text that is not one of the messages above.
std::optional<PageMessage> parse_page_message(std::string_view text);

// How an invocation settled, for the page: {"result":v} | {"error":{...}} | {"rejected":"text"}.
std::string reply_envelope(const Reply& reply);

// `text` as a JavaScript string literal of ASCII characters only: quotes, backslashes, line
// terminators (including U+2028/U+2029) and all other non-ASCII are escaped, invalid UTF-8
// is replaced, so no payload can end the literal or the statement around it.
std::string js_string_literal(std::string_view text);

// The only scripts the shell evaluates in the page.
std::string reply_script(std::uint64_t id, std::string_view envelope_json);
std::string event_script(std::string_view name, std::string_view payload_json);

}  // namespace brimvale::shell
