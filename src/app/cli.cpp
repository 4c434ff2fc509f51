/*
 * Runs a single command without a window and prints its answer. The name and optional JSON
 * arguments are checked first, then an AppContext and command table are built as for a normal
 * start, and the dispatcher runs the command and waits for its reply. run_list_commands builds the
 * same table only to print its description.
 */
#include "app/cli.h"

#include "app/serve_mode.h"

#include "app/app_context.h"
#include "app/command_registry.h"
#include "app/program_end.h"
#include "bridge/dispatcher.h"
#include "host/scripted_dialogs.h"
#include "installer/setup_mode.h"
#include "util/json_strict.h"

#include <cstdlib>
#include <iostream>

namespace brimvale {

int run_invoke(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "usage: brimvale --invoke NAME ['{json arguments}']\n";
    return 2;
  }
  // With no JSON given the command receives an empty object; arguments after the JSON are ignored.
  nlohmann::json arguments = nlohmann::json::object();
  if (args.size() > 1) {
    try {
      arguments = util::parse_json(args[1]);
    } catch (const std::exception& e) {
      std::cerr << "[Brimvale] the arguments are not valid JSON: " << e.what() << "\n";
      return 2;
    }
  }
  AppContext app(BuildConfig::load());
  app.setup_ui.active = decide_setup_mode_for_process({});
  // No window here: dialogs answer from a file when one is named (scripts, benchmarks).
  if (!attach_dialog_answers(app.shell)) return 2;
  app.startup = startup_record_for_process({});
  CommandTable table = build_command_table(app);
  Dispatcher dispatcher(table);
  // The handler stops new commands as soon as a command asks the program to end, before its reply
  // is printed.
  app.program_exit.set_handler([&dispatcher] { dispatcher.stop_accepting(); });
  Reply reply = dispatcher.invoke_and_wait(args[0], std::move(arguments));
  // A command that ends the program (finish_setup, install_update) starts the next process
  // once its answer is printed.
  if (app.program_exit.requested()) {
    // std::endl flushes the answer so it is out before finish_exit_request starts the next
    // process.
    std::cout << reply.to_json_text() << std::endl;
    finish_exit_request(app, dispatcher);
    return reply.ok() ? 0 : 1;
  }
  // A rejection prints only its text to stderr and exits 2, unlike a command error, which prints
  // its JSON and exits 1.
  if (reply.kind == Reply::Kind::Rejected) {
    std::cerr << reply.text << "\n";
    return 2;
  }
  std::cout << reply.to_json_text() << "\n";
  return reply.ok() ? 0 : 1;
}

int run_list_commands() {
  AppContext app(BuildConfig::load());
  std::cout << build_command_table(app).describe().dump(2) << "\n";
  return 0;
}

}  // namespace brimvale
