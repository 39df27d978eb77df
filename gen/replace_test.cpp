#include "replace.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "acl.hpp"
#include "child.hpp"
#include "files.hpp"

namespace gen {
namespace {

namespace fs = std::filesystem;
using acl::aclblob;
using acl::aclof;
using acl::anyid;
using acl::groupobj;
using acl::mask;
using acl::other;
using acl::user;
using acl::userobj;
using child::become;
using child::extragroup;
using child::forked;
using child::nobody;
using child::nogroup;
using files::names;
using files::put;
using files::scratch;
using files::slurp;

// A fill that writes text.
std::function<void(std::ostream&)> writes(const std::string& text) {
  return [text](std::ostream& out) { out << text; };
}

mode_t modeof(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Replace, EitherWayPutsTheWholeFileOrNothing) {
  // Scenarios, each by the unnamed temporary file and by the dot-file: a new file, a file of
  // mode 0640 replaced by more than a buffer's worth of bytes, and fills that fail (a stream
  // set to fail, an exception), which must leave the old file and nothing beside it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::string big(200'000, 'n');
  const struct {
    const char* what;
    bool old;       // an old file of mode 0640 stands at the path
    bool fails;     // the fill fails
    bool throws;    // the fill throws
  } cases[] = {
      {"new", false, false, false},
      {"replaced", true, false, false},
      {"failed_stream", true, true, false},
      {"thrown", true, false, true},
      {"failed_stream_new", false, true, false},
  };
  for (const bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (unnamed ? ", unnamed" : ", dot-file");
      const fs::path dir = scratch(std::string(c.what) + (unnamed ? "_unnamed" : "_named"));
      const fs::path file = dir / "data.txt";
      if (c.old) {
        std::ofstream(file) << "old\n";
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
      }
      std::string error;
      try {
        error = replace(
            file.string(),
            [&](std::ostream& out) {
              out << big;
              if (c.fails) out.setstate(std::ios::badbit);
              if (c.throws) throw std::runtime_error("fill");
            },
            unnamed)
                    .error;
      } catch (const std::runtime_error&) {
        error = "thrown";
      }
      const bool failed = c.fails || c.throws;
      EXPECT_EQ(error, c.throws ? "thrown" : c.fails ? "write failed" : "") << what;
      if (c.old || !failed) {
        EXPECT_EQ(slurp(file), failed ? "old\n" : big) << what;
        EXPECT_EQ(modeof(file), c.old ? 0640 : 0666 & ~mask) << what;
        EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
      } else {
        EXPECT_EQ(names(dir), std::set<std::string>{}) << what;
      }
    }
  }
}

// Whose a run is: its real and its effective user, each root or nobody (with nogroup), which
// differ in some scenarios so that a rule tested against the wrong one shows.
struct Runner {
  const char* name;
  uid_t real;
  uid_t effective;
};
const Runner asroot = {"root", 0, 0};
const Runner asnobody = {"nobody", nobody, nobody};
const Runner realnobody = {"real user nobody, effective root", nobody, 0};
const Runner realroot = {"real user root, effective nobody", 0, nobody};

// A third user, neither root nor nobody, who owns links, files and folders in the scenarios.
constexpr uid_t stranger = nobody - 1;

// What a run in a child came to; status is not 0 when the child could not run it (3: it could
// not take the runner's ids).
struct Outcome {
  int status = 0;
  std::string error;
  std::string target;
  bool filled = false;  // the fill was called
};

// replace(path) writing "new\n", in a child that runs as runner.
// Why scenarios run as another user were left out, after those run as root.
std::string unreachable(int left) {
  return std::to_string(left) + " scenarios run as uid " + std::to_string(nobody) +
         " left out: it may not look up the test's folder (a folder above the build tree is private)";
}

Outcome runas(const Runner& runner, const std::string& path) {
  int out[2];
  if (::pipe(out) != 0) return {-1, "pipe failed", "", false};
  const int raw = forked([&] {
    ::close(out[0]);
    const gid_t real = runner.real == 0 ? 0 : nogroup, effective = runner.effective == 0 ? 0 : nogroup;
    const uid_t saved = runner.real == runner.effective ? runner.real : 0;
    if (runner.real != 0 || runner.effective != 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(real, effective, effective) != 0 ||
          ::setresuid(runner.real, runner.effective, saved) != 0)
        return 3;
    }
    bool filled = false;
    const Replaced replaced = replace(path, [&](std::ostream& file) {
      filled = true;
      file << "new\n";
    });
    const std::string text = replaced.error + '\0' + replaced.target + '\0' + (filled ? '1' : '0');
    return ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4;
  });
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::size_t a = text.find('\0'), b = a == std::string::npos ? a : text.find('\0', a + 1);
  if (outcome.status != 0 || b == std::string::npos) return outcome;
  outcome.error = text.substr(0, a);
  outcome.target = text.substr(a + 1, b - a - 1);
  outcome.filled = text.substr(b + 1) == "1";
  return outcome;
}

TEST(Replace, FollowsOnlyTheRunnersAndRootsLinks) {
  // Scenario: a private file vault/data/secret in folders only its owner may enter (the user the
  // run acts as: for root a file no one else may touch), and a folder "shared" holding a link
  // "link" to it or to one of those folders. The link is met at each place on the way: as the
  // data path's last name, as the second link of a chain (root's entry/data leads to it), as a
  // folder of the data path (like /mnt), as the data path's folder itself (like /mnt/data), and
  // as a folder on the way that root's link entry/data gives. It is followed only when it
  // belongs to the user the run acts as (the effective one) or to root, whoever owns "shared"
  // and whatever its mode: sticky or not, writable by all, by its group or by its owner alone.
  // Any other link is refused wherever it is met, with a reason that names it as the walk
  // reached it and its owner, before the fill is called: nothing is written anywhere.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links and folders to other users and to run as them";
  enum Where { last, second, upper, datadir, onthewaygiven };
  const struct {
    const char* what;
    const Runner& runner;
    Where where;
    uid_t link;    // owner of the link
    uid_t folder;  // owner of "shared"
    mode_t mode;   // of "shared"
  } cases[] = {
      {"others_link_in_roots_shared_folder", asroot, last, nobody, 0, 01777},
      {"others_link_second_in_a_chain", asroot, second, nobody, 0, 01777},
      {"others_link_as_a_folder_of_the_path", asroot, upper, nobody, 0, 01777},
      {"others_link_as_the_data_folder", asroot, datadir, nobody, 0, 01777},
      {"others_link_on_the_way_a_link_gives", asroot, onthewaygiven, nobody, 0, 01777},
      {"others_link_in_roots_folder_not_sticky", asroot, last, nobody, 0, 0777},
      {"others_link_in_roots_group_writable_folder", asroot, datadir, nobody, 0, 0775},
      {"others_link_in_roots_sticky_group_writable_folder", asroot, last, nobody, 0, 01775},
      {"others_link_in_a_folder_only_root_may_write", asroot, upper, nobody, 0, 0755},
      {"link_of_the_folders_owner", asroot, last, nobody, nobody, 01777},
      {"link_of_the_folders_owner_as_the_data_folder", asroot, datadir, nobody, nobody, 0755},
      {"link_of_the_folders_owner_on_the_way_a_link_gives", asroot, onthewaygiven, nobody, nobody, 0700},
      {"third_users_link_in_their_own_folder", asroot, upper, stranger, stranger, 0755},
      {"own_link", asroot, last, 0, 0, 01777},
      {"own_link_as_a_folder_of_the_path", asroot, upper, 0, 0, 01777},
      {"own_link_in_others_shared_folder", asroot, last, 0, nobody, 01777},
      {"own_chain_through_others_folder", asroot, onthewaygiven, 0, nobody, 0755},
      {"own_link_second_in_a_chain_in_others_group_writable_folder", asroot, second, 0, nobody, 0775},
      {"runners_link_in_their_folder", asnobody, last, nobody, nobody, 0755},
      {"runners_link_as_the_data_folder_in_roots_shared_folder", asnobody, datadir, nobody, 0, 01777},
      {"roots_link_in_the_runners_folder", asnobody, upper, 0, nobody, 0755},
      {"third_users_link_in_the_runners_folder", asnobody, last, stranger, nobody, 0755},
      {"third_users_link_on_the_way_roots_link_gives", asnobody, onthewaygiven, stranger, 0, 0755},
      {"real_users_link_in_roots_shared_folder", realnobody, last, nobody, 0, 01777},
      {"real_users_link_as_the_data_folder_in_their_folder", realnobody, datadir, nobody, nobody, 0755},
      {"effective_users_link_in_their_folder", realroot, last, nobody, nobody, 0755},
      {"effective_users_link_on_the_way_roots_link_gives", realroot, onthewaygiven, nobody, 0, 01777},
  };
  const bool open = child::reaches(nobody, nogroup, scratch().string());
  int left = 0;
  for (const auto& c : cases) {
    if (c.runner.effective != 0 && !open) {
      ++left;
      continue;
    }
    const std::string what = std::string(c.what) + ", run as " + c.runner.name;
    const bool followed = c.link == c.runner.effective || c.link == 0;
    const fs::path dir = scratch(c.what);
    const fs::path vault = dir / "vault", victim = vault / "data" / "secret";
    fs::create_directories(victim.parent_path());
    put(victim, "secret\n");
    for (const fs::path& p : {vault, victim.parent_path(), victim}) {
      ASSERT_EQ(::chown(p.c_str(), c.runner.effective, c.runner.effective == 0 ? 0 : nogroup), 0) << what;
      ASSERT_EQ(::chmod(p.c_str(), p == victim ? 0600 : 0700), 0) << what;
    }
    const fs::path shared = dir / "shared", link = shared / "link";
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.folder, nogroup), 0) << what;
    ASSERT_EQ(::chmod(shared.c_str(), c.mode), 0) << what;
    const fs::path to = c.where == upper                                 ? vault
                        : c.where == datadir || c.where == onthewaygiven ? victim.parent_path()
                                                                         : victim;
    fs::create_symlink(to, link);
    ASSERT_EQ(::lchown(link.c_str(), c.link, nogroup), 0) << what;
    const std::string given = c.where == second ? "../shared/link" : "../shared/link/secret";
    const bool chained = c.where == second || c.where == onthewaygiven;
    fs::path path = c.where == upper ? link / "data" / "secret" : c.where == datadir ? link / "secret" : link;
    if (chained) {
      fs::create_directories(dir / "entry");
      fs::create_symlink(given, dir / "entry" / "data");
      path = dir / "entry" / "data";
    }

    const Outcome run = runas(c.runner, path.string());
    ASSERT_EQ(run.status, 0) << what << ": the child could not run as " << c.runner.name;
    if (followed) {
      EXPECT_EQ(run.error, "") << what;
      EXPECT_EQ(slurp(victim), "new\n") << what;
    } else {
      const std::string reached = chained ? (dir / "entry" / ".." / "shared" / "link").string() : link.string();
      EXPECT_EQ(run.error, "link not trusted: " + reached + " belongs to uid " + std::to_string(c.link) +
                               ", neither the runner nor root")
          << what;
      EXPECT_EQ(run.target, chained ? (dir / "entry" / given).string() : "") << what;
      EXPECT_FALSE(run.filled) << what;
      EXPECT_EQ(slurp(victim), "secret\n") << what;
    }
    EXPECT_TRUE(fs::is_symlink(link)) << what;
    EXPECT_EQ(names(victim.parent_path()), std::set<std::string>{"secret"}) << what;
    EXPECT_EQ(names(shared), std::set<std::string>{"link"}) << what;
    EXPECT_EQ(names(dir), chained ? (std::set<std::string>{"entry", "shared", "vault"})
                                  : (std::set<std::string>{"shared", "vault"}))
        << what;
  }
  if (left > 0) GTEST_SKIP() << unreachable(left);
}

TEST(Replace, FollowsChainsOfUpTo40Links) {
  // Scenarios: chains l0 -> l1 -> ... -> data.txt in one folder. 39 and 40 links are followed,
  // 41 are too many (the kernel's own limit), and every link stays a link; so does a loop of
  // two, l1 leading back to l0. The limit is on the links of the whole way: a chain of folder
  // links d0 -> d1 -> ... -> "." before it (the data path d0/l0) counts with it, 20 and 20
  // links are followed, 20 and 21 are too many. Links of the longest target the kernel takes
  // (PATH_MAX - 1 characters) that wander into a folder and back make a joined path beyond
  // PATH_MAX, which still works since each link is read where it lies. No descriptor stays open.
  // A target of PATH_MAX - 1 characters that ends in next.
  const auto wander = [](const std::string& next) {
    std::string text;
    while (text.size() + 5 + next.size() < PATH_MAX) text += "x/../";
    text.resize(PATH_MAX - 1 - next.size(), '/');
    return text + next;
  };
  // The name of link i of a chain ('l' or 'd'), built by appending: g++ 12 at -O3 warns falsely
  // (-Wrestrict) on the inlined "l" + std::string&&.
  const auto link = [](char chain, int i) { return std::string(1, chain).append(std::to_string(i)); };
  const struct {
    int links;
    bool longlinks;
    bool loop;
    int dirlinks;  // folder links before the chain
  } cases[] = {{2, true, false, 0},   {39, false, false, 0}, {40, false, false, 0}, {41, false, false, 0},
               {2, false, true, 0},   {20, false, false, 20}, {21, false, false, 20}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.links) + (c.longlinks ? " long links" : " links") +
                             (c.loop ? " in a loop" : "") + " after " + std::to_string(c.dirlinks) + " folder links";
    const fs::path dir = scratch(std::to_string(c.links) + (c.longlinks ? "_long" : "") + (c.loop ? "_loop" : "") +
                                 "_" + std::to_string(c.dirlinks));
    fs::create_directories(dir / "x");
    put(dir / "data.txt", "old\n");
    for (int i = 0; i < c.links; ++i) {
      const std::string next = i + 1 < c.links ? link('l', i + 1) : c.loop ? "l0" : "data.txt";
      fs::create_symlink(c.longlinks ? wander(next) : next, dir / link('l', i));
    }
    for (int i = 0; i < c.dirlinks; ++i) {
      fs::create_symlink(i + 1 < c.dirlinks ? link('d', i + 1) : ".", dir / link('d', i));
    }
    const int lowest = ::dup(2);  // the lowest free descriptor, which replace must leave free
    ::close(lowest);
    const fs::path path = c.dirlinks > 0 ? dir / "d0" / "l0" : dir / "l0";
    const Replaced replaced = replace(path.string(), writes("new\n"));
    const int after = ::dup(2);
    ::close(after);
    EXPECT_EQ(after, lowest) << what << ": a descriptor left open";
    const bool fits = c.dirlinks + c.links <= 40 && !c.loop;
    EXPECT_EQ(replaced.error, fits ? "" : std::system_category().message(ELOOP)) << what;
    if (!fits) {
      // Where the 40th link led.
      EXPECT_EQ(replaced.target, (dir / link('l', (40 - c.dirlinks) % c.links)).string()) << what;
    }
    EXPECT_EQ(slurp(dir / "data.txt"), fits ? "new\n" : "old\n") << what;
    for (int i = 0; i < c.links; ++i) {
      EXPECT_TRUE(fs::is_symlink(dir / link('l', i))) << what << ", l" << i;
    }
    EXPECT_EQ(names(dir).size(), static_cast<std::size_t>(c.links + c.dirlinks) + 2) << what;
  }
}

TEST(Replace, WalksThePathAsTheKernelDoes) {
  // Scenarios in a folder holding data.txt, a/data.txt and the folder a/b, each name followed as
  // the kernel would: ".." after a link goes up from the link's target, not from the text (l ->
  // a/b, l/../data.txt is a/data.txt), also within a link's own target, and each of two in a row
  // one step further up; a link to "a/" or to "a", a path ending in "/" or "..", name a folder,
  // which is never written; a path or a link ending in "/" names no file, and no missing one is
  // created; a link through a file is no way. An absolute link starts again from "/". Where the links led is their last target with
  // the names after it. Nothing is made beside the files.
  const struct {
    const char* what;
    const char* link;   // the target of a link l in the folder, if any; one from "/" within the folder
    const char* link2;  // the target of a link l2 in the folder, if any
    const char* path;   // in the folder
    int error;          // errno of the run, 0 for none
    const char* written;  // the file that gets the new contents, if any
    const char* target;   // where the links led, in the folder, if any link was followed
  } cases[] = {
      {"dot_dot_after_a_link", "a/b", nullptr, "l/../data.txt", 0, "a/data.txt", "a/b/../data.txt"},
      {"two_dot_dots_in_a_row", nullptr, nullptr, "a/b/../../data.txt", 0, "data.txt", nullptr},
      {"two_dot_dots_in_a_row_after_a_link", "a/b", nullptr, "l/../../a/data.txt", 0, "a/data.txt", "a/b/../../a/data.txt"},
      {"dot_dot_in_a_link_after_a_link", "l2/..", "a/b", "l/data.txt", 0, "a/data.txt", "a/b/../data.txt"},
      {"absolute_link_then_dot_dot", "/a/b", nullptr, "l/../data.txt", 0, "a/data.txt", "a/b/../data.txt"},
      {"absolute_link_to_a_link", "/l2/..", "a/b", "l/data.txt", 0, "a/data.txt", "a/b/../data.txt"},
      {"link_to_a_folder_and_slash", "a/", nullptr, "l", EISDIR, nullptr, "a/"},
      {"link_to_a_folder", "a", nullptr, "l", EISDIR, nullptr, "a"},
      {"path_ending_in_a_slash", nullptr, nullptr, "a/", EISDIR, nullptr, nullptr},
      {"path_ending_in_dot_dot", nullptr, nullptr, "a/b/..", EISDIR, nullptr, nullptr},
      {"path_ending_in_a_slash_after_a_file", nullptr, nullptr, "data.txt/", ENOTDIR, nullptr, nullptr},
      {"link_to_a_file_and_slash", "data.txt/", nullptr, "l", ENOTDIR, nullptr, "data.txt/"},
      {"link_to_a_missing_name_and_slash", "c/", nullptr, "l", ENOENT, nullptr, "c/"},
      {"link_through_a_file", "data.txt/x", nullptr, "l", ENOTDIR, nullptr, "data.txt/x"},
      {"folder_link_then_a_missing_folder", "a", nullptr, "l/c/data.txt", ENOENT, nullptr, "a/c/data.txt"},
  };
  for (const auto& c : cases) {
    const fs::path dir = scratch(c.what);
    fs::create_directories(dir / "a" / "b");
    put(dir / "data.txt", "old\n");
    put(dir / "a" / "data.txt", "old\n");
    if (c.link != nullptr) fs::create_symlink(c.link[0] == '/' ? dir.string() + c.link : c.link, dir / "l");
    if (c.link2 != nullptr) fs::create_symlink(c.link2, dir / "l2");
    const std::set<std::string> before = names(dir), inside = names(dir / "a");
    const Replaced replaced = replace((dir / c.path).string(), writes("new\n"));
    EXPECT_EQ(replaced.error, c.error == 0 ? "" : std::system_category().message(c.error)) << c.what;
    EXPECT_EQ(replaced.target, c.target == nullptr ? "" : (dir / c.target).string()) << c.what;
    for (const char* file : {"data.txt", "a/data.txt"}) {
      const bool written = c.written != nullptr && std::string(c.written) == file;
      EXPECT_EQ(slurp(dir / file), written ? "new\n" : "old\n") << c.what << ", " << file;
    }
    EXPECT_EQ(names(dir), before) << c.what;
    EXPECT_EQ(names(dir / "a"), inside) << c.what;
    EXPECT_EQ(names(dir / "a" / "b"), std::set<std::string>{}) << c.what;
  }
}

TEST(Replace, EmptyPathNamesNoFile) {
  // As for the kernel, an empty path names no file, not the working directory: the run fails
  // with "No such file or directory" before any fill, and the working directory stays empty.
  const fs::path dir = scratch();
  // Status 0: refused as no file; 1: otherwise; 2: no working directory.
  const int raw = forked([&] {
    if (::chdir(dir.c_str()) != 0) return 2;
    bool filled = false;
    const Replaced replaced = replace("", [&](std::ostream&) { filled = true; });
    return replaced.error == std::system_category().message(ENOENT) && !filled ? 0 : 1;
  });
  EXPECT_EQ(raw, 0);
  EXPECT_EQ(names(dir), std::set<std::string>{});
}

TEST(Replace, FolderThatMayNotBeSearchedIsTheSystemsReason) {
  // Run as nobody: the file lies in a folder of root's that only root may enter, reached by the
  // path or by a link, which gives the reason the kernel's own lookup gives.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const fs::path dir = scratch();
  const fs::path file = dir / "locked" / "data.txt";
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::chmod(file.parent_path().c_str(), 0700), 0);
  put(file, "old\n");
  fs::create_symlink("locked/data.txt", dir / "l");
  for (const char* path : {"locked/data.txt", "l"}) {
    const int raw = forked([&] {
      if (::chdir(dir.c_str()) != 0) return 2;
      if (!become(nobody, nogroup)) return 3;
      return replace(path, writes("new\n")).error == std::system_category().message(EACCES) ? 0 : 1;
    });
    if (raw == 3 << 8) GTEST_SKIP() << "cannot run as user " << nobody;
    EXPECT_EQ(raw, 0) << path;
    EXPECT_EQ(slurp(file), "old\n") << path;
  }
  EXPECT_EQ(names(file.parent_path()), std::set<std::string>{"data.txt"});
}

TEST(Replace, LeavesAnotherUsersFileInASharedFolder) {
  // Scenarios: a file of nobody's, of root's or of a third user's, replaced in a folder of
  // root's or of nobody's, by root, by nobody, or by a run whose real and effective users
  // differ. A file that belongs neither to the user the run acts as (the effective one) nor to
  // the folder's owner, in a sticky folder that others may write (all users, or its group), is
  // not replaced: any of them may have put it there, and could write into the new file, which
  // would be theirs, until it is in place. The run fails before the fill is called and the file
  // stays as it was. In a folder that is not sticky, or that only its owner may write, or where
  // the file is the runner's or the folder owner's, it is replaced and keeps its owner.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own files as another user";
  const struct {
    const char* what;
    const Runner& runner;
    mode_t mode;  // of the folder
    uid_t folder;  // owner of the folder
    uid_t owner;   // of the file
    bool replaced;
  } cases[] = {
      {"others_file_in_a_shared_folder", asroot, 01777, 0, nobody, false},
      {"others_file_in_a_sticky_group_writable_folder", asroot, 01775, 0, nobody, false},
      {"others_file_in_a_sticky_folder_only_its_group_may_write", asroot, 01770, 0, nobody, false},
      {"third_users_file_in_others_shared_folder", asroot, 01777, nobody, stranger, false},
      {"others_file_in_a_sticky_folder_only_its_owner_may_write", asroot, 01755, 0, nobody, true},
      {"others_file_in_a_folder_not_sticky", asroot, 0777, 0, nobody, true},
      {"others_file_in_a_group_writable_folder_not_sticky", asroot, 0775, 0, nobody, true},
      {"folder_owners_file", asroot, 01777, nobody, nobody, true},
      {"own_file_in_others_shared_folder", asroot, 01777, nobody, 0, true},
      {"runners_file_in_roots_shared_folder", asnobody, 01777, 0, nobody, true},
      {"third_users_file_in_roots_shared_folder", asnobody, 01777, 0, stranger, false},
      {"real_users_file_in_roots_shared_folder", realnobody, 01777, 0, nobody, false},
      {"effective_users_file_in_roots_shared_folder", realroot, 01777, 0, nobody, true},
  };
  const bool open = child::reaches(nobody, nogroup, scratch().string());
  int left = 0;
  for (const auto& c : cases) {
    if (c.runner.effective != 0 && !open) {
      ++left;
      continue;
    }
    const std::string what = std::string(c.what) + ", run as " + c.runner.name;
    const fs::path dir = scratch(c.what);
    const fs::path file = dir / "data.txt";
    put(file, "old\n");
    ASSERT_EQ(::chown(file.c_str(), c.owner, nogroup), 0) << what;
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0) << what;
    ASSERT_EQ(::chown(dir.c_str(), c.folder, nogroup), 0) << what;
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0) << what;
    const Outcome run = runas(c.runner, file.string());
    ASSERT_EQ(run.status, 0) << what << ": the child could not run as " << c.runner.name;
    EXPECT_EQ(run.error,
              c.replaced ? "" : "file not trusted: another user's file in a sticky directory that other users may write")
        << what;
    EXPECT_EQ(run.filled, c.replaced) << what;
    EXPECT_EQ(slurp(file), c.replaced ? "new\n" : "old\n") << what;
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << what;
    EXPECT_EQ(st.st_uid, c.owner) << what;
    EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
  }
  if (left > 0) GTEST_SKIP() << unreachable(left);
}

TEST(Replace, WorksWithTheLowestDescriptorsClosed) {
  // Scenarios, each by both ways, in a child: descriptor 0, or 0 to 2, closed, so that the
  // directories and files that replace opens get them; the data path is a link into a folder.
  // The file is replaced, and the lowest descriptor is free again afterwards. A first file is
  // made by the path "link" from the folder as working directory: then the folder the file is
  // made in is held as descriptor 0, and where the link led is given from there, as relative.
  for (const bool unnamed : {true, false}) {
    for (const int highest : {0, 2}) {
      for (const bool first : {false, true}) {
        const std::string what = "0 to " + std::to_string(highest) + " closed, " + (unnamed ? "unnamed" : "dot-file") +
                                 (first ? ", first file" : "");
        const fs::path dir =
            scratch(std::to_string(highest) + (unnamed ? "_unnamed" : "_named") + (first ? "_first" : ""));
        fs::create_directories(dir / "sub");
        if (!first) put(dir / "sub" / "data.txt", "old\n");
        fs::create_symlink("sub/data.txt", dir / "link");
        // Status 0: replaced; 1: an error; 2: a descriptor left open; 3: no working directory;
        // 4: where the link led is not its target after the way to it as written.
        const int raw = forked([&] {
          if (first && ::chdir(dir.c_str()) != 0) return 3;
          for (int fd = 0; fd <= highest; ++fd) ::close(fd);
          const Replaced replaced = replace(first ? "link" : (dir / "link").string(), writes("new\n"), unnamed);
          if (!replaced.error.empty()) return 1;
          if (replaced.target != (first ? "sub/data.txt" : (dir / "sub" / "data.txt").string())) return 4;
          return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY) == 0 ? 0 : 2;
        });
        EXPECT_EQ(raw, 0) << what;
        EXPECT_EQ(slurp(dir / "sub" / "data.txt"), "new\n") << what;
        EXPECT_TRUE(fs::is_symlink(dir / "link")) << what;
        EXPECT_EQ(names(dir / "sub"), std::set<std::string>{"data.txt"}) << what;
      }
    }
  }
}

TEST(Replace, KeepsOwnerGroupModeAndAccessRules) {
  // Scenarios, each by both ways, run as root or as nobody (also a member of extragroup) in a
  // folder of nobody's: the new file
  // has the old one's owner and group where the run may set them, else the runner's; its
  // permission bits, set-user-ID and set-group-ID only where owner (and group) stayed; and its
  // access ACL, also none where the folder's default ACL would give one. An old file that the
  // runner may not read is replaced all the same. While it is written the dot-file is the
  // runner's, and no one else's to read.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own files as another user";
  // u::rw- u:nobody:rw- g::r-- m::rw- o::---, and a default u::rwx u:nobody:rwx g::r-x m::rwx o::r-x.
  const std::string acl =
      aclblob({{userobj, 6, anyid}, {user, 6, nobody}, {groupobj, 4, anyid}, {mask, 6, anyid}, {other, 0, anyid}});
  const std::string dflt =
      aclblob({{userobj, 7, anyid}, {user, 7, nobody}, {groupobj, 5, anyid}, {mask, 7, anyid}, {other, 5, anyid}});
  const struct {
    const char* what;
    bool asnobody;  // the run is nobody's, in a folder of nobody's
    uid_t uid;
    gid_t gid;
    mode_t mode;
    const std::string* access;  // ACL of the old file
    const std::string* fordir;  // default ACL of the folder
    uid_t wantuid;
    gid_t wantgid;
    mode_t wantmode;
  } cases[] = {
      {"others_private_file", false, nobody, nogroup, 0600, nullptr, nullptr, nobody, nogroup, 0600},
      {"others_set_ids", false, nobody, 0, 06755, nullptr, nullptr, nobody, 0, 06755},
      {"own_set_ids_and_sticky", false, 0, 0, 07755, nullptr, nullptr, 0, 0, 07755},
      {"access_acl", false, 0, 0, 0640, &acl, nullptr, 0, 0, 0660},
      {"default_acl_folder", false, 0, 0, 0640, nullptr, &dflt, 0, 0, 0640},
      {"roots_set_ids_as_nobody", true, 0, 0, 06755, nullptr, nullptr, nobody, nogroup, 0755},
      {"own_set_group_id_as_nobody", true, nobody, nogroup, 02750, nullptr, nullptr, nobody, nogroup, 02750},
      {"foreign_group_as_nobody", true, nobody, 0, 06755, nullptr, nullptr, nobody, nogroup, 04755},
      {"roots_file_in_a_group_of_nobodys", true, 0, extragroup, 02750, nullptr, nullptr, nobody, extragroup, 0750},
      {"roots_unreadable_file_as_nobody", true, 0, 0, 0600, nullptr, nullptr, nobody, nogroup, 0600},
  };
  for (const bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (unnamed ? ", unnamed" : ", dot-file");
      const fs::path dir = scratch(std::string(c.what) + (unnamed ? "_unnamed" : "_named"));
      const fs::path file = dir / "data.txt";
      if (c.asnobody) {
        ASSERT_EQ(::chown(dir.c_str(), nobody, nogroup), 0) << what;
      }
      put(file, "old\n");
      ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0) << what;
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0) << what;
      if (c.access && ::setxattr(file.c_str(), "system.posix_acl_access", c.access->data(), c.access->size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no ACL: " << std::strerror(errno);
      if (c.fordir && ::setxattr(dir.c_str(), "system.posix_acl_default", c.fordir->data(), c.fordir->size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no default ACL: " << std::strerror(errno);
      const std::string oldacl = aclof(file);
      struct stat before;
      ASSERT_EQ(::stat(file.c_str(), &before), 0);
      ASSERT_EQ(before.st_mode & 07777, c.access ? c.wantmode : c.mode) << what;

      // Status 0: replaced; 1: an error; 2: the dot-file was not private while written; 3: no user.
      const int raw = forked([&] {
        if (::chdir(dir.c_str()) != 0) return 1;
        if (c.asnobody && !become(nobody, nogroup, true)) return 3;
        bool seen = unnamed;
        const Replaced replaced = replace(
            "data.txt",
            [&](std::ostream& out) {
              out << "new\n";
              for (const std::string& name : names(".")) {
                struct stat st;
                if (name == "data.txt" || ::lstat(name.c_str(), &st) != 0) continue;
                // With an ACL the group bits are its mask: none, so no named entry grants anything.
                seen = st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600;
              }
            },
            unnamed);
        if (!replaced.error.empty()) std::fprintf(stderr, "%s\n", replaced.error.c_str());
        return !replaced.error.empty() ? 1 : seen ? 0 : 2;
      });
      if (raw == 3 << 8) GTEST_SKIP() << "cannot run as user " << nobody;
      EXPECT_EQ(raw, 0) << what;
      struct stat st;
      ASSERT_EQ(::stat(file.c_str(), &st), 0) << what;
      EXPECT_EQ(slurp(file), "new\n") << what;
      EXPECT_EQ(st.st_uid, c.wantuid) << what;
      EXPECT_EQ(st.st_gid, c.wantgid) << what;
      EXPECT_EQ(st.st_mode & 07777, c.wantmode) << what;
      EXPECT_EQ(aclof(file), oldacl) << what;
      EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
    }
  }
}

TEST(Replace, NewFileTakesTheUmask) {
  // A first file gets 0666 less the umask, under umasks other than the suite's own 022, where
  // 0644 would agree.
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{0, 0666}, {077, 0600}, {027, 0640}};
  const mode_t suite = ::umask(0);
  for (const bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      std::ostringstream what;
      what << "umask " << std::oct << c.umask << (unnamed ? ", unnamed" : ", dot-file");
      const fs::path file = scratch(unnamed ? "unnamed" : "named") / "data.txt";
      ::umask(c.umask);
      const Replaced replaced = replace(file.string(), writes("new\n"), unnamed);
      ::umask(0);
      EXPECT_EQ(replaced.error, "") << what.str();
      EXPECT_EQ(modeof(file), c.mode) << what.str();
      EXPECT_EQ(slurp(file), "new\n") << what.str();
    }
  }
  ::umask(suite);
}

TEST(Replace, FileDirectlyUnderTheRoot) {
  // "/data.txt", in a child with a mount namespace of its own whose root is a fresh tmpfs inside
  // this test's folder: the directory of the file is "/" itself, by both ways. Nothing outside
  // the folder is touched; where the namespace or the mount is refused, the test is skipped.
  const fs::path root = scratch("root");
  // Status 0: replaced both ways; 1: an error; 2: a wrong file, or a file left beside it; 3: the
  // root is not the empty tmpfs; 30: no mount namespace here.
  const int raw = forked([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("regen", root.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0 || ::chroot(root.c_str()) != 0 ||
        ::chdir("/") != 0)
      return 30;
    if (!names("/").empty()) return 3;
    for (const bool unnamed : {true, false}) {
      put("/data.txt", "old\n");
      const Replaced replaced = replace("/data.txt", writes("new\n"), unnamed);
      if (!replaced.error.empty()) {
        std::fprintf(stderr, "%s\n", replaced.error.c_str());
        return 1;
      }
      if (slurp("/data.txt") != "new\n" || names("/") != std::set<std::string>{"data.txt"}) return 2;
    }
    return 0;
  });
  if (raw == 30 << 8) GTEST_SKIP() << "cannot make a mount namespace with a tmpfs root here";
  EXPECT_EQ(raw, 0);
  EXPECT_EQ(names(root), std::set<std::string>{});
}

TEST(Replace, WorksWithoutProc) {
  // Scenario: in a child with a private mount namespace, an empty tmpfs hides /proc. The unnamed
  // file is linked in through its descriptor, and the file written once. Where the kernel also
  // refuses that (a caller whose credentials changed since the file was opened and who lacks
  // CAP_DAC_READ_SEARCH: the fill drops that capability), the run still succeeds by the
  // dot-file. With /proc there, the dropped capability leaves the /proc way, again one write.
  const struct {
    const char* what;
    bool hidden;   // /proc is hidden
    bool dropcap;  // the first fill drops CAP_DAC_READ_SEARCH
    bool unnamed;
    int fills;  // calls of fill expected; 0: not checked
  } cases[] = {
      {"descriptor", true, false, true, 1},
      {"neither_way", true, true, true, 0},
      {"dot_file", true, false, false, 1},
      {"proc", false, true, true, 1},
  };
  for (const auto& c : cases) {
    const fs::path dir = scratch(c.what);
    const fs::path file = dir / "data.txt";
    put(file, "old\n");
    // Status 0 + fills: replaced; 20: an error; 30: /proc could not be hidden; 31: capability kept.
    const int raw = forked([&] {
      if (c.hidden) {
        // Private mounts first, so that the tmpfs over /proc is seen by this child alone.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 30;
        if (::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") != 0) return 30;
      }
      if (c.hidden && ::access("/proc/self", F_OK) == 0) return 30;
      int fills = 0;
      bool dropped = !c.dropcap;
      const Replaced replaced = replace(
          file.string(),
          [&](std::ostream& out) {
            ++fills;
            out << "new\n";
            if (dropped) return;
            __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            if (::syscall(SYS_capget, &header, data) != 0) return;
            data[CAP_DAC_READ_SEARCH / 32].effective &= ~(1u << (CAP_DAC_READ_SEARCH % 32));
            dropped = ::syscall(SYS_capset, &header, data) == 0;
          },
          c.unnamed);
      if (!dropped) return 31;
      if (!replaced.error.empty()) std::fprintf(stderr, "%s\n", replaced.error.c_str());
      return replaced.error.empty() ? fills : 20;
    });
    ASSERT_TRUE(WIFEXITED(raw)) << c.what;
    if (WEXITSTATUS(raw) == 30) GTEST_SKIP() << "cannot hide /proc in a private mount namespace here";
    if (WEXITSTATUS(raw) == 31) GTEST_SKIP() << "cannot drop CAP_DAC_READ_SEARCH here";
    EXPECT_NE(WEXITSTATUS(raw), 20) << c.what;
    if (c.fills != 0) {
      EXPECT_EQ(WEXITSTATUS(raw), c.fills) << c.what;
    }
    EXPECT_EQ(slurp(file), "new\n") << c.what;
    EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << c.what;
  }
}

TEST(Replace, SignalLeavesTheOldOrTheNewFileAndNoTemporaryFile) {
  // Scenarios, by both ways: SIGINT, SIGTERM, SIGHUP or SIGQUIT, or another signal whose default
  // ends the process (SIGUSR1, SIGALRM, a real-time one), reaches a child that replaces a file
  // with 4 MiB written in 64 pieces over some 130 ms. Raised by the fill itself (before the
  // first piece, half way, after the last), the signal ends the child and the old file stays;
  // ignored, it lets the run finish. Caught, it is handled at once while the file has no name
  // and the run finishes; while the dot-file exists it stops the run, and the handler runs once
  // replace has returned. Sent from outside at moments spread over a run, it ends the child or
  // comes after the file is in place. Never is a dot-file left, never is the file part of either.
  const std::string piece(1 << 16, 'n');
  const std::string oldtext = "old\n";
  std::string newtext;
  for (int i = 0; i < 64; ++i) newtext += piece;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN + 2};
  enum Disposition { dflt, ignored, handled };
  static volatile sig_atomic_t caught = 0;

  // The child: no core dump, the signals at their default, then the replacement. raiseat:
  // the piece before which the fill raises sig itself, -1 for none. Exits 0 when replaced, 1 on
  // an error, 2 on an error that left the handler's signal until replace had returned.
  const auto work = [&](const fs::path& file, bool unnamed, int sig, Disposition disposition, int raiseat) {
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    for (const int s : signals) ::signal(s, SIG_DFL);
    if (disposition == ignored) ::signal(sig, SIG_IGN);
    if (disposition == handled) ::signal(sig, [](int) { caught = 1; });
    sigset_t set;
    sigemptyset(&set);
    ::sigprocmask(SIG_SETMASK, &set, nullptr);
    bool early = false;
    const Replaced replaced = replace(
        file.string(),
        [&](std::ostream& out) {
          for (int i = 0; i <= 64; ++i) {
            if (i == raiseat) {
              ::kill(::getpid(), sig);
              early = early || caught;
            }
            if (i == 64) break;
            out << piece;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        },
        unnamed);
    if (replaced.error.empty()) return 0;
    return early || !caught ? 1 : 2;
  };

  for (const bool unnamed : {true, false}) {
    const std::string way = unnamed ? "unnamed" : "dot-file";
    const fs::path dir = scratch(way);
    const fs::path file = dir / "data.txt";
    const auto check = [&](const std::string& what) {
      const std::string now = slurp(file);
      EXPECT_TRUE(now == oldtext || now == newtext) << what << ": " << now.size() << " bytes";
      EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
    };

    put(file, oldtext);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(forked([&] { return work(file, unnamed, SIGINT, dflt, -1); }), 0) << way;
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(slurp(file), newtext) << way;

    for (const int sig : signals) {
      for (const int raiseat : {0, 32, 64}) {
        const std::string what = way + ", " + strsignal(sig) + " raised before piece " + std::to_string(raiseat);
        put(file, oldtext);
        const int raw = forked([&] { return work(file, unnamed, sig, dflt, raiseat); });
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == sig) << what << ": status " << raw;
        EXPECT_EQ(slurp(file), oldtext) << what;
        check(what);
      }
    }
    const struct {
      Disposition disposition;
      int raw;
      const std::string* text;
      const char* what;
    } others[] = {{ignored, 0, &newtext, "ignored"},
                  {handled, unnamed ? 0 : 2 << 8, unnamed ? &newtext : &oldtext, "caught"}};
    for (const auto& o : others) {
      const std::string what = way + ", " + o.what + " SIGHUP raised half way";
      put(file, oldtext);
      EXPECT_EQ(forked([&] { return work(file, unnamed, SIGHUP, o.disposition, 32); }), o.raw) << what;
      EXPECT_EQ(slurp(file), *o.text) << what;
      check(what);
    }
    for (int tenth = 0; tenth <= 12; ++tenth) {
      const int sig = signals[tenth % std::size(signals)];
      const std::string what = way + ", " + strsignal(sig) + " sent at " + std::to_string(tenth) + "/10 of a run";
      put(file, oldtext);
      const pid_t pid = ::fork();
      if (pid == 0) ::_exit(work(file, unnamed, sig, dflt, -1));
      std::this_thread::sleep_for(whole * tenth / 10);
      ::kill(pid, sig);
      int raw = 0;
      ::waitpid(pid, &raw, 0);
      EXPECT_TRUE((WIFSIGNALED(raw) && WTERMSIG(raw) == sig) || raw == 0) << what << ": status " << raw;
      check(what);
    }
  }
}

}  // namespace
}  // namespace gen
