/*
 * Matches a process snapshot against a client executable by bringing every path to one comparison
 * form and trying rules from strict to loose. find_client_processes builds candidates from the
 * snapshot entries that report an executable path. It runs each rule over all candidates and
 * returns the first non-empty selection, so a looser rule is tried only when every stricter one
 * found nothing.
 */
#include "game/client_process_finder.h"

#include "util/strings.h"

#include <functional>

namespace brimvale {

namespace {

// Everything after the last forward slash. The input is already in match form, so no backslashes
// remain, and a name with no slash comes back whole.
std::string file_name_of(const std::string& match_form) {
  const auto slash = match_form.rfind('/');
  return slash == std::string::npos ? match_form : match_form.substr(slash + 1);
}

// Joins the arguments with single spaces after turning backslashes into slashes and lower-casing
// them, so C:\Games\WoW.exe becomes c:/games/wow.exe and can be searched with the match-form
// folder and file name.
std::string normalized_command_line(const std::vector<std::string>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += util::ascii_lower(util::replace_all(args[i], "\\", "/"));
  }
  return line;
}

}  // namespace

std::string process_match_form(std::string_view path) {
  const std::string trimmed = util::trim(path);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    const bool sep = c == '/' || c == '\\';
    // Collapses runs of separators; the i != 1 test keeps the second slash of a leading pair, so
    // \\srv\share gives //srv/share while a//b gives a/b.
    if (sep && !out.empty() && out.back() == '/' && i != 1) continue;  // a leading pair stays
    out += sep ? '/' : c;
  }
  return util::ascii_lower(out);
}

std::vector<std::uint32_t> find_client_processes(const std::vector<platform::ProcessInfo>& snapshot,
                                                 std::string_view exe_path) {
  const std::string exe_form = process_match_form(exe_path);
  const auto slash = exe_form.rfind('/');
  // The folder of the client (the path itself when it has no parent) and its file name.
  const std::string folder = slash == std::string::npos ? exe_form : exe_form.substr(0, slash == 0 ? 1 : slash);
  const std::string name = file_name_of(exe_form);
  // wow.exe gives the stem wow; a name without the .exe suffix is its own stem.
  const std::string stem = name.size() >= 4 && name.ends_with(".exe") ? name.substr(0, name.size() - 4) : name;

  struct Candidate {
    std::uint32_t pid;
    std::string exe;        // match form
    std::string file_name;  // lower-cased
    const platform::ProcessInfo* info;
  };
  std::vector<Candidate> candidates;
  for (const auto& p : snapshot) {
    // A process that reports no executable path is never a candidate, not even for the Wine rule.
    if (p.exe_path.empty()) continue;
    std::string form = process_match_form(p.exe_path);
    std::string file = file_name_of(form);
    candidates.push_back({p.pid, std::move(form), std::move(file), &p});
  }

  auto select = [&](const std::function<bool(const Candidate&)>& rule) {
    std::vector<std::uint32_t> pids;
    for (const auto& c : candidates) {
      if (rule(c)) pids.push_back(c.pid);
    }
    return pids;
  };
  // Inside the client's folder, on a path-component boundary: a plain text prefix would
  // also take the client of a sibling installation (/games/wow2 for /games/wow), and
  // restart_exe would kill that game.
  auto below_folder = [&](const std::string& path) {
    // With folder /games/wow, /games/wow/wow.exe passes (the next character is a slash) and
    // /games/wow2/wow.exe fails on the 2; folder / ends in a slash, so it accepts any path that
    // starts with it.
    return path.starts_with(folder) &&
           (path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/');
  };
  auto in_folder = [&](const Candidate& c) { return below_folder(c.exe); };
  // The folder named inside a command line, again on a component boundary.
  auto names_folder = [&](const std::string& line) {
    // Each occurrence is tried, searching again from the next character, and it counts when
    // followed by the end, a slash or a space, so "wine /games/wow/wow.exe" matches and
    // "/games/wow2/x" alone does not.
    for (size_t at = line.find(folder); at != std::string::npos; at = line.find(folder, at + 1)) {
      const size_t end = at + folder.size();
      if (end == line.size() || folder.ends_with('/') || line[end] == '/' || line[end] == ' ') return true;
    }
    return false;
  };

  // Ordered strict to loose: exact file name in the folder, name starting with the stem, name
  // containing the stem, then the command-line rule that needs no folder match.
  const std::vector<std::function<bool(const Candidate&)>> rules = {
      [&](const Candidate& c) { return in_folder(c) && c.file_name == name; },
      [&](const Candidate& c) { return in_folder(c) && c.file_name.starts_with(stem); },
      [&](const Candidate& c) { return in_folder(c) && util::contains(c.file_name, stem); },
      [&](const Candidate& c) {
        // Uses the raw process name and executable path, only lower-cased; a process must show
        // wine or the stem before its command line is examined.
        const std::string proc_name = util::ascii_lower(c.info->name);
        const std::string exe_lower = util::ascii_lower(c.info->exe_path);
        if (!util::contains(proc_name, "wine") && !util::contains(exe_lower, "wine") &&
            !util::contains(proc_name, stem))
          return false;
        const std::string line = normalized_command_line(c.info->args);
        // The command line must mention the client's file name or its stem.
        if (!util::contains(line, name) && !util::contains(line, stem)) return false;
        const bool cwd_in_folder = c.info->cwd && below_folder(process_match_form(*c.info->cwd));
        // Then some tie to an installation: the folder on a boundary, the full executable path, a
        // working folder inside the client's folder, or any mention of drive_c.
        return names_folder(line) || util::contains(line, exe_form) || cwd_in_folder || util::contains(line, "drive_c");
      },
  };
  // Candidates keep snapshot order, so each selection is in snapshot order too.
  for (const auto& rule : rules) {
    auto pids = select(rule);
    if (!pids.empty()) return pids;
  }
  return {};
}

}  // namespace brimvale
