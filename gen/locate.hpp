#pragma once

#include <sys/stat.h>

#include <string>

#include "fd.hpp"

namespace gen {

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
// walk it but for the links and "..". Every symbolic link met, whether it names a directory on
// the way or the file at the end, and whether it lies on path itself or on the way a link gave,
// is followed only when it belongs to the effective user or to root, whoever owns the directory
// holding it and whatever that directory's mode; any other link stops the walk with the reason
// "link not trusted: <link> belongs to uid <N>, neither the runner nor root", <link> being the
// names walked to it (after a link, those its target gave), escaped by shown. A link's target
// is read where the link lies and takes the place of its name among the names still to walk.
// At most 40 links are followed in all ("Too many levels of symbolic links" beyond), and no
// joined path is ever handed to the kernel, so the way may be longer than PATH_MAX.
//
// ".." leads back to the directory from which the walk entered the present one (after a link,
// the one above where the link's target led, as for the kernel), and never elsewhere: should
// the kernel's ".." be another directory by then (one on the way was moved meanwhile), the walk
// stops with the reason "directory moved during the walk: <way to it>". Only beyond the
// directory the walk began in ("/" or the working directory) is ".." the kernel's alone (at "/"
// it stays there). A directory of another user's on the way can thus choose which directory
// within it the walk goes into, but not lead it out again.
//
// The walk ends at a regular file or a missing name in an existing directory. An existing file
// that belongs neither to the effective user nor to the owner of its directory, in a sticky
// directory that others may write (world- or group-writable), is not replaced: the reason is
// "file not trusted: another user's file in a sticky directory that other users may write". A
// directory at the end (also a path or a last link ending in "/", ".", "..") gives "Is a
// directory", any other file that is not a regular one "not a regular file"; a missing
// directory or one that may not be searched gives the system's reason.
//
// Fills place; returns an empty string or the reason it stopped (place.target then names the
// path the links had led to: the walk so far, the last link's target and the names after it).
std::string locate(const std::string& path, Place& place);

}  // namespace gen
