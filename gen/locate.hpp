#pragma once

#include <sys/stat.h>

#include <string>

#include "fd.hpp"

namespace gen {

// The reason given when a symbolic link at the path is not followed (see locate).
inline constexpr char untrustedlink[] =
    "link not trusted: another user's symbolic link in a sticky world-writable directory";

// Where the data file lies, once the symbolic links at the path are followed.
struct Place {
  Fd dir;              // the directory that holds it, open
  std::string base;    // its name there
  std::string target;  // the path the links lead to, for messages; empty if there was no link
  bool exists = false;
  struct stat st = {};  // of the file, when it exists
};

// Opens the directory of path and follows the symbolic links at its last component (a chain of
// up to 40), each relative to the directory holding it, until a regular file or a missing name
// is reached. Each link is followed only where the kernel's protected-link rule would follow
// it: the link belongs to the effective user or to the owner of the directory holding it, or
// that directory is not both world-writable and sticky; otherwise the reason is untrustedlink.
// A directory at the end gives "Is a directory", any other file that is not a regular one "not
// a regular file". Fills place; returns an empty string or the reason it stopped (place.target
// then names the file the links had led to).
std::string locate(const std::string& path, Place& place);

}  // namespace gen
