#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace brimvale::shell {

// The window operations of the interface's own title bar (the window has no system
// decorations). They are the shell's own calls, beside the command table.
enum class WindowOp { Minimize, ToggleMaximize, IsMaximized, Close, StartDrag, StartResize };
enum class ResizeEdge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

std::optional<WindowOp> parse_window_op(const std::string& name);
std::optional<ResizeEdge> parse_resize_edge(const std::string& name);

class WindowControls {
public:
  virtual ~WindowControls() = default;
  // The result for the page: null, or a boolean for IsMaximized.
  virtual nlohmann::json run(WindowOp op, std::optional<ResizeEdge> edge) = 0;
};

// Browser mode: there is no window to move, so every operation does nothing.
class NoWindowControls : public WindowControls {
public:
  nlohmann::json run(WindowOp op, std::optional<ResizeEdge>) override {
    return op == WindowOp::IsMaximized ? nlohmann::json(false) : nlohmann::json(nullptr);
  }
};

}  // namespace brimvale::shell

namespace brimvale::shell {

// Runs one window message of the page and returns its reply envelope (see page_messages.h):
// an unknown operation or edge is refused, a failing window call is a WINDOW_ERROR.
std::string run_window_message(WindowControls& controls, const std::string& op, const std::string& edge);

}  // namespace brimvale::shell
