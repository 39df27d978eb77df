#include "locate.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis.hpp"
#include "child.hpp"

namespace check {
namespace {

namespace fs = std::filesystem;
using child::become;
using child::forked;
using child::nobody;
using child::nogroup;
using child::Ran;

// A fresh, empty folder of the running test's own (sub inside it, when given), that every user
// may search.
fs::path scratch(const std::string& sub = {}) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(testing::TempDir()) / (std::string("check_") + info->test_suite_name() + "_" + info->name());
  if (!sub.empty()) dir /= sub;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms(0755));
  return dir;
}

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The whole run over path, as a report or error text.
std::string analysed(const std::string& path) {
  std::ostringstream out;
  run(path, out);
  return out.str();
}

const std::string safe = "0|0|0|0,1,2\n";
const std::string dangerous = "1,2,1,2|3|2|0\n";

TEST(Locate, FollowsOnlyTheRunnersAndRootsLinks) {
  // Scenario: a private file of the runner's, vault/data/secret, in folders only the runner may
  // enter, and a folder "shared" holding a link to it or to one of those folders, under a name
  // with an escape sequence and a line feed. The link is met as the data path's last name, as a
  // folder on the way (like /mnt), as the data path's folder (like /mnt/data), or on the way
  // that the runner's link entry/data gives. It is followed only when it belongs to the runner
  // (the effective user, whoever the real one is) or to root, whoever owns "shared" and whatever
  // its mode; otherwise the run stops before reading, and nothing of the secret shows. Another
  // user's regular file (no link) is read as always.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links and folders to other users";
  constexpr uid_t root = 0, stranger = 65533;
  enum Where { last, upper, datadir, given, nolink };
  const struct {
    const char* what;
    Where where;
    uid_t euid, ruid;  // of the run
    uid_t dirowner;    // of "shared"
    mode_t dirmode;
    uid_t linkowner;  // of the link in "shared", or of the file there
    bool followed;
  } cases[] = {
      {"planted_in_a_shared_folder", last, root, root, root, 01777, nobody, false},
      {"planted_in_a_world_writable_folder", last, root, root, root, 0777, nobody, false},
      {"planted_in_a_group_writable_sticky_folder", last, root, root, root, 01770, nobody, false},
      {"in_roots_closed_folder", last, root, root, root, 0755, nobody, false},
      {"in_its_owners_folder", last, root, root, nobody, 0755, nobody, false},
      {"as_the_data_folder_in_its_owners_shared_folder", datadir, root, root, nobody, 01777, nobody, false},
      {"as_an_upper_folder_in_its_owners_folder", upper, root, root, nobody, 0755, nobody, false},
      {"on_the_way_roots_link_gives", given, root, root, root, 01777, nobody, false},
      {"roots_own", last, root, root, root, 01777, root, true},
      {"roots_own_in_anothers_shared_folder", last, root, root, nobody, 01777, root, true},
      {"roots_own_as_an_upper_folder_in_anothers_folder", upper, root, root, nobody, 0755, root, true},
      {"roots_chain_through_anothers_folder", given, root, root, nobody, 0755, root, true},
      {"anothers_file_in_a_shared_folder", nolink, root, root, nobody, 01777, nobody, true},
      {"runners_own_as_the_data_folder", datadir, nobody, nobody, root, 01777, nobody, true},
      {"roots_for_another_runner", last, nobody, nobody, nobody, 0755, root, true},
      {"strangers_in_the_runners_folder", last, nobody, nobody, nobody, 0755, stranger, false},
      {"strangers_on_the_way_the_runners_link_gives", given, nobody, nobody, stranger, 0755, stranger, false},
      {"effective_users_own_real_user_root", last, nobody, root, root, 01777, nobody, true},
      {"real_users_not_trusted", last, root, nobody, root, 01777, nobody, false},
  };
  const std::string name = "lnk\x1b[2J\n", shownname = "lnk\\x1b[2J\\x0a";
  const bool open = child::reaches(nobody, scratch().string());
  int left = 0;
  for (const auto& c : cases) {
    if (c.euid != root && !open) {
      ++left;
      continue;
    }
    const fs::path dir = scratch(c.what);
    const std::string at = dir.string() + "/";
    const fs::path vault = dir / "vault", data = vault / "data", secret = data / "secret";
    fs::create_directories(data);
    put(secret, dangerous);
    for (const auto& [made, mode] : {std::pair{vault, 0700}, {data, 0700}, {secret, 0600}}) {
      ASSERT_EQ(::chown(made.c_str(), c.euid, nogroup), 0) << c.what;
      ASSERT_EQ(::chmod(made.c_str(), static_cast<mode_t>(mode)), 0) << c.what;
    }
    const fs::path shared = dir / "shared", link = shared / name;
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.dirowner, nogroup), 0) << c.what;
    ASSERT_EQ(::chmod(shared.c_str(), c.dirmode), 0) << c.what;
    if (c.where == nolink) {
      put(link, dangerous);
      ASSERT_EQ(::chmod(link.c_str(), 0600), 0) << c.what;
    } else {
      fs::create_symlink(c.where == upper ? vault : c.where == last ? secret : data, link);
    }
    ASSERT_EQ(::lchown(link.c_str(), c.linkowner, nogroup), 0) << c.what;
    std::string path = link.string(), shownpath = at + "shared/" + shownname;
    const std::string below = c.where == upper ? "/data/secret" : c.where == datadir ? "/secret" : "";
    path += below;
    shownpath += below;
    if (c.where == given) {
      fs::create_directories(dir / "entry");
      fs::create_symlink("../shared/" + name + "/secret", dir / "entry" / "data");
      ASSERT_EQ(::lchown((dir / "entry" / "data").c_str(), c.euid, nogroup), 0) << c.what;
      path = shownpath = at + "entry/data";
    }

    const Ran ran = forked([&](std::string& text) {
      if (!become(c.ruid, c.euid)) return 3;
      text = analysed(path);
      return 0;
    });
    if (ran.raw == 3 << 8) GTEST_SKIP() << c.what << ": cannot run as user " << c.euid;
    ASSERT_EQ(ran.raw, 0) << c.what;
    if (c.followed) {
      EXPECT_EQ(ran.text, "total 1 feasible 1 dangerous 1\nfirst 1,2,1,2|3|2|0\n") << c.what;
    } else {
      const std::string reached = c.where == given ? at + "entry/../shared/" + shownname : at + "shared/" + shownname;
      const std::string led = c.where == given ? " (link to " + reached + "/secret)" : "";
      EXPECT_EQ(ran.text, "regen_check: cannot read " + shownpath + led + ": link not trusted: " + reached +
                              " belongs to uid " + std::to_string(c.linkowner) + ", neither the runner nor root\n")
          << c.what;
    }
  }
  if (left > 0)
    GTEST_SKIP() << left << " scenarios run as uid " << nobody
                 << " left out: it may not look up the test's folder (a folder above the build tree is private)";
}

TEST(Locate, WalksThePathAsTheKernelDoes) {
  // Scenarios in a folder holding data.txt (one line) and a/data.txt (two lines) and the folder
  // a/b, each path walked from the folder (relative) or from "/": ".." after a link goes up from
  // the link's target (l -> a/b, l/../data.txt is a/data.txt), also within a link's own target,
  // and after an absolute link; ".." at "/" stays there ("@" stands for the folder's path without
  // its leading slash). A link to a folder, or a path ending in ".." names no file; a file on the
  // way or a missing name is the system's reason. Where the links led is their last target with
  // the names after it.
  const std::string up = "../../../../../../../../../../../../../../../../../../../../../../../../";
  const struct {
    const char* what;
    const char* link;   // the target of a link l in the folder, if any; one from "/" within the folder
    const char* link2;  // the target of a link l2 in the folder, if any
    std::string path;   // in the folder
    bool relative;      // walked from the folder as working directory, else from "/"
    const char* read;   // the file read, if any
    int error;          // errno of the run, 0 for none
    const char* target;  // where the links led, in the folder, if any link was followed
  } cases[] = {
      {"dot_dot_after_a_link", "a/b", nullptr, "l/../data.txt", false, "a/data.txt", 0, nullptr},
      {"dot_dot_after_a_link_relative", "a/b", nullptr, "l/../data.txt", true, "a/data.txt", 0, nullptr},
      {"dot_dot_in_a_links_target", "l2/..", "a/b", "l/data.txt", false, "a/data.txt", 0, nullptr},
      {"absolute_link_then_dot_dot", "/a/b", nullptr, "l/../data.txt", true, "a/data.txt", 0, nullptr},
      {"dot_dot_at_the_root", nullptr, nullptr, up + "@/data.txt", true, "data.txt", 0, nullptr},
      {"dot_dot_at_the_root_after_a_link", "a/b", nullptr, "l/" + up + "@/data.txt", false, "data.txt", 0, nullptr},
      {"link_to_a_folder", "a", nullptr, "l", false, nullptr, EISDIR, "a"},
      {"link_to_a_folder_and_slash", "a/", nullptr, "l", true, nullptr, EISDIR, "a/"},
      {"path_ending_in_dot_dot", nullptr, nullptr, "a/b/..", false, nullptr, EISDIR, nullptr},
      {"path_ending_in_a_slash_after_a_file", nullptr, nullptr, "data.txt/", true, nullptr, ENOTDIR, nullptr},
      {"link_through_a_file", "data.txt/x", nullptr, "l", false, nullptr, ENOTDIR, "data.txt/x"},
      {"absolute_link_to_a_missing_name", "/c", nullptr, "l/data.txt", false, nullptr, ENOENT, "/c/data.txt"},
      {"folder_link_then_a_missing_name", "a", nullptr, "l/c/data.txt", true, nullptr, ENOENT, "a/c/data.txt"},
      {"empty_path", nullptr, nullptr, "", true, nullptr, ENOENT, nullptr},
  };
  for (const auto& c : cases) {
    const fs::path dir = scratch(c.what);
    const std::string at = dir.string() + "/";
    fs::create_directories(dir / "a" / "b");
    put(dir / "data.txt", safe);
    put(dir / "a" / "data.txt", safe + safe);
    if (c.link != nullptr) fs::create_symlink(c.link[0] == '/' ? dir.string() + c.link : c.link, dir / "l");
    if (c.link2 != nullptr) fs::create_symlink(c.link2, dir / "l2");
    std::string path = c.path;
    if (const std::size_t sign = path.find('@'); sign != std::string::npos) {
      path.replace(sign, 1, dir.string().substr(1));
    }
    if (!c.relative && !path.empty()) path = at + path;

    const Ran ran = forked([&](std::string& text) {
      if (c.relative && ::chdir(dir.c_str()) != 0) return 2;
      text = analysed(path);
      return 0;
    });
    ASSERT_EQ(ran.raw, 0) << c.what;
    if (c.read != nullptr) {
      EXPECT_EQ(ran.text, std::string(c.read) == "data.txt" ? "total 1 feasible 1 dangerous 0\n"
                                                           : "total 2 feasible 2 dangerous 0\n")
          << c.what;
    } else {
      std::string led;
      if (c.target != nullptr) {
        led = " (link to " + (c.target[0] == '/' ? dir.string() : c.relative ? "" : at) + c.target + ")";
      }
      EXPECT_EQ(ran.text, "regen_check: cannot read " + path + led + ": " + reason(c.error) + "\n") << c.what;
    }
  }
}

TEST(Locate, FollowsChainsOfUpTo40Links) {
  // Scenarios: chains l0 -> l1 -> ... -> data.txt in one folder. 39 and 40 links are followed,
  // 41 are too many (the kernel's own limit); so is a loop of two, l1 leading back to l0. The
  // limit is on the links of the whole way: a chain of folder links d0 -> d1 -> ... -> "."
  // before it (the data path d0/l0) counts with it, 20 and 20 links are followed, 20 and 21 are
  // too many. Where the 40th link led is shown. No descriptor stays open.
  const auto link = [](char chain, int i) { return std::string(1, chain).append(std::to_string(i)); };
  const struct {
    int links;
    bool loop;
    int dirlinks;  // folder links before the chain
  } cases[] = {{39, false, 0}, {40, false, 0}, {41, false, 0}, {2, true, 0}, {20, false, 20}, {21, false, 20}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.links) + (c.loop ? " links in a loop" : " links") + " after " +
                             std::to_string(c.dirlinks) + " folder links";
    const fs::path dir = scratch(std::to_string(c.links) + (c.loop ? "_loop_" : "_") + std::to_string(c.dirlinks));
    put(dir / "data.txt", safe);
    for (int i = 0; i < c.links; ++i) {
      fs::create_symlink(i + 1 < c.links ? link('l', i + 1) : c.loop ? "l0" : "data.txt", dir / link('l', i));
    }
    for (int i = 0; i < c.dirlinks; ++i) {
      fs::create_symlink(i + 1 < c.dirlinks ? link('d', i + 1) : ".", dir / link('d', i));
    }
    const int lowest = ::dup(2);  // the lowest free descriptor, which the run must leave free
    ::close(lowest);
    const std::string path = (c.dirlinks > 0 ? dir / "d0" / "l0" : dir / "l0").string();
    const std::string text = analysed(path);
    const int after = ::dup(2);
    ::close(after);
    EXPECT_EQ(after, lowest) << what << ": a descriptor left open";
    if (c.dirlinks + c.links <= 40 && !c.loop) {
      EXPECT_EQ(text, "total 1 feasible 1 dangerous 0\n") << what;
    } else {
      const fs::path fortieth = dir / link('l', (40 - c.dirlinks) % c.links);  // where the 40th link led
      EXPECT_EQ(text, "regen_check: cannot read " + path + " (link to " + fortieth.string() +
                          "): Too many levels of symbolic links\n")
          << what;
    }
  }
}

TEST(Locate, DescriptorsAreCloseOnExecAndTheFileIsOpenedWithoutFollowing) {
  // The folder's descriptor as the walk opened it from the working directory (data.txt) and by a
  // name (sub/data.txt), and the file's, are closed on exec, the file's open for reading only.
  // A link put in the file's place after the walk, even the runner's own, is not followed.
  const fs::path dir = scratch();
  fs::create_directories(dir / "sub");
  put(dir / "data.txt", safe);
  put(dir / "sub" / "data.txt", safe);
  put(dir / "other.txt", dangerous);
  const auto closeonexec = [](int fd) { return fd >= 0 && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; };
  for (const char* path : {"data.txt", "sub/data.txt"}) {
    const Ran ran = forked([&](std::string& text) {
      if (::chdir(dir.c_str()) != 0) return 2;
      const Way way = locate(path);
      const Fd file = openfile(way);
      text = way.error + (closeonexec(way.dir.get()) ? "" : "folder inherited; ") +
             (closeonexec(file.get()) ? "" : "file inherited; ") +
             ((::fcntl(file.get(), F_GETFL) & O_ACCMODE) == O_RDONLY ? "" : "file not read-only");
      return 0;
    });
    EXPECT_EQ(ran.raw, 0) << path;
    EXPECT_EQ(ran.text, "") << path;
  }

  const Way way = locate((dir / "data.txt").string());
  ASSERT_EQ(way.error, "");
  fs::create_symlink("other.txt", dir / "swap");
  fs::rename(dir / "swap", dir / "data.txt");
  errno = 0;
  const Fd file = openfile(way);
  EXPECT_LT(file.get(), 0);
  EXPECT_EQ(errno, ELOOP);
}

TEST(Locate, TerminalBehindALinkDoesNotBecomeTheControllingOne) {
  // Scenario: the data path is the runner's link to the slave side of a new pseudo-terminal,
  // read by a session leader that has no controlling terminal yet (as a scheduler starts jobs).
  // Opening a terminal would make it the session's controlling terminal, through which its
  // user's ^C would end the run; the run reads the line and the end of file typed at it, and
  // afterwards the terminal is still no session's.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal to be had here: " << reason(errno);
  char slave[128];
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  ASSERT_EQ(::ptsname_r(master, slave, sizeof slave), 0);
  const fs::path link = scratch() / "acyclic_regen.txt";
  fs::create_symlink(slave, link);
  const std::string typed = safe + "\x04";  // a line, then the end-of-file character
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  const Ran ran = forked([&](std::string& text) {
    if (::setsid() < 0) return 2;
    text = analysed(link.string());
    pid_t session = 0;
    if (::ioctl(master, TIOCGSID, &session) == 0) text += "controlling terminal of session " + std::to_string(session);
    return 0;
  });
  ::close(master);
  EXPECT_EQ(ran.raw, 0);
  EXPECT_EQ(ran.text, "total 1 feasible 1 dangerous 0\n");
}

}  // namespace
}  // namespace check
