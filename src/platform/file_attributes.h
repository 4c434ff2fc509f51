#pragma once
#include <filesystem>

// File attributes as the deletion and permission repairs see them. On Windows these are the
// read-only, system and hidden attributes; the POSIX layer maps "read-only" to the owner's
// write permission and has no hidden attribute (our entries already begin with a dot).
// Symbolic links are never followed: a link inside a folder is left as it is.
namespace brimvale::platform {

// Clears read-only, system and hidden on `path` (and everything below it when recursive).
// POSIX: the owner gets write permission, folders also read and search. Never fails.
void clear_attributes(const std::filesystem::path& path, bool recursive) noexcept;

// Gives the entry the hidden attribute; failures are ignored. POSIX: nothing to do.
void set_hidden(const std::filesystem::path& path) noexcept;

// Whether the entry carries the read-only mark (POSIX: its owner lacks write permission).
// False when the entry cannot be inspected.
bool is_marked_read_only(const std::filesystem::path& path) noexcept;

// The system's last word on deleting a tree after every ordinary attempt failed (Windows:
// the command interpreter's forced removal). POSIX: gives the owner write permission on the
// folder holding `path` and on every folder inside it, then removes the tree again.
// Outcome is not reported; the caller checks whether the path is gone.
void force_remove_tree(const std::filesystem::path& path) noexcept;

}  // namespace brimvale::platform
