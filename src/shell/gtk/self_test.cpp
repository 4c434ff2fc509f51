#include "shell/gtk/self_test.h"

#include "appdata/identity.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace brimvale::shell {

namespace {

constexpr int kTickMs = 200;
constexpr int kStageLimitTicks = 300;  // a minute per stage, then give up
constexpr const char* kOutsideUrl = "https://example.com/brimvale-self-test";

constexpr const char* kProbe = R"JS(JSON.stringify({
  transport: document.documentElement.dataset.transport || '',
  origin: location.origin,
  name: document.querySelector('[data-testid=app-name]')?.textContent || '',
  version: document.documentElement.dataset.appVersion || '',
  platform: document.documentElement.dataset.platform || '',
  started: !document.getElementById('loading-screen'),
  userAgent: navigator.userAgent,
  evalBlocked: (() => { try { eval('1'); return false; } catch (e) { return true; } })()
}))JS";

// Callbacks of asynchronous WebKit calls carry this, so a late one finds out that the
// self-test is gone instead of touching it.
struct Pending {
  SelfTest* self;
  std::shared_ptr<bool> alive;
};

}  // namespace

void RecordingOpener::open_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  std::cout << "self-test: system browser asked for " << url << std::endl;
}
void RecordingOpener::open_path(const std::filesystem::path& path) { open_url(path.string()); }
void RecordingOpener::reveal(const std::filesystem::path& path) { open_url(path.string()); }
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
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view_), TRUE);
  timer_ = g_timeout_add(kTickMs, tick, this);
}

SelfTest::~SelfTest() {
  *alive_ = false;
  if (timer_ != 0) g_source_remove(timer_);
}

gboolean SelfTest::tick(gpointer self) {
  static_cast<SelfTest*>(self)->step();
  return G_SOURCE_CONTINUE;
}

void SelfTest::finish(int code, const std::string& message) {
  exit_code_ = code;
  stage_ = Stage::Done;
  std::cout << "self-test: " << (code == 0 ? "" : "FAILED: ") << message << std::endl;
  gtk_main_quit();
}

void SelfTest::step() {
  if (stage_ == Stage::Done || busy_) return;
  if (++ticks_ > kStageLimitTicks) return finish(1, "timed out waiting for the page");
  switch (stage_) {
    case Stage::WaitPage:
    case Stage::CheckStayed: probe(); break;
    case Stage::Screenshot:
      if (ticks_ >= 3) take_screenshot();  // let the first paint of the content land
      break;
    case Stage::Navigate: {
      const std::string script = std::string("location.href = '") + kOutsideUrl + "';";
      webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      stage_ = Stage::WaitBrowser;
      ticks_ = 0;
      break;
    }
    case Stage::WaitBrowser:
      if (opener_->saw(kOutsideUrl)) {
        stage_ = Stage::CheckStayed;
        ticks_ = 0;
      }
      break;
    case Stage::Done: break;
  }
}

void SelfTest::probe() {
  busy_ = true;
  webkit_web_view_evaluate_javascript(
      view_, kProbe, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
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
  const auto page = nlohmann::json::parse(json, nullptr, false);
  if (!page.is_object()) return;  // still loading
  const bool shows_app = page.value("origin", "") == "brimvale://app" && page.value("transport", "") == "gtk" &&
                         page.value("name", "") == kProductName && page.value("version", "") == kAppVersion &&
                         page.value("started", false);
  if (stage_ == Stage::WaitPage && shows_app) {
    std::cout << "self-test: page shows " << page.value("name", "") << " " << page.value("version", "") << " ("
              << page.value("platform", "") << ") over the " << page.value("transport", "") << " bridge" << std::endl;
    std::cout << "self-test: user agent " << page.value("userAgent", "") << std::endl;
    std::cout << "self-test: content policy " << (page.value("evalBlocked", false) ? "blocks" : "allows") << " eval"
              << std::endl;
    stage_ = Stage::Screenshot;
    ticks_ = 0;
  } else if (stage_ == Stage::CheckStayed) {
    if (!shows_app) return finish(1, "the page left the app after an outside navigation: " + json);
    finish(0, "outside navigation refused; the page stayed and the system browser was asked");
  }
}

void SelfTest::take_screenshot() {
  busy_ = true;
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  std::cout << "self-test: window " << width << "x" << height << " title \"" << gtk_window_get_title(window_)
            << "\" decorated=" << (gtk_window_get_decorated(window_) ? 1 : 0)
            << " resizable=" << (gtk_window_get_resizable(window_) ? 1 : 0) << std::endl;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkPixbuf* shot = gdk_window ? gdk_pixbuf_get_from_window(gdk_window, 0, 0, width, height) : nullptr;
  if (shot == nullptr) return finish(1, "could not capture the window");
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(shot, screenshot_.c_str(), "png", &error, nullptr);
  g_object_unref(shot);
  if (!saved) {
    const std::string why = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return finish(1, "could not save the screenshot: " + why);
  }
  std::cout << "self-test: screenshot " << screenshot_.string() << std::endl;
  busy_ = false;
  stage_ = Stage::Navigate;
  ticks_ = 0;
}

}  // namespace brimvale::shell
