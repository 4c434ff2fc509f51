#pragma once
#include <string>

namespace brimvale::http {

// The canonical reason phrase of a status code ("OK" for 200); empty when it has none.
std::string reason_phrase(long status);

// "404 Not Found"; a code without a phrase reads "599 <unknown status code>".
std::string status_line(long status);

}  // namespace brimvale::http
