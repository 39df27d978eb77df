#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "locate.hpp"

namespace gen {

// The outcome of replace: error is empty on success, otherwise the reason ("No space left on
// device" and the like). target is the path that the symbolic links on the way lead to, as far
// as they were followed (see locate); empty when no link was followed.
struct Replaced {
  std::string error;
  std::string target;
};

// Puts a new file at path in one step: fill writes the contents to a stream that leads to a
// temporary file in the same directory, which is then flushed, synced, renamed over path and
// made durable by syncing the directory. A reader of path sees the old file or the new one,
// never part of either.
//
// The temporary file has no name while it is written where the file system allows it
// (O_TMPFILE), and is linked in under a dot-name beside path just before the rename, through its
// descriptor or else through /proc; elsewhere, or where neither link works (fill is then called
// a second time), it is a dot-file created exclusively. A process killed by SIGKILL part way
// therefore leaves at most one file named ".<name>.XXXXXX" beside the file it replaces, in the
// directory where the walk of path and its links ends, named after that file.
//
// Every signal but SIGKILL and SIGSTOP is held back in the calling thread (see Held: 32 and 33 and
// the fault signals too; a real fault still ends the process at once) from just before the
// temporary file gets a name (the dot-file's creation, the unnamed file's link) until replace
// returns; before that they act at once. One held back that arrives before the rename, whose
// default ends the process and which is not ignored, stops the work before the next write: the
// temporary file is removed, path is left as it was, the error is "Interrupted system call". This
// holds on the way by name taken after an unnamed file could not be linked in, too. A signal that
// the caller had blocked already does not stop it. The thread's signal mask is restored on return,
// so that the signal then takes effect. One that arrives later takes effect once the new file is in
// place. A file-size limit is a failed write ("File too large") only where the caller ignores
// SIGXFSZ, as regen_enum does; otherwise that signal ends the process.
//
// The file is found as locate finds it: every symbolic link on the way, directories included,
// is followed only when it belongs to the effective user or to root (else the error is "link
// not trusted: ..."), at most 40 in all, and the file the links lead to is replaced while the
// links stay; ".." leads only back the way the walk came; an existing file of another user's in
// a sticky directory that other users may write is not replaced ("file not trusted: ..."). The
// old file's rules are read from the file the walk found, or the error is "file changed while it
// was looked at". Each refusal comes before anything is written.
//
// The new file takes the old one's owner and group where this process may set them (else they
// are the caller's), its permission bits (set-user-ID only with the owner kept, set-group-ID only
// with owner and group kept) and its access ACL, or none where the old file has none (an ACL
// inherited from the directory's default ACL is removed, and only where there is one). Until it
// is written it is private (0600, the caller's); it gets them before it is renamed over path. A
// first file is created 0666 less the umask, or with what the directory's default ACL gives
// where it has one. The directory is never created; an existing directory or other file that
// is not a regular one at the end of the path is refused.
//
// On failure the temporary file is gone and path is as it was, unless only the final sync of the
// directory failed, which leaves the new file in place but not known to be durable.
//
// unnamed false skips the unnamed file and takes the dot-file at once, the way taken where the
// file system has no unnamed files.
Replaced replace(const std::string& path, const std::function<void(std::ostream&)>& fill, bool unnamed = true);

}  // namespace gen
