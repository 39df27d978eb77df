#pragma once

#include <sys/stat.h>

#include <string>

#include "locate.hpp"

namespace gen {

// What the new file takes over from the file it replaces.
struct Rules {
  bool exists = false;
  struct stat st = {};
  std::string acl;  // the access ACL as the kernel stores it; empty when there is none
};

// The owner, group, mode and access ACL of the file at place, if any: of the very file that
// locate found there, else the reason is "file changed while it was looked at". A file this
// process may not open for reading gives the mode and owner that locate saw but no ACL.
// Returns an empty string or the reason.
std::string rules(const Place& place, Rules& rules);

// Gives the temporary file fd the owner and group of the old file where this process may set
// them (else they stay the caller's), then its permission bits (set-user-ID only with the owner
// kept, set-group-ID only with owner and group kept), then its access ACL: where the old file
// had none, one that fd inherited from the directory's default ACL is removed, and nothing is
// removed where fd has none. Nothing when there was no old file (a first file keeps what the
// directory's default ACL gave it). Returns an empty string or the reason.
std::string takeover(int fd, const Rules& old);

}  // namespace gen
