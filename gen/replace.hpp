#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace gen {

// Puts a new file at path in one step: fill writes the contents to a stream that leads to a
// temporary file in the same directory, which is then flushed, synced, renamed over path and
// made durable by syncing the directory. A reader of path sees the old file or the new one,
// never part of either.
//
// The temporary file has no name while it is written where the file system allows it
// (O_TMPFILE), and is linked in under a dot-name beside path just before the rename; elsewhere
// it is a dot-file created exclusively. A process killed part way therefore leaves at most a
// file named ".<name>.XXXXXX" beside path.
//
// If path is a symbolic link (or a chain of them), the file it names is replaced and the link
// stays. The new file takes the permission bits of the file it replaces; a new file gets 0666
// less the umask. The directory is never created; an existing directory or other file that is
// not a regular one at path is refused.
//
// Returns an empty string on success, otherwise the reason ("No space left on device" and the
// like). On failure the temporary file is gone and path is as it was, unless only the final
// sync of the directory failed, which leaves the new file in place but not known to be durable.
//
// unnamed false skips the unnamed file and takes the dot-file at once, the way taken where the
// file system has no unnamed files.
std::string replace(const std::string& path, const std::function<void(std::ostream&)>& fill, bool unnamed = true);

}  // namespace gen
