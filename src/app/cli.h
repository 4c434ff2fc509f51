#pragma once
#include <string>
#include <vector>

namespace brimvale {

// `brimvale --invoke NAME [JSON]`: runs one command and prints its JSON answer.
// Exit status: 0 result, 1 command error, 2 rejection or unusable input.
int run_invoke(const std::vector<std::string>& args);

// `brimvale --list-commands`: prints every command with its argument names as JSON.
int run_list_commands();

}  // namespace brimvale
