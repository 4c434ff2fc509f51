/*
 * Parses the JSON messages the page posts and builds the scripts that answer it. Three kinds are
 * accepted: "ready", which needs nothing else, and "invoke" and "window", which both need an
 * unsigned id; anything malformed gives nullopt. Replies and events travel as JSON text wrapped in
 * a JavaScript string literal and passed to window.__brimvale's onReply or onEvent, called only
 * when that object exists.
 */
#include "shell/page_messages.h"

namespace brimvale::shell {

using nlohmann::json;

std::optional<PageMessage> parse_page_message(std::string_view text) {
  // Parses without exceptions; invalid JSON yields a discarded value, which is not an object.
  json doc = json::parse(text, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  const auto kind = doc.find("kind");
  if (kind == doc.end() || !kind->is_string()) return std::nullopt;
  PageMessage m;
  if (*kind == "ready") {
    m.kind = PageMessage::Kind::Ready;
    return m;
  }
  const auto id = doc.find("id");
  // Only non-negative integers pass: 3 is accepted, -3 and 3.5 are rejected.
  if (id == doc.end() || !id->is_number_unsigned()) return std::nullopt;
  m.id = id->get<std::uint64_t>();
  if (*kind == "invoke") {
    const auto name = doc.find("name");
    if (name == doc.end() || !name->is_string()) return std::nullopt;
    m.kind = PageMessage::Kind::Invoke;
    m.name = name->get<std::string>();
    // Args of any JSON type are taken as given; when absent, the field keeps its default.
    if (auto args = doc.find("args"); args != doc.end()) m.args = *args;
    return m;
  }
  if (*kind == "window") {
    const auto op = doc.find("op");
    if (op == doc.end() || !op->is_string()) return std::nullopt;
    m.kind = PageMessage::Kind::Window;
    m.name = op->get<std::string>();
    // An edge that is not a string is ignored rather than rejecting the message.
    if (auto edge = doc.find("edge"); edge != doc.end() && edge->is_string()) m.edge = edge->get<std::string>();
    return m;
  }
  return std::nullopt;
}

std::string reply_envelope(const Reply& reply) {
  nlohmann::ordered_json envelope;
  switch (reply.kind) {
    case Reply::Kind::Ok: envelope["result"] = reply.value; break;
    case Reply::Kind::Error: envelope["error"] = reply.value; break;
    case Reply::Kind::Rejected: envelope["rejected"] = reply.text; break;
  }
  // Invalid UTF-8 is replaced with U+FFFD instead of throwing.
  return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string js_string_literal(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string reply_script(std::uint64_t id, std::string_view envelope_json) {
  return "window.__brimvale&&window.__brimvale.onReply(" + std::to_string(id) + "," + js_string_literal(envelope_json) +
         ");";
}

std::string event_script(std::string_view name, std::string_view payload_json) {
  return "window.__brimvale&&window.__brimvale.onEvent(" + js_string_literal(name) + "," +
         js_string_literal(payload_json) + ");";
}

}  // namespace brimvale::shell
