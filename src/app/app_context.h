#pragma once
#include "account/credentials.h"
#include "addons/addon_undo.h"
#include "appdata/build_config.h"
#include "appdata/dev_log.h"
#include "appdata/settings.h"
#include "fs/user_data.h"
#include "game/game_monitor.h"
#include "host/desktop_shell.h"
#include "installer/installer.h"
#include "installer/setup_mode.h"
#include "net/http_proxy.h"
#include "net/zip_download.h"
#include "sources/curseforge/curseforge_client.h"
#include "sources/github/github_client.h"
#include "updater/updater.h"
#include "util/clock.h"
#include "util/events.h"
#include "util/program_exit.h"

namespace brimvale {

// The long-lived state of the application, created once at start-up and handed to the
// commands that need it. Lives until the program ends. Every wait and every reading of the
// time goes through `clock`: the machine's unless the caller (a test) hands in another.
struct AppContext {
  explicit AppContext(BuildConfig cfg, Clock& app_clock = real_clock())
      : clock(app_clock),
        config(std::move(cfg)),
        settings(user_data),
        credentials(user_data, settings, config.backend_url),
        dev_log(user_data, settings, config.dev_log_noise_hosts, clock) {}
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  Clock& clock;
  BuildConfig config;
  EventHub events;
  UserData user_data;
  SettingsStore settings;
  CredentialStore credentials;
  DevLog dev_log;
  AddonUndo addon_undo{user_data, clock};
  HttpProxy http_proxy{config, clock};
  ZipDownloader zip_downloader{config, user_data, clock};
  SetupUiState setup_ui;
  // The executable and arguments of this start; the composition root fills it in.
  StartupRecord startup;
  ProgramExit program_exit;
  UpdateState update_state;
  Updater updater{config, startup, update_state, events, clock};
  Installer installer{setup_ui, settings, startup, events, clock};
  DesktopShell shell;
  GameMonitor game_monitor{events, clock};
  github::GitHubClient github{config, user_data, clock};
  curseforge::CurseForgeClient curseforge{config, clock};
};

}  // namespace brimvale
