/*
 * Deleters and unique_ptr aliases that release GLib objects, errors, strings and variants when
 * they leave scope, plus ErrorSlot, which owns a GError filled through an out-parameter.
 */
#pragma once
#include <glib-object.h>

#include <memory>

namespace brimvale::platform {

// Owning handles for GLib allocations, so that every early return releases them.
struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GVariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Collects a GError out-parameter: `call(..., err.out())`.
class ErrorSlot {
public:
  // GLib expects the GError slot to be null before a call, so use a fresh ErrorSlot for each call.
  GError** out() { return &raw_; }
  ~ErrorSlot() {
    if (raw_) g_error_free(raw_);
  }
  explicit operator bool() const { return raw_ != nullptr; }
  // Gives an empty string instead of null when no error was set, so the result can build a
  // std::string directly.
  const char* message() const { return raw_ ? raw_->message : ""; }

private:
  GError* raw_ = nullptr;
};

}  // namespace brimvale::platform
