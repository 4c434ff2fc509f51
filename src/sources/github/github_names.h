#pragma once
#include <string>
#include <string_view>

namespace brimvale::github {

// An owner or repository name as the page gave it, made usable: trimmed, trailing ".git"
// removed, then 1..100 ASCII letters, digits, '-', '.', '_' and not "." or "..".
// Throws INVALID_REPO "Invalid GitHub owner." / "Invalid GitHub repository.".
std::string owner_name(std::string_view raw);
std::string repository_name(std::string_view raw);

// Whether `ref` may name a branch or tag: 1..200 ASCII letters, digits, '-', '.', '/', '_',
// with no "." or ".." path segment (those would change the address it is put into).
bool is_valid_ref(std::string_view ref);

// Trimmed, a leading "refs/heads/" removed (and "refs/tags/" too when `strip_tags`).
std::string strip_ref(std::string_view raw, bool strip_tags);

// `ref` when it is valid; throws INVALID_REPO "Invalid GitHub branch or tag." otherwise.
std::string checked_ref(std::string ref);

}  // namespace brimvale::github
