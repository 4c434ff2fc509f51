#pragma once
#include <glib-object.h>

#include <utility>

namespace brimvale::shell {

// A signal handler that is disconnected when this goes away, so no callback can reach a
// destroyed C++ object. Holds a reference so the instance outlives the connection.
class SignalConnection {
public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
      : instance_(g_object_ref(instance)), id_(g_signal_connect(instance, signal, callback, data)) {}
  ~SignalConnection() { reset(); }
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      reset();
      instance_ = std::exchange(other.instance_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

  void reset() {
    if (instance_ != nullptr) {
      if (id_ != 0 && g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
      g_object_unref(instance_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace brimvale::shell
