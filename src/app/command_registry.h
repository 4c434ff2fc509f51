#pragma once
#include "app/app_context.h"
#include "bridge/command_table.h"

namespace brimvale {

// The one place that lists every command area and wires each to the services it uses.
CommandTable build_command_table(AppContext& app);

}  // namespace brimvale
