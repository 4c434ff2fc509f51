/*
 * Keeps the registered commands in a name-ordered map: registration adds them once each, and the
 * dispatcher and tools look them up, list their names or get a JSON description of each command's
 * mode and argument keys.
 */
#include "bridge/command_table.h"

#include <stdexcept>

namespace brimvale {

void CommandTable::add(CommandSpec spec) {
  std::string name = spec.name;
  // The name is copied before the spec is moved into the map so it can still be used in the error
  // text. A second registration under the same name is refused with a logic_error instead of
  // replacing the first.
  if (!commands_.emplace(name, std::move(spec)).second) throw std::logic_error("command registered twice: " + name);
}

const CommandSpec* CommandTable::find(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

nlohmann::ordered_json CommandTable::describe() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  // std::map iterates in key order, so both the names and the description come out sorted by
  // command name, not in registration order.
  for (const auto& [name, spec] : commands_) {
    nlohmann::ordered_json args = nlohmann::ordered_json::array();
    for (const auto& a : spec.args) args.push_back({{"key", a.key}, {"optional", a.optional}});
    out.push_back({{"name", name}, {"mode", spec.mode == Mode::Sync ? "sync" : "async"}, {"args", std::move(args)}});
  }
  return out;
}

}  // namespace brimvale
