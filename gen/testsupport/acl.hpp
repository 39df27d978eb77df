#pragma once
// For the tests: access ACLs written and read as the kernel stores them, with no library.

#include <sys/xattr.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace gen::acl {

// An access ACL as the kernel stores it in system.posix_acl_*: a version, then entries of tag,
// permissions and id, sorted by tag and id.
inline std::string aclblob(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string blob;
  const auto le = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) blob += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  le(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    le(tag, 2);
    le(perm, 2);
    le(id, 4);
  }
  return blob;
}

constexpr std::uint32_t anyid = 0xffffffff;
enum : std::uint32_t { userobj = 0x01, user = 0x02, groupobj = 0x04, mask = 0x10, other = 0x20 };

// The access ACL of a file, empty when it has none.
inline std::string aclof(const std::filesystem::path& path) {
  std::string blob(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", blob.data(), blob.size());
  return n < 0 ? std::string() : blob.substr(0, static_cast<std::size_t>(n));
}

}  // namespace gen::acl
