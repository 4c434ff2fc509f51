#include "platform/processes.h"

#include <unistd.h>
#include <string>

namespace brimvale::platform {

namespace {

// $1: the process to outlive, $2: the folder, the rest: its files (relative paths). Waits up to
// a minute for the process to end, then up to 20 rounds, 2 s apart, until every named file is
// gone; empty sub-folders of named files and finally the folder are removed only when empty.
constexpr const char* kScript = R"sh(
pid=$1; dir=$2; shift 2
n=0
while kill -0 "$pid" 2>/dev/null && [ "$n" -lt 120 ]; do sleep 0.5; n=$((n + 1)); done
round=0
while [ "$round" -lt 20 ]; do
  left=0
  for f in "$@"; do
    p="$dir/$f"
    if [ -e "$p" ] || [ -L "$p" ]; then
      if [ -d "$p" ] && [ ! -L "$p" ]; then continue; fi
      rm -f -- "$p" 2>/dev/null
      if [ -e "$p" ] || [ -L "$p" ]; then left=1; fi
    fi
  done
  [ "$left" -eq 0 ] && break
  round=$((round + 1)); sleep 2
done
for f in "$@"; do
  d=$f
  while [ "${d%/*}" != "$d" ]; do d=${d%/*}; rmdir -- "$dir/$d" 2>/dev/null; done
done
rmdir -- "$dir" 2>/dev/null
exit 0
)sh";

}  // namespace

void start_removal_after_exit(std::uint32_t pid, const std::filesystem::path& folder,
                              const std::vector<std::string>& files) {
  std::vector<std::string> args{"-c", kScript, "brimvale-cleanup", std::to_string(pid), folder.string()};
  args.insert(args.end(), files.begin(), files.end());
  start_detached("/bin/sh", args, "/");
}

}  // namespace brimvale::platform
