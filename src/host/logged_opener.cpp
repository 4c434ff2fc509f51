/*
 * Records open requests as lines of "kind target", each appended under the mutex to a file
 * reopened for that request; nothing is opened.
 */
#include "host/logged_opener.h"

#include <fstream>
#include <stdexcept>

namespace brimvale {

void LoggedOpener::append(const char* kind, const std::string& target) {
  std::lock_guard lock(mutex_);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << kind << ' ' << target << '\n';
  out.flush();
  if (!out) throw std::runtime_error("could not write " + file_.string());
}

}  // namespace brimvale
