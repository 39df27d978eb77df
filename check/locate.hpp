#pragma once

#include <string>

#include "fd.hpp"

namespace check {

// Where the walk to the data file ended.
struct Way {
  Fd dir;              // the folder holding the file, open by O_PATH (looked up in, never read)
  std::string name;    // the file's name there
  std::string target;  // where the links led, as read, for messages; empty if no link was followed
  std::string error;   // empty, or why the file cannot be reached
};

// Walks path a name at a time from "/" (an absolute path) or the working directory, each name
// looked up in the folder the walk has reached without following it. Every symbolic link met,
// whether it names a folder on the way or the file at the end, and whether it lies on path itself
// or on the way a link gave, is followed only when it belongs to the effective user or to root,
// whoever owns the folder holding it and whatever that folder's mode: any other user's link is
// refused before its target is read, with the reason "link not trusted: <link> belongs to uid
// <N>, neither the runner nor root", <link> being the link's path as the walk reached it (the
// names walked, after a followed link the names its target gave), shown as shown() gives it. A
// link's target is read where the link lies and takes the place of its name among the names
// still to walk; ".." goes up from the folder reached, so after a link from its target, and at
// "/" stays there. At most 40 links are followed in all ("Too many levels of symbolic links"
// beyond), and no joined path is handed to the kernel.
//
// The walk ends at a name in a folder that is neither a link nor a folder: a regular file, a
// FIFO, any file that the system lets be opened. A folder at the end (also a path or last link
// ending in "/", ".", "..") gives "Is a directory"; a missing name, a file on the way or a folder
// that may not be searched gives the system's reason. Where a link was followed, target is its
// target with the names after it, also when the walk failed later.
Way locate(const std::string& path);

// Opens the file that way ends at for reading, relative to way.dir, never following a link (one
// put there since the walk gives "Too many levels of symbolic links") and never making a
// terminal the process's controlling one. A FIFO blocks until a writer opens it. Returns the
// descriptor, close-on-exec, or a negative one with errno set.
Fd openfile(const Way& way);

}  // namespace check
