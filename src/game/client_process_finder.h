#pragma once
#include "platform/processes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale {

// The comparison form of a path for process matching: trimmed, either slash style, runs
// of separators collapsed (a leading pair kept), forward slashes, ASCII lower case.
std::string process_match_form(std::string_view path);

// The identifiers of the processes in `snapshot` that belong to the client `exe_path`, in
// snapshot order. Rules, first one that selects anything wins: same folder prefix and the
// same file name; file name starting with the stem; file name containing the stem; a client
// run through a compatibility layer such as Wine, recognised by its command line (a
// working folder inside the client's folder counts only when the command line or the
// executable names the client's file). Never selects `self_pid` or its ancestors (by the
// snapshot's parent links), and nothing at all for a file name with an empty stem (".exe").
std::vector<std::uint32_t> find_client_processes(const std::vector<platform::ProcessInfo>& snapshot,
                                                 std::string_view exe_path,
                                                 std::uint32_t self_pid = platform::current_process_id());

}  // namespace brimvale
