#pragma once

// The scripts the window runs in its page. Each is a file in src/shell/gtk/scripts, compiled
// in beside the interface files (cmake/GenerateUiAssets.cmake) as the file's text with a
// terminating NUL, so they stay plain JavaScript that editors and linters can read.
extern "C" {
// relay.js: bridge world, relays the page's posts to the message handler.
extern const char brimvale_page_script_relay[];
// marker.js: page world, tells the page's transport it runs inside the window.
extern const char brimvale_page_script_marker[];
// self_test_probe.js: what the page shows, as JSON.
extern const char brimvale_page_script_self_test_probe[];
// self_test_frames.js: function body that resolves after two animation frames.
extern const char brimvale_page_script_self_test_frames[];
}
