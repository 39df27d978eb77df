#pragma once

#include <sys/stat.h>

#include <string>

#include "fd.hpp"

namespace gen {

// The reason given when a symbolic link on the way to the file is not followed (see locate).
inline constexpr char untrustedlink[] =
    "link not trusted: another user's symbolic link in a sticky world-writable directory";

// The reason given when the file at the end of the way is not replaced (see locate).
inline constexpr char untrustedfile[] = "file not trusted: another user's file in a sticky world-writable directory";

// Where the data file lies, once the symbolic links on the way to it are followed.
struct Place {
  Fd dir;              // the directory that holds it, open for reading
  std::string base;    // its name there
  std::string target;  // the path the links lead to, for messages; empty if there was no link
  bool exists = false;
  struct stat st = {};  // of the file, when it exists
};

// Walks path a name at a time from "/" (an absolute path) or the working directory, each name
// looked up in the directory the walk has reached without following it, as the kernel would
// walk it but for the links: every symbolic link met, whether it names a directory on the way
// or the file at the end, and whether it lies on path itself or on the way a link gave, is
// followed only where the kernel's protected-link rule would follow it: the link belongs to the
// effective user or to the owner of the directory holding it, or that directory is not both
// world-writable and sticky; otherwise the reason is untrustedlink. A link's target is read
// where the link lies and takes the place of its name among the names still to walk; ".." goes
// up from the directory reached, so after a link from its target. At most 40 links are followed
// in all ("Too many levels of symbolic links" beyond), and no joined path is ever handed to the
// kernel, so the way may be longer than PATH_MAX.
//
// The walk ends at a regular file or a missing name in an existing directory. An existing file
// is replaced only under the kernel's protected-regular rule, the same as for links: it belongs
// to the effective user or to the owner of its directory, or that directory is not both
// world-writable and sticky; otherwise the reason is untrustedfile. A directory at the end
// (also a path or a last link ending in "/", ".", "..") gives "Is a directory", any other file
// that is not a regular one "not a regular file"; a missing directory or one that may not be
// searched gives the system's reason.
//
// Fills place; returns an empty string or the reason it stopped (place.target then names the
// path the links had led to: the walk so far, the last link's target and the names after it).
std::string locate(const std::string& path, Place& place);

}  // namespace gen
