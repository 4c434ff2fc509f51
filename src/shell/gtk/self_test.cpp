/*
 * Drives the end-to-end self-test as a stage machine that a GLib timeout ticks every 200 ms. Each
 * tick first checks the stage's deadline, then starts the stage's work unless an asynchronous step
 * is still out. Probing the page and waiting for its animation frames use WebKit's asynchronous
 * JavaScript calls, whose callbacks carry a Pending with the shared alive flag, so they do nothing
 * once the SelfTest is destroyed. After the page's frames, a window tick callback counts window
 * frames, then the window is captured and judged by looks_painted; a blank capture is kept and the
 * Paint stage retried. A navigation to an outside address must then reach the RecordingOpener
 * while the page keeps showing the app, and finish records the exit code and quits the GTK main
 * loop.
 */
#include "shell/gtk/self_test.h"

#include "appdata/identity.h"
#include "shell/gtk/page_scripts.h"
#include "util/json_strict.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <unordered_map>

namespace brimvale::shell {

namespace {

// At 200 ms a tick, the 60 s stage limit allows about 300 ticks and the 30 s paint limit about
// 150.
constexpr int kTickMs = 200;
// Generous: on a busy machine the web process can take long to start and to paint.
constexpr gint64 kStageLimitUs = 60 * G_USEC_PER_SEC;
// From the page showing the app to a capture that does not look blank.
constexpr gint64 kPaintLimitUs = 30 * G_USEC_PER_SEC;
// Window frames to let pass after the page's own frames: by the second one's start, the
// first one has been drawn on the window.
constexpr int kWindowFrames = 2;
// WaitBrowser compares the opener's recorded strings with this one exactly, so the URL handed to
// the opener must equal it character for character.
constexpr const char* kOutsideUrl = "https://example.com/brimvale-self-test";

// Callbacks of asynchronous WebKit calls carry this, so a late one finds out that the
// self-test is gone instead of touching it.
struct Pending {
  // Raw pointer, used only after alive has been checked.
  SelfTest* self;
  // Shares the SelfTest's alive_ flag, which the destructor sets to false.
  std::shared_ptr<bool> alive;
};

// The bar the end-to-end test holds the screenshot to: no single colour covers 99% of it,
// and it has at least 16 colours. Before its first paint the window shows its background
// colour alone.
bool looks_painted(GdkPixbuf* shot) {
  // Only 8-bit samples with at least three channels are read; any other layout counts as not
  // painted, so capture tries again on a later tick.
  if (gdk_pixbuf_get_bits_per_sample(shot) != 8 || gdk_pixbuf_get_n_channels(shot) < 3) return false;
  const int width = gdk_pixbuf_get_width(shot);
  const int height = gdk_pixbuf_get_height(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  // Key packs red, green and blue into 24 bits, e.g. (0x12, 0x12, 0x12) becomes 0x121212; any
  // fourth channel is ignored.
  std::unordered_map<std::uint32_t, std::size_t> counts;
  for (int y = 0; y < height; ++y) {
    // The offset is computed in ptrdiff_t so y times stride is not limited to int.
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      ++counts[(std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]];
    }
  }
  std::size_t dominant = 0;
  for (const auto& [colour, count] : counts) dominant = std::max(dominant, count);
  const auto total = static_cast<double>(width) * height;
  // For a 1920x1080 capture (2,073,600 pixels) the most common colour must cover fewer than
  // 2,052,864 pixels; a zero-sized capture fails through total > 0.
  return total > 0 && counts.size() >= 16 && static_cast<double>(dominant) / total < 0.99;
}

// On failure why gets the GError's message, copied into the string before the error is freed.
bool save_png(GdkPixbuf* shot, const std::filesystem::path& file, std::string& why) {
  GError* error = nullptr;
  if (gdk_pixbuf_save(shot, file.c_str(), "png", &error, nullptr)) return true;
  why = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return false;
}

}  // namespace

// The mutex guards opened_ between recording here and lookups in saw.
void RecordingOpener::open_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  std::cout << "self-test: system browser asked for " << url << std::endl;
}
// Paths and reveals are recorded as their path strings, so saw matches them like URLs.
void RecordingOpener::open_path(const std::filesystem::path& path) { open_url(path.string()); }
void RecordingOpener::reveal(const std::filesystem::path& path) { open_url(path.string()); }
// Linear scan with exact string comparison.
bool RecordingOpener::saw(const std::string& url) const {
  std::lock_guard lock(mutex_);
  for (const auto& u : opened_) {
    if (u == url) return true;
  }
  return false;
}

SelfTest::SelfTest(GtkWindow* window, WebKitWebView* view, std::filesystem::path screenshot,
                   std::shared_ptr<RecordingOpener> opener)
    : window_(window), view_(view), screenshot_(std::move(screenshot)), opener_(std::move(opener)) {
  // Page console messages go to stdout next to the "self-test:" lines.
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view_), TRUE);
  enter(Stage::WaitPage);
  // The timer holds this as a raw pointer; the destructor removes the source, so tick never runs
  // on a destroyed object.
  timer_ = g_timeout_add(kTickMs, tick, this);
}

// alive_ turns false first, so a WebKit callback that arrives later frees its Pending without
// touching this object.
SelfTest::~SelfTest() {
  *alive_ = false;
  if (timer_ != 0) g_source_remove(timer_);
  if (frame_callback_ != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(window_), frame_callback_);
  if (last_blank_ != nullptr) g_object_unref(last_blank_);
}

gboolean SelfTest::tick(gpointer self) {
  static_cast<SelfTest*>(self)->step();
  return G_SOURCE_CONTINUE;
}

// Paint gets 30 s and every other stage 60 s, counted from entry: entering Paint at 5 s gives a
// deadline of 35 s.
void SelfTest::enter(Stage stage) {
  stage_ = stage;
  stage_deadline_ = g_get_monotonic_time() + (stage == Stage::Paint ? kPaintLimitUs : kStageLimitUs);
}

// Setting Done makes later ticks, probe answers and frame callbacks do nothing; gtk_main_quit ends
// the loop so the caller can read exit_code.
void SelfTest::finish(int code, const std::string& message) {
  exit_code_ = code;
  stage_ = Stage::Done;
  std::cout << "self-test: " << (code == 0 ? "" : "FAILED: ") << message << std::endl;
  gtk_main_quit();
}

// Navigate and WaitBrowser share one message because Navigate moves to WaitBrowser in the same
// tick.
void SelfTest::time_out() {
  switch (stage_) {
    case Stage::WaitPage: return finish(1, "timed out waiting for the page to show the app");
    case Stage::Paint: {
      // No capture ever happened, so the page's or window's frames never came.
      if (blank_captures_ == 0) return finish(1, "timed out waiting for the page to be painted");
      std::string why;
      // The newest blank capture goes to the screenshot path for inspection; a failed save is
      // ignored and the run fails either way.
      if (last_blank_ != nullptr && save_png(last_blank_, screenshot_, why)) {
        std::cout << "self-test: last blank capture saved as " << screenshot_.string() << std::endl;
      }
      return finish(
          1, "the window looked blank (almost one colour) in all " + std::to_string(blank_captures_) + " captures");
    }
    case Stage::Navigate:
    case Stage::WaitBrowser: return finish(1, "timed out waiting for the system browser to be asked");
    case Stage::CheckStayed: return finish(1, "timed out checking that the page stayed");
    case Stage::Done: return;
  }
}

void SelfTest::step() {
  if (stage_ == Stage::Done) return;
  // The clock runs on while an asynchronous step is out, so one that never answers fails
  // the stage instead of hanging the self-test.
  if (g_get_monotonic_time() > stage_deadline_) return time_out();
  // A pending probe or frame wait answers on its own; until then ticks only watch the deadline.
  if (busy_) return;
  switch (stage_) {
    case Stage::WaitPage:
    case Stage::CheckStayed: probe(); break;
    case Stage::Paint: wait_for_page_frames(); break;
    case Stage::Navigate: {
      // Fired without waiting for a result; the stage moves on at once.
      const std::string script = std::string("location.href = '") + kOutsideUrl + "';";
      webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      enter(Stage::WaitBrowser);
      break;
    }
    case Stage::WaitBrowser:
      // Polled once per tick until the opener has recorded the outside URL; CheckStayed then
      // probes the page again.
      if (opener_->saw(kOutsideUrl)) enter(Stage::CheckStayed);
      break;
    case Stage::Done: break;
  }
}

void SelfTest::probe() {
  // Cleared in on_probe, or never if the self-test is gone.
  busy_ = true;
  webkit_web_view_evaluate_javascript(
      view_, brimvale_page_script_self_test_probe, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes ownership of the Pending so it is freed whether or not the SelfTest still exists.
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        // Errors are dropped: a null or non-string result leaves text empty, which on_probe treats
        // as still loading.
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        std::string text;
        if (value != nullptr) {
          if (jsc_value_is_string(value)) {
            gchar* s = jsc_value_to_string(value);
            text = s;
            g_free(s);
          }
          g_object_unref(value);
        }
        if (*pending->alive) pending->self->on_probe(text);
      },
      new Pending{this, alive_});
}

void SelfTest::on_probe(const std::string& json) {
  busy_ = false;
  // Empty or invalid text parses to a non-object; busy_ is already cleared, so the next tick
  // probes again.
  const auto page = util::parse_json_or_discarded(json);
  if (!page.is_object()) return;  // still loading
  // The installer's title bar names the installer.
  const std::string name = page.value("name", "");
  // Either the product name or the product name followed by " Installer" counts.
  const bool named = name == kProductName || name == std::string(kProductName) + " Installer";
  // A missing field takes a default that fails its test, so every listed field must be present and
  // match.
  const bool shows_app = page.value("origin", "") == "brimvale://app" && page.value("transport", "") == "gtk" &&
                         named && page.value("version", "") == kAppVersion && page.value("started", false);
  // In WaitPage a page not yet showing the app is simply probed again on the next tick.
  if (stage_ == Stage::WaitPage && shows_app) {
    std::cout << "self-test: page shows " << page.value("name", "") << " " << page.value("version", "") << " ("
              << page.value("platform", "") << ") over the " << page.value("transport", "") << " bridge" << std::endl;
    std::cout << "self-test: user agent " << page.value("userAgent", "") << std::endl;
    std::cout << "self-test: content policy " << (page.value("evalBlocked", false) ? "blocks" : "allows") << " eval"
              << std::endl;
    enter(Stage::Paint);
  } else if (stage_ == Stage::CheckStayed) {
    // In CheckStayed a single probe decides, and the page's JSON is included in the failure
    // message.
    if (!shows_app) return finish(1, "the page left the app after an outside navigation: " + json);
    finish(0, "outside navigation refused; the page stayed and the system browser was asked");
  }
}

// The page's DOM showing the app says nothing yet about the window: its content reaches
// the window only through the page's rendering and then the window's own drawing.
void SelfTest::wait_for_page_frames() {
  // Stays set through the page frames, the window frames and the capture, until capture or a
  // failed frame wait clears it.
  busy_ = true;
  webkit_web_view_call_async_javascript_function(
      view_, brimvale_page_script_self_test_frames, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Owns the Pending from here on, so it is freed on every path.
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // Success is judged by getting a value back; the error text is only for the log line.
        const bool ok = value != nullptr;
        const std::string why = error ? error->message : "";
        if (value != nullptr) g_object_unref(value);
        if (error != nullptr) g_error_free(error);
        if (*pending->alive) pending->self->on_page_frames(ok, why);
      },
      new Pending{this, alive_});
}

void SelfTest::on_page_frames(bool ok, const std::string& error) {
  // An answer that arrives after the stage has changed is ignored.
  if (stage_ != Stage::Paint) return;
  if (!ok) {
    // Tried again on the next tick, until the stage's time is up.
    if (!reported_frame_error_) std::cout << "self-test: waiting for the page's frames failed: " << error << std::endl;
    reported_frame_error_ = true;
    busy_ = false;
    return;
  }
  // With 2, the first window frame leaves 1 and continues; the second reaches 0 and captures.
  window_frames_left_ = kWindowFrames;
  // The id is kept so the destructor can remove the callback if the self-test ends during the
  // wait.
  frame_callback_ = gtk_widget_add_tick_callback(GTK_WIDGET(window_), window_frame, this, nullptr);
}

gboolean SelfTest::window_frame(GtkWidget*, GdkFrameClock*, gpointer data) {
  auto* self = static_cast<SelfTest*>(data);
  if (--self->window_frames_left_ > 0) return G_SOURCE_CONTINUE;
  // Cleared before capture because returning G_SOURCE_REMOVE removes the callback, so the
  // destructor must not remove it again.
  self->frame_callback_ = 0;
  if (self->stage_ == Stage::Paint) self->capture();
  return G_SOURCE_REMOVE;
}

void SelfTest::capture() {
  int width = 0, height = 0;
  // Captures the whole window from its origin at its current size.
  gtk_window_get_size(window_, &width, &height);
  // Window details are printed once, even when blank captures make this run again.
  if (!reported_window_) {
    std::cout << "self-test: window " << width << "x" << height << " title \"" << gtk_window_get_title(window_)
              << "\" decorated=" << (gtk_window_get_decorated(window_) ? 1 : 0)
              << " resizable=" << (gtk_window_get_resizable(window_) ? 1 : 0) << std::endl;
    reported_window_ = true;
  }
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  // A window without a GdkWindow gives no capture and fails the self-test.
  GdkPixbuf* shot = gdk_window ? gdk_pixbuf_get_from_window(gdk_window, 0, 0, width, height) : nullptr;
  if (shot == nullptr) return finish(1, "could not capture the window");
  if (!looks_painted(shot)) {
    // Not painted yet: the next tick waits for fresh frames and captures again.
    ++blank_captures_;
    // Only the newest blank capture is kept; ownership of shot passes to last_blank_.
    if (last_blank_ != nullptr) g_object_unref(last_blank_);
    last_blank_ = shot;
    busy_ = false;
    return;
  }
  std::string why;
  const bool saved = save_png(shot, screenshot_, why);
  // The painted capture is released once saved; only blank ones are kept.
  g_object_unref(shot);
  if (!saved) return finish(1, "could not save the screenshot: " + why);
  if (blank_captures_ > 0) {
    std::cout << "self-test: the window looked blank in " << blank_captures_ << " capture(s) before this one"
              << std::endl;
  }
  std::cout << "self-test: screenshot " << screenshot_.string() << std::endl;
  busy_ = false;
  // Navigate runs on the next tick, since busy_ is now clear.
  enter(Stage::Navigate);
}

}  // namespace brimvale::shell
