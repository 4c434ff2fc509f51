/*
 * Turns the page's window operation and edge names into enums by exact, case-sensitive lookup, and
 * runs one window message through a WindowControls. The outcome becomes a reply envelope with
 * exactly one key: result, rejected or error.
 */
#include "shell/window_ops.h"

#include <array>
#include <utility>

namespace brimvale::shell {

std::optional<WindowOp> parse_window_op(const std::string& name) {
  static const std::array<std::pair<const char*, WindowOp>, 6> ops = {{
      {"minimize", WindowOp::Minimize},
      {"toggleMaximize", WindowOp::ToggleMaximize},
      {"isMaximized", WindowOp::IsMaximized},
      {"close", WindowOp::Close},
      {"startDrag", WindowOp::StartDrag},
      {"startResize", WindowOp::StartResize},
  }};
  for (const auto& [n, op] : ops) {
    // A linear search over six names: "minimize" matches, "Minimize" does not.
    if (name == n) return op;
  }
  return std::nullopt;
}

std::optional<ResizeEdge> parse_resize_edge(const std::string& name) {
  static const std::array<std::pair<const char*, ResizeEdge>, 8> edges = {{
      {"North", ResizeEdge::North},
      {"South", ResizeEdge::South},
      {"East", ResizeEdge::East},
      {"West", ResizeEdge::West},
      {"NorthEast", ResizeEdge::NorthEast},
      {"NorthWest", ResizeEdge::NorthWest},
      {"SouthEast", ResizeEdge::SouthEast},
      {"SouthWest", ResizeEdge::SouthWest},
  }};
  for (const auto& [n, edge] : edges) {
    if (name == n) return edge;
  }
  return std::nullopt;
}

}  // namespace brimvale::shell

namespace brimvale::shell {

std::string run_window_message(WindowControls& controls, const std::string& op_name, const std::string& edge_name) {
  nlohmann::ordered_json envelope;
  const auto op = parse_window_op(op_name);
  // The edge is parsed for every operation and passed to run whenever it is given, not only for
  // startResize; an empty name gives nothing.
  const auto edge = parse_resize_edge(edge_name);
  if (!op) {
    envelope["rejected"] = "window operation " + op_name + " not found";
  } else if (*op == WindowOp::StartResize && !edge) {
    envelope["rejected"] = "window operation startResize needs an edge (North, SouthEast, ...)";
  } else {
    try {
      // Only exceptions derived from std::exception become WINDOW_ERROR.
      envelope["result"] = controls.run(*op, edge);
    } catch (const std::exception& e) {
      envelope["error"] = {{"code", "WINDOW_ERROR"}, {"message", e.what()}};
    }
  }
  // ordered_json keeps the key order, and invalid UTF-8 in an echoed op name is replaced rather
  // than thrown: op "fly" gives {"rejected":"window operation fly not found"}.
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace brimvale::shell
