#pragma once
#include "bridge/args.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brimvale {

enum class Mode { Sync, Async };

// A command body: reads its accepted arguments, returns the JSON result or throws CommandError.
using CommandBody = std::function<nlohmann::ordered_json(const Args&)>;

struct CommandSpec {
  std::string name;
  Mode mode = Mode::Sync;
  std::vector<ArgSpec> args;
  CommandBody body;
};

// The complete set of commands the bridge answers. Fixed before the first invocation.
class CommandTable {
public:
  void add(CommandSpec spec);
  // Exact, case-sensitive lookup of the whole name.
  const CommandSpec* find(const std::string& name) const;
  std::vector<std::string> names() const;
  // Every command with its mode and argument readers, for tools that check the page's
  // declarations against the core: [{"name", "mode", "args": [{"key", "optional"}]}].
  nlohmann::ordered_json describe() const;

private:
  std::map<std::string, CommandSpec> commands_;
};

}  // namespace brimvale
