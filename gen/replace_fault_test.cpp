// The file writer with its system calls made to fail or come back short (testsupport/faults).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "acl.hpp"
#include "child.hpp"
#include "faults.hpp"
#include "files.hpp"
#include "rawsig.hpp"
#include "replace.hpp"

namespace gen {
namespace {

namespace fs = std::filesystem;
using faults::Call;
using faults::Fault;
using files::names;
using files::put;
using files::scratch;
using files::slurp;

const std::string old = "the old file\n";

// Distinct lines over several of the writer's buffers, so that a repeated or a lost stretch
// shows.
const std::string fresh = [] {
  std::string text;
  for (int i = 0; text.size() < 200'000; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}();

// The writer's own buffer: smaller pieces are gathered in it, larger ones written from where
// they are.
constexpr std::size_t buffer = std::size_t{1} << 16;

// Writes fresh to out the ways a fill may: pieces of 1,000 bytes that the writer gathers until
// its buffer is full, then a stretch of more than a buffer in one piece, which goes to the file
// after the bytes gathered before it, then small pieces again, out at the flush.
void putfresh(std::ostream& out) {
  const std::size_t bulk = buffer + 4'464, rest = bulk + 100'000;
  for (std::size_t at = 0; at < fresh.size();) {
    const std::size_t size = at == bulk ? rest - bulk : std::min<std::size_t>(1'000, fresh.size() - at);
    out.write(fresh.data() + at, static_cast<std::streamsize>(size));
    at += size;
  }
}

std::string why(int error) { return std::strerror(error); }

// Whether file holds exactly text; says how many bytes it holds when not, rather than them all.
::testing::AssertionResult holds(const fs::path& file, const std::string& text) {
  const std::string now = slurp(file);
  if (now == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << file.filename() << " holds " << now.size() << " bytes"
                                       << (now.size() == text.size() ? " that differ" : "") << ", not the "
                                       << text.size() << " expected";
}

// Whether the scratch file system makes unnamed files (O_TMPFILE); probed once, with no fault
// in force. Where it does not, the unnamed way cannot be told from the dot-file.
bool unnamedfiles() {
  static const bool made = [] {
    const int fd = ::open(::testing::TempDir().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }();
  return made;
}
const char* const nounnamed = "the scratch file system has no unnamed files (O_TMPFILE): the unnamed way was not tried";

// The two ways of writing: the unnamed file through the default (so that a changed default
// shows), where the file system has unnamed files, and the dot-file.
std::vector<bool> ways() { return unnamedfiles() ? std::vector<bool>{true, false} : std::vector<bool>{false}; }
const char* wayname(bool unnamed) { return unnamed ? "unnamed" : "named"; }

// Puts fresh at file under plan by the given way (with putfresh, so that the first write is
// a buffer's worth, the second 4,464 bytes, the third 100,000 in one piece); during runs inside
// the fill, before any byte is written. Returns the writer's answer; the log of its calls goes to log.
std::string attempt(const fs::path& file, bool unnamed, std::vector<Fault> plan, std::vector<Call>* log = nullptr,
                    const std::function<void()>& during = {}) {
  const auto fill = [&](std::ostream& out) {
    if (during) during();
    putfresh(out);
  };
  faults::start(std::move(plan));
  const std::string error = (unnamed ? replace(file.string(), fill) : replace(file.string(), fill, false)).error;
  std::vector<Call> calls = faults::stop();
  if (log != nullptr) *log = std::move(calls);
  return error;
}

bool tmpfile(const Call& c) { return c.fn == "openat" && (c.flags & O_TMPFILE) == O_TMPFILE; }
bool exclusive(const Call& c) { return (c.fn == "openat" || c.fn == "open") && (c.flags & O_EXCL) != 0; }

// The position of the first call from 'from' on that is accepted, or log.size().
std::size_t find(const std::vector<Call>& log, const std::function<bool(const Call&)>& is, std::size_t from = 0) {
  while (from < log.size() && !is(log[from])) ++from;
  return from;
}

// The access ACL that the old file carries in the scenarios that give it one: read for nobody.
std::string oldacl() {
  return acl::aclblob({{acl::userobj, 6, acl::anyid},
                       {acl::user, 4, child::nobody},
                       {acl::groupobj, 4, acl::anyid},
                       {acl::mask, 4, acl::anyid},
                       {acl::other, 0, acl::anyid}});
}

// ".data.txt." and six letters or digits.
const std::regex dotname(R"(\.data\.txt\.[A-Za-z0-9]{6})");

TEST(ReplaceFaults, EveryCallFailingInTurnLeavesTheOldFile) {
  // A clean run gives the calls the writer makes; then each of them in turn fails with EIO.
  // Before the rename a failure must end the run with its error, the old file (or no file)
  // byte for byte at the path and nothing beside it. Three kinds of call may fail without
  // failing the run, which must then put the whole new file in place: closing a descriptor
  // that was not written (nothing can be lost), linking the unnamed file in (there are other
  // ways to give it its name), and anything after the rename but the directory's sync, whose
  // failure leaves the new file in place and is still an error. In one scenario the old file
  // is another user's and has an access ACL, so that the new file is given its owner and an ACL
  // too; in another the old file is reached through a link to its folder, so that following
  // the link fails in turn as well.
  const std::string access = oldacl();
  // The old file's owner in that scenario: nobody, or where the runner is nobody another user.
  const uid_t other = ::geteuid() == child::nobody ? child::nobody - 1 : child::nobody;
  enum Old { none, plain, foreign, linked };
  std::string refused;  // why the old file could not be given another owner or an ACL, if so
  for (const bool unnamed : ways()) {
    for (const Old kind : {plain, none, foreign, linked}) {
      const bool oldfile = kind != none;
      const char* const kinds[] = {"new file", "over an old file", "over another user's old file with an ACL",
                                   "over an old file through a link to its folder"};
      const std::string what = std::string(wayname(unnamed)) + ", " + kinds[kind];
      const fs::path dir = scratch(std::string(wayname(unnamed)) + "_" + std::to_string(kind));
      const fs::path file = dir / "data.txt";
      fs::path path = file;  // the path replaced: the file, or a way to it through an absolute folder link
      if (kind == linked) {
        path = scratch(std::string(wayname(unnamed)) + "_way") / "l";
        fs::create_directory_symlink(dir, path);
        path /= "data.txt";
      }
      const auto reset = [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (oldfile) put(file, old);
        if (kind != foreign) return true;
        return ::chown(file.c_str(), other, child::nogroup) == 0 &&
               ::setxattr(file.c_str(), "system.posix_acl_access", access.data(), access.size(), 0) == 0;
      };
      if (!reset()) {
        refused = why(errno);
        continue;
      }
      std::vector<Call> clean;
      ASSERT_EQ(attempt(path, unnamed, {}, &clean), "") << what;
      const std::size_t write = find(clean, [](const Call& c) { return c.fn == "write"; });
      ASSERT_LT(write, clean.size()) << what;
      const int fd = clean[write].fd;
      const std::size_t close = find(clean, [&](const Call& c) { return c.fn == "close" && c.fd == fd; }, write);
      const std::size_t rename = find(clean, [](const Call& c) { return c.fn == "renameat"; }, close);
      ASSERT_LT(rename, clean.size()) << what;
      // The steps that must each be among the calls (the sweep can only fail what is there).
      for (const auto& [step, is] : std::map<std::string, std::function<bool(const Call&)>>{
               {"create", unnamed ? tmpfile : exclusive},
               {"sync the file", [&](const Call& c) { return c.fn == "fsync" && c.fd == fd; }},
               {"sync the directory", [](const Call& c) { return c.fn == "fsync" && c.dir; }},
               {"link", [&](const Call& c) { return !unnamed || c.fn == "linkat"; }},
               {"set the mode", [&](const Call& c) { return !oldfile || (c.fn == "fchmod" && c.fd == fd); }},
               {"set the owner", [&](const Call& c) { return kind != foreign || (c.fn == "fchown" && c.fd == fd); }},
               {"set the ACL", [&](const Call& c) { return kind != foreign || (c.fn == "fsetxattr" && c.fd == fd); }},
           })
        EXPECT_LT(find(clean, is), clean.size()) << what << ": no call to " << step;

      std::map<std::string, int> seen;  // calls of each function so far
      for (std::size_t i = 0; i < clean.size(); ++i) {
        const Call& c = clean[i];
        const int nth = ++seen[c.fn];
        const std::string step =
            what + ": call " + std::to_string(i) + ", " + c.fn + " " + c.path + " #" + std::to_string(nth);
        const bool late = i > rename && c.fn == "fsync" && c.dir;
        const bool harmless = (i > rename && !late) || (c.fn == "close" && i != close) || (unnamed && c.fn == "linkat");
        reset();
        const std::string error = attempt(path, unnamed, {{c.fn, nth, EIO}});
        if (harmless) {
          EXPECT_EQ(error, "") << step;
        } else {
          EXPECT_NE(error.find(why(EIO)), std::string::npos) << step << ": " << error;
        }
        if (harmless || late) {
          EXPECT_TRUE(holds(file, fresh)) << step;
          EXPECT_EQ(acl::aclof(file), kind == foreign ? access : "") << step;
          struct stat st;
          EXPECT_TRUE(::stat(file.c_str(), &st) == 0 && st.st_uid == (kind == foreign ? other : ::geteuid()))
              << step;
        } else if (oldfile) {
          EXPECT_TRUE(holds(file, old)) << step;
        }
        EXPECT_EQ(names(dir), oldfile || harmless || late ? std::set<std::string>{"data.txt"} : std::set<std::string>{})
            << step;
      }
    }
  }
  if (!refused.empty()) GTEST_SKIP() << "another user's file with an ACL cannot be made here: " << refused;
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, ShortAndInterruptedWritesStillGiveTheWholeFile) {
  // Writes that take only part of their bytes, or none, or are interrupted before taking any,
  // are carried on from where they stopped; a write that takes nothing and reports no error
  // ends the run instead of spinning.
  const struct {
    const char* what;
    std::vector<Fault> plan;
    int error;  // the run's error, 0 for none
  } cases[] = {
      {"first write short by all but 1,000 bytes", {{"write", 1, 0, 1000}}, 0},
      {"every write at most 4,093 bytes", {{"write", 1, 0, 4093, 0}}, 0},
      {"every write a single byte for a while", {{"write", 2, 0, 1, 3000}}, 0},
      {"first write interrupted", {{"write", 1, EINTR}}, 0},
      {"writes 2 to 4 interrupted, then one short", {{"write", 2, EINTR, 0, 3}, {"write", 6, 0, 777}}, 0},
      {"a write takes nothing", {{"write", 2, 0, 0}}, EIO},
  };
  for (const bool unnamed : ways()) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + ", " + wayname(unnamed);
      const fs::path dir = scratch(std::string(wayname(unnamed)));
      const fs::path file = dir / "data.txt";
      put(file, old);
      const std::string error = attempt(file, unnamed, c.plan);
      if (c.error == 0) {
        EXPECT_EQ(error, "") << what;
        EXPECT_TRUE(holds(file, fresh)) << what;
      } else {
        EXPECT_NE(error.find(why(c.error)), std::string::npos) << what << ": " << error;
        EXPECT_TRUE(holds(file, old)) << what;
      }
      EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
    }
  }

  // A fill that clears the stream's error after a failed write and carries on: the bytes lost
  // stay lost, and the run fails however the later writes go.
  for (const bool unnamed : ways()) {
    const fs::path dir = scratch(std::string("carried_on_") + wayname(unnamed));
    const fs::path file = dir / "data.txt";
    put(file, old);
    faults::start({{"write", 1, EIO}});
    const auto fill = [](std::ostream& out) {
      out << fresh;
      out.clear();
      out << fresh;
    };
    const std::string error = replace(file.string(), fill, unnamed).error;
    faults::stop();
    EXPECT_NE(error.find(why(EIO)), std::string::npos) << wayname(unnamed) << ": " << error;
    EXPECT_TRUE(holds(file, old)) << wayname(unnamed);
    EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << wayname(unnamed);
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, PiecesOfABufferOrMoreGoStraightToTheFile) {
  // Pieces smaller than the writer's buffer are gathered; one of at least its size is written
  // in one call of its own, once the bytes gathered before it are out, and the file holds the
  // pieces in order. Such a write cut short or interrupted carries on where it stopped; one that
  // fails ends the run with its error and no write after it, also where the fill clears the
  // stream's error and carries on, in small pieces and large.
  const struct {
    const char* what;
    std::vector<std::size_t> pieces;  // consecutive stretches of fresh, each written in one call
    std::vector<std::size_t> writes;  // the sizes of the write calls, when no fault is planned
  } shapes[] = {
      {"one piece of several buffers", {fresh.size()}, {fresh.size()}},
      {"a few bytes, a buffer's worth, a few bytes", {10, buffer, 10}, {10, buffer, 10}},
      {"a byte short of a buffer, a byte, a buffer's worth", {buffer - 1, 1, buffer}, {buffer, buffer}},
      {"a buffer's worth twice", {buffer, buffer}, {buffer, buffer}},
  };
  const struct {
    const char* what;
    std::vector<Fault> plan;  // the second write is the piece of the buffer or more
    int error;                // the run's error, 0 for none
    bool carry = false;       // the fill clears the stream's error and writes more
  } mishaps[] = {
      {"cut short to 1,000 bytes", {{"write", 2, 0, 1000}}, 0},
      {"interrupted twice", {{"write", 2, EINTR, 0, 2}}, 0},
      {"cut short, the rest in single bytes for a while", {{"write", 2, 0, 1000}, {"write", 3, 0, 1, 500}}, 0},
      {"fails", {{"write", 2, EIO}}, EIO},
      {"cut short, the rest fails", {{"write", 2, 0, 1000}, {"write", 3, ENOSPC}}, ENOSPC},
      {"takes nothing", {{"write", 2, 0, 0}}, EIO},
      {"fails, the fill carries on", {{"write", 2, EIO}}, EIO, true},
  };
  const auto run = [](const fs::path& file, bool unnamed, const std::vector<std::size_t>& pieces, bool carry,
                      std::vector<Fault> plan, std::vector<Call>& log) {
    const auto fill = [&](std::ostream& out) {
      std::size_t at = 0;
      for (const std::size_t size : pieces) {
        out.write(fresh.data() + at, static_cast<std::streamsize>(size));
        at += size;
      }
      if (!carry) return;
      out.clear();
      out.write(fresh.data(), 10);
      out.write(fresh.data(), buffer);
    };
    faults::start(std::move(plan));
    const std::string error = replace(file.string(), fill, unnamed).error;
    log = faults::stop();
    return error;
  };
  const auto writes = [](const std::vector<Call>& log) {
    std::vector<Call> calls;
    for (const Call& c : log)
      if (c.fn == "write") calls.push_back(c);
    return calls;
  };
  for (const bool unnamed : ways()) {
    for (const auto& shape : shapes) {
      const std::string what = std::string(shape.what) + ", " + wayname(unnamed);
      const fs::path dir = scratch(std::string(wayname(unnamed)));
      const fs::path file = dir / "data.txt";
      put(file, old);
      std::vector<Call> log;
      EXPECT_EQ(run(file, unnamed, shape.pieces, false, {}, log), "") << what;
      std::vector<std::size_t> sizes;
      for (const Call& c : writes(log)) sizes.push_back(c.size);
      EXPECT_EQ(sizes, shape.writes) << what;
      std::size_t total = 0;
      for (const std::size_t size : shape.pieces) total += size;
      EXPECT_TRUE(holds(file, fresh.substr(0, total))) << what;
    }
    for (const auto& c : mishaps) {
      const std::string what = std::string("the piece of a buffer or more ") + c.what + ", " + wayname(unnamed);
      const fs::path dir = scratch(std::string(wayname(unnamed)));
      const fs::path file = dir / "data.txt";
      put(file, old);
      std::vector<Call> log;
      const std::string error = run(file, unnamed, {100, fresh.size() - 100}, c.carry, c.plan, log);
      if (c.error == 0) {
        EXPECT_EQ(error, "") << what;
        EXPECT_TRUE(holds(file, fresh)) << what;
      } else {
        EXPECT_EQ(error, why(c.error)) << what;
        EXPECT_TRUE(holds(file, old)) << what;
        const std::vector<Call> calls = writes(log);
        ASSERT_FALSE(calls.empty()) << what;
        EXPECT_TRUE(calls.back().result <= 0) << what << ": a write after the failed one";
      }
      EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
    }
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, HeldSignalStopsTheNextWriteOfAnyKind) {
  // A caught signal that arrives while the dot-file is written is held back, and the run stops
  // before the next write, whichever it is: a piece of a buffer or more written straight, the
  // gathered bytes written before such a piece, the buffer written once small pieces fill it,
  // or the bytes left for the flush. The error is "Interrupted system call", the old file stays,
  // the handler runs once the run is over.
  static volatile sig_atomic_t caught = 0;
  const struct {
    const char* what;
    std::vector<std::size_t> pieces;  // written after the signal, consecutive stretches of fresh
  } cases[] = {
      {"a piece of a buffer or more", {buffer}},
      {"a few bytes, then a piece of a buffer or more", {10, buffer}},
      {"small pieces past a buffer's worth", std::vector<std::size_t>(70, 1'000)},
      {"a few bytes, then the flush", {10}},
  };
  for (const bool before : {false, true}) {
    for (const auto& c : cases) {
      const std::string what =
          std::string(c.what) + (before ? ", after a piece of a buffer or more" : ", after a few bytes");
      const fs::path dir = scratch(std::to_string(before) + "_" + std::to_string(&c - cases));
      const fs::path file = dir / "data.txt";
      put(file, old);
      // Status 0: replaced; 1: stopped with "Interrupted system call", no write after the
      // signal, the handler not yet run; 2: stopped otherwise; 3: the handler ran during the run.
      const int raw = child::forked([&] {
        ::signal(SIGUSR1, +[](int) { caught = 1; });
        bool raised = false;
        bool early = false;  // the handler ran at once
        int after = 0;       // writes since the signal
        const auto fill = [&](std::ostream& out) {
          out.write(fresh.data(), static_cast<std::streamsize>(before ? buffer + 5 : 5));
          out.flush();
          raised = ::raise(SIGUSR1) == 0;
          early = caught;
          std::size_t at = 0;
          for (const std::size_t size : c.pieces) {
            out.write(fresh.data() + at, static_cast<std::streamsize>(size));
            at += size;
          }
        };
        faults::start({{.fn = "write", .when = [&](const Call&) { return after += raised, false; }}});
        const std::string error = replace(file.string(), fill, false).error;
        faults::stop();
        if (early) return 3;
        if (error.empty()) return 0;
        return error == why(EINTR) && after == 0 ? 1 : 2;
      });
      EXPECT_EQ(raw, 1 << 8) << what;
      EXPECT_TRUE(holds(file, old)) << what;
      EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
    }
  }
}

TEST(ReplaceFaults, NewFileIsSyncedBeforeTheRenameAndTheDirectoryAfterIt) {
  // The order that makes the replacement durable: every write, then the sync and close of the
  // file written, then the rename, then the sync of the directory that holds it. The rename
  // takes the temporary name (linked in just before, on the unnamed way) to the path's name.
  for (const bool unnamed : ways()) {
    const fs::path file = scratch(wayname(unnamed)) / "data.txt";
    put(file, old);
    std::vector<Call> log;
    ASSERT_EQ(attempt(file, unnamed, {}, &log), "") << wayname(unnamed);
    const std::size_t first = find(log, [](const Call& c) { return c.fn == "write"; });
    ASSERT_LT(first, log.size()) << wayname(unnamed);
    const int fd = log[first].fd;
    std::size_t last = first;
    for (std::size_t i = first; i < log.size(); ++i)
      if (log[i].fn == "write" && log[i].fd == fd) last = i;
    const std::size_t sync = find(log, [&](const Call& c) { return c.fn == "fsync" && c.fd == fd; }, last);
    const std::size_t close = find(log, [&](const Call& c) { return c.fn == "close" && c.fd == fd; }, sync);
    const std::size_t rename = find(log, [](const Call& c) { return c.fn == "renameat"; }, close);
    const std::size_t dirsync = find(log, [](const Call& c) { return c.fn == "fsync" && c.dir; }, rename);
    EXPECT_LT(dirsync, log.size()) << wayname(unnamed) << ": write, fsync, close, rename, directory fsync out of order";
    if (rename < log.size()) {
      EXPECT_TRUE(std::regex_match(log[rename].path, dotname)) << log[rename].path;
      EXPECT_EQ(log[rename].path2, "data.txt");
      EXPECT_EQ(log[rename].result, 0);
    }
    EXPECT_TRUE(holds(file, fresh)) << wayname(unnamed);
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, EverySignalThatEndsARunLeavesTheOldOrTheNewFileAndNoTemporaryFile) {
  // Every signal whose default ends the process, that is all from 1 to 64 but SIGKILL, SIGSTOP
  // and the seven whose default leaves it running (so the real-time ones with 32 and 33, and the
  // fault signals, sent by kill), is sent at three moments of a run, each at a call that no timing
  // could hit: the first write of the contents, where the dot-file has its name and the unnamed
  // file has none yet; the close of the written file, after its sync and, on the unnamed way,
  // after it is linked in under its dot-name, a moment before the rename; and the directory's
  // sync after the rename. Before the rename the signal must leave the old file byte for byte
  // and nothing beside it, acting at once on the unnamed file or else stopping the run before
  // the rename, and then end the process; after the rename it ends the process with the whole
  // new file in place. A signal not held would end the run with the dot-name left; one not
  // looked for before the rename would let the new file in.
  const std::set<int> others = {SIGKILL, SIGSTOP, SIGCHLD, SIGURG, SIGWINCH, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU};
  enum Moment { atwrite, atclose, afterrename };
  const char* const momentnames[] = {"at the first write", "at the close before the rename", "after the rename"};
  for (const bool unnamed : ways()) {
    for (int sig = 1; sig <= rawsig::last; ++sig) {
      if (others.count(sig) != 0) continue;
      for (const Moment moment : {atwrite, atclose, afterrename}) {
        const std::string what =
            std::string(wayname(unnamed)) + ", signal " + std::to_string(sig) + " " + momentnames[moment];
        const fs::path dir = scratch(std::string(wayname(unnamed)) + "_" + std::to_string(sig) + "_" +
                                     std::to_string(moment));
        const fs::path file = dir / "data.txt";
        put(file, old);
        const int raw = child::forked([&] {
          ::prctl(PR_SET_DUMPABLE, 0);  // many of them would leave a core file
          const rlimit nocore = {0, 0};
          ::setrlimit(RLIMIT_CORE, &nocore);
          rawsig::dispose(sig, SIG_DFL);
          rawsig::setmask(0);
          int written = -1;
          bool renamed = false;
          bool sent = false;
          const auto send = [&] { sent = sent || ::kill(::getpid(), sig) == 0; };
          const std::vector<Fault> plan = {
              {.fn = "write", .when = [&](const Call& c) {
                 if (moment == atwrite) send();
                 return written = c.fd, false;
               }},
              {.fn = "close", .when = [&](const Call& c) {
                 if (moment == atclose && c.fd == written) send();
                 return false;
               }},
              {.fn = "renameat", .when = [&](const Call&) { return renamed = true, false; }},
              {.fn = "fsync", .when = [&](const Call& c) {
                 if (moment == afterrename && c.dir && renamed) send();
                 return false;
               }}};
          const std::string error = attempt(file, unnamed, plan);
          return sent ? 10 : error.empty() ? 0 : 1;  // reached only when the signal did not end it
        });
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == sig) << what << ": wait status " << raw;
        EXPECT_TRUE(holds(file, moment == afterrename ? fresh : old)) << what;
        EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
      }
    }
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, CallersMaskComesBackExactly) {
  // Scenarios on three ways (the unnamed file, the dot-file, and the dot-file written again once
  // the unnamed file could be linked in neither way, which holds a second time): the caller has
  // blocked some signals, 32 and 33 among them in some, and each of them waits, sent before the
  // run. Read from the kernel, the thread's mask at the rename and at the directory's sync after
  // it is the caller's with every signal but SIGKILL and SIGSTOP added, and after the run it is
  // the caller's again, bit for bit. The waiting signals stop nothing and end nothing: the run
  // puts the new file in place and the process goes on.
  using rawsig::bit;
  enum Way { unnamed, named, fallback };
  const char* const waynames[] = {"unnamed", "named", "written again by name"};
  const struct {
    const char* what;
    rawsig::Set blocked;
  } cases[] = {
      {"nothing blocked", 0},
      {"SIGUSR1 and 37 blocked", bit(SIGUSR1) | bit(37)},
      {"32 and 33 blocked", bit(32) | bit(33)},
      {"SIGTERM, SIGSEGV, SIGCHLD, 32 and 64 blocked", bit(SIGTERM) | bit(SIGSEGV) | bit(SIGCHLD) | bit(32) | bit(64)},
      {"every signal blocked", rawsig::holdable},
  };
  struct Seen {
    rawsig::Set rename, sync, after;
  };
  void* const shared = ::mmap(nullptr, sizeof(Seen), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  Seen& seen = *static_cast<Seen*>(shared);
  for (const Way way : {unnamed, named, fallback}) {
    if (way != named && !unnamedfiles()) continue;
    for (const auto& c : cases) {
      const std::string what = std::string(waynames[way]) + ", " + c.what;
      const fs::path dir = scratch(std::to_string(way) + "_" + std::to_string(&c - cases));
      const fs::path file = dir / "data.txt";
      put(file, old);
      seen = {};
      const int raw = child::forked([&] {
        rawsig::setmask(c.blocked);
        for (int sig = 1; sig <= rawsig::last; ++sig) {
          if ((c.blocked & bit(sig)) == 0) continue;
          rawsig::dispose(sig, SIG_DFL);
          ::kill(::getpid(), sig);
        }
        bool renamed = false;
        std::vector<Fault> plan = {{.fn = "renameat", .when = [&](const Call&) {
                                      seen.rename = rawsig::mask();
                                      return renamed = true, false;
                                    }},
                                   {.fn = "fsync", .when = [&](const Call& call) {
                                      if (call.dir && renamed) seen.sync = rawsig::mask();
                                      return false;
                                    }}};
        if (way == fallback) plan.push_back({"linkat", 1, ENOENT, 0, 0});
        const std::string error = attempt(file, way != named, plan);
        seen.after = rawsig::mask();
        return error.empty() ? 0 : 1;
      });
      EXPECT_EQ(raw, 0) << what;
      EXPECT_EQ(rawsig::list(seen.rename), rawsig::list(c.blocked | rawsig::holdable)) << what << ", at the rename";
      EXPECT_EQ(rawsig::list(seen.sync), rawsig::list(c.blocked | rawsig::holdable)) << what << ", at the sync";
      EXPECT_EQ(rawsig::list(seen.after), rawsig::list(c.blocked)) << what << ", after the run";
      EXPECT_TRUE(holds(file, fresh)) << what;
      EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
    }
  }
  ::munmap(shared, sizeof(Seen));
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, SignalDuringTheWritingOnEachWay) {
  // Scenarios on three ways: the unnamed file, the dot-file, and the dot-file written again once
  // the unnamed file could be linked in neither way. The fill raises a signal half way (on the
  // third way in the second fill, by name). At its default it ends the process with the old
  // file and nothing beside it. Caught, it stops the run with no further write where it is held
  // (the dot-file and the way that falls back to it), the handler running once replace has
  // returned, while on the unnamed file it is handled at once and the run finishes. Blocked by
  // the caller, and so pending before the run, it stops nothing. A signal whose default leaves
  // the process running (SIGCHLD, SIGURG, SIGWINCH, SIGCONT; SIGTSTP, SIGTTIN and SIGTTOU only
  // caught or blocked, since at their default they stop the child) is held as well but stops
  // nothing, however it is taken.
  enum Way { unnamed, named, fallback };
  enum Kind { dflt, handled, blocked };
  static volatile sig_atomic_t caught = 0;
  const char* const waynames[] = {"unnamed", "named", "written again by name"};
  const char* const kindnames[] = {"at its default", "caught", "blocked before the run"};
  for (const Way way : {unnamed, named, fallback}) {
    if (way != named && !unnamedfiles()) continue;
    for (const int sig :
         {SIGTERM, SIGUSR1, SIGRTMIN + 1, SIGCHLD, SIGURG, SIGWINCH, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU}) {
      const bool stops = sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
      const bool harmless = stops || sig == SIGCHLD || sig == SIGURG || sig == SIGWINCH || sig == SIGCONT;
      for (const Kind kind : {dflt, handled, blocked}) {
        if (stops && kind == dflt) continue;
        const std::string what = std::string(waynames[way]) + ", " + strsignal(sig) + " " + kindnames[kind];
        const fs::path dir = scratch(std::to_string(way) + "_" + std::to_string(sig) + "_" + std::to_string(kind));
        const fs::path file = dir / "data.txt";
        put(file, old);
        // Status 0: replaced; 1: stopped with "Interrupted system call", no write after the
        // signal, the handler not yet run; 2: stopped otherwise; 3: stopped after the handler ran.
        const int raw = child::forked([&] {
          ::signal(sig, kind == handled ? +[](int) { caught = 1; } : SIG_DFL);
          sigset_t set;
          sigemptyset(&set);
          if (kind == blocked) sigaddset(&set, sig);
          ::sigprocmask(SIG_SETMASK, &set, nullptr);
          if (kind == blocked) ::raise(sig);
          int fills = 0;
          bool raised = false;
          bool early = false;  // the handler ran at once
          int after = 0;       // writes since the signal
          const auto fill = [&](std::ostream& out) {
            ++fills;
            out << fresh.substr(0, fresh.size() / 2);
            if (kind != blocked && (way != fallback || fills == 2)) {
              raised = ::raise(sig) == 0;
              early = caught;
            }
            out << fresh.substr(fresh.size() / 2);
          };
          std::vector<Fault> plan = {{.fn = "write", .when = [&](const Call&) { return after += raised, false; }}};
          if (way == fallback) plan.push_back({"linkat", 1, ENOENT, 0, 0});
          faults::start(std::move(plan));
          const std::string error = replace(file.string(), fill, way != named).error;
          faults::stop();
          if (error.empty()) return 0;
          if (early) return 3;
          return error == why(EINTR) && after == 0 ? 1 : 2;
        });
        const bool stopped = kind == handled && way != unnamed && !harmless;
        if (kind == dflt && !harmless) {
          EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == sig) << what << ": wait status " << raw;
        } else {
          EXPECT_EQ(raw, (stopped ? 1 : 0) << 8) << what;
        }
        EXPECT_TRUE(holds(file, (kind == dflt && !harmless) || stopped ? old : fresh)) << what;
        EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
      }
    }
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, AclCallsThatFailOrRace) {
  // Scenarios of the ACL calls. A file system that refuses to remove attributes (a read-only
  // view of them) fails every removal with EACCES, even of one that is absent. Over an old file
  // without an ACL, in a folder without a default ACL, the new file has none to remove and the
  // run succeeds. In a folder with a default ACL the new file inherits one, which must go: the
  // removal is made and its failure is the run's; one that is gone by then (ENODATA) is no
  // failure. An old file's ACL that grows between the reading of its size and of itself
  // (ERANGE) is read again and taken over whole. A file system without attributes at all
  // (ENOTSUP on every read) gives old and new file no ACL, and the run succeeds.
  const std::string dflt = acl::aclblob({{acl::userobj, 7, acl::anyid},
                                         {acl::user, 7, child::nobody},
                                         {acl::groupobj, 5, acl::anyid},
                                         {acl::mask, 7, acl::anyid},
                                         {acl::other, 5, acl::anyid}});
  const std::string access = oldacl();
  const struct {
    const char* what;
    bool inherited;   // the folder has a default ACL
    bool oldacl;      // the old file has the access ACL
    Fault fault;
    int error;        // errno of the run, 0 for none
    const char* acl;  // the new file's ACL: "" none, "old" the old file's; nullptr not looked at
  } cases[] = {
      {"removal refused, none inherited", false, false, {"fremovexattr", 1, EACCES, 0, 0}, 0, ""},
      {"removal refused, one inherited", true, false, {"fremovexattr", 1, EACCES, 0, 0}, EACCES, nullptr},
      {"inherited one gone before its removal", true, false, {"fremovexattr", 1, ENODATA}, 0, nullptr},
      {"old file's ACL grows while read", false, true, {"fgetxattr", 2, ERANGE}, 0, "old"},
      {"no attributes on the file system", false, false, {"fgetxattr", 1, ENOTSUP, 0, 0}, 0, ""},
  };
  for (const bool unnamed : ways()) {
    for (const auto& c : cases) {
      const std::string what = std::string(wayname(unnamed)) + ", " + c.what;
      const fs::path dir = scratch(std::string(wayname(unnamed)) + "_" + std::to_string(&c - cases));
      const fs::path file = dir / "data.txt";
      put(file, old);
      if (c.inherited && ::setxattr(dir.c_str(), "system.posix_acl_default", dflt.data(), dflt.size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no default ACL: " << why(errno);
      if (c.oldacl && ::setxattr(file.c_str(), "system.posix_acl_access", access.data(), access.size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no ACL: " << why(errno);
      const std::string error = attempt(file, unnamed, {c.fault});
      EXPECT_EQ(error, c.error == 0 ? "" : why(c.error)) << what;
      EXPECT_TRUE(holds(file, c.error == 0 ? fresh : old)) << what;
      if (c.acl != nullptr) {
        EXPECT_EQ(acl::aclof(file), std::string(c.acl) == "old" ? access : "") << what;
      }
      EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
    }
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, LinkTargetCutAtTheBufferIsNotFollowed) {
  // A file system may hold a link target longer than the buffer it is read into, which readlink
  // then cuts at the buffer's size: the part read is not followed (here it would end in slashes
  // after the file, and name no file), and the run fails with "File name too long", the old file
  // as it was.
  const fs::path dir = scratch();
  const fs::path file = dir / "data.txt";
  put(file, old);
  fs::create_symlink("data.txt", dir / "l");
  for (const bool unnamed : ways()) {
    EXPECT_EQ(attempt(dir / "l", unnamed, {{.fn = "readlinkat"}}), why(ENAMETOOLONG)) << wayname(unnamed);
    EXPECT_TRUE(holds(file, old)) << wayname(unnamed);
    EXPECT_EQ(names(dir), (std::set<std::string>{"data.txt", "l"})) << wayname(unnamed);
  }
}

TEST(ReplaceFaults, NothingIsRemovedByTheTemporaryNameAfterTheRename) {
  // Once renamed, the temporary name is free, and another file may take it before the run ends:
  // here one made at the directory's sync, which then succeeds or fails. That file is not the
  // writer's and must survive, beside the whole new file.
  for (const bool unnamed : ways()) {
    for (const bool syncfails : {false, true}) {
      const std::string what = std::string(wayname(unnamed)) + (syncfails ? ", directory sync fails" : "");
      const fs::path dir = scratch(std::string(wayname(unnamed)) + (syncfails ? "_fails" : ""));
      const fs::path file = dir / "data.txt";
      put(file, old);
      std::string renamed;
      const std::vector<Fault> plan = {
          {.fn = "renameat", .when = [&](const Call& c) { return renamed = c.path, false; }},
          {.fn = "fsync", .error = EIO, .when = [&](const Call& c) {
             if (!c.dir || renamed.empty()) return false;
             put(dir / renamed, "another file\n");
             return syncfails;
           }}};
      const std::string error = attempt(file, unnamed, plan);
      EXPECT_EQ(error, syncfails ? why(EIO) : "") << what;
      ASSERT_TRUE(std::regex_match(renamed, dotname)) << what << ": " << renamed;
      EXPECT_TRUE(holds(file, fresh)) << what;
      EXPECT_TRUE(holds(dir / renamed, "another file\n")) << what;
      EXPECT_EQ(names(dir), (std::set<std::string>{"data.txt", renamed})) << what;
    }
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, TemporaryFileHasNoNameOrADotNameWhileWritten) {
  // While the contents are written, the unnamed way leaves the folder as it was, and the named
  // way adds exactly one ".data.txt.XXXXXX" (six letters or digits). The name that the unnamed
  // file is linked in under has the same form. Either is created readable by its owner only,
  // whatever the umask, until it has taken over the old file's owner and mode. A second run in
  // the same process takes another name (two alike by chance: one in 62^6).
  for (const bool unnamed : ways()) {
    const fs::path dir = scratch(wayname(unnamed));
    const fs::path file = dir / "data.txt";
    put(file, old);
    std::set<std::string> during;
    std::vector<Call> log;
    ASSERT_EQ(attempt(file, unnamed, {}, &log, [&] { during = names(dir); }), "") << wayname(unnamed);
    const std::size_t create = find(log, unnamed ? tmpfile : exclusive);
    ASSERT_LT(create, log.size()) << wayname(unnamed);
    EXPECT_EQ(log[create].size, 0600u) << wayname(unnamed);
    if (unnamed) {
      EXPECT_EQ(during, std::set<std::string>{"data.txt"});
      const std::size_t link = find(log, [](const Call& c) { return c.fn == "linkat" && c.result == 0; });
      ASSERT_LT(link, log.size());
      EXPECT_TRUE(std::regex_match(log[link].path2, dotname)) << log[link].path2;
    } else {
      ASSERT_EQ(during.size(), 2u);
      EXPECT_EQ(during.count("data.txt"), 1u);
      for (const std::string& name : during) {
        if (name != "data.txt") {
          EXPECT_TRUE(std::regex_match(name, dotname)) << name;
        }
      }
    }
    EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << wayname(unnamed);
    const auto renamed = [](const std::vector<Call>& calls) {
      const std::size_t at = find(calls, [](const Call& c) { return c.fn == "renameat"; });
      return at < calls.size() ? calls[at].path : std::string();
    };
    std::vector<Call> again;
    ASSERT_EQ(attempt(file, unnamed, {}, &again), "") << wayname(unnamed);
    EXPECT_TRUE(std::regex_match(renamed(again), dotname)) << wayname(unnamed) << ": " << renamed(again);
    EXPECT_NE(renamed(again), renamed(log)) << wayname(unnamed) << ": the same name twice";
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, CreatingTheTemporaryFile) {
  // A kernel or file system without unnamed files answers O_TMPFILE with EOPNOTSUPP, EISDIR or
  // EINVAL: the dot-file is taken instead. Any other error is the run's. A taken dot-name is
  // tried again under a fresh one; a full file system is its own error, not a taken name. An
  // unnamed file that no way can link in is written again as a dot-file.
  const auto once = [](int error) { return Fault{"openat", 1, error, 0, 1, tmpfile}; };
  const auto named = [](int error, int times = 1) { return Fault{"openat", 1, error, 0, times, exclusive}; };
  const struct {
    const char* what;
    bool unnamed;
    std::vector<Fault> plan;
    int error;    // the run's error, 0 for none
    bool dotfile; // the file was made as a dot-file
  } cases[] = {
      {"no unnamed files: EOPNOTSUPP", true, {once(EOPNOTSUPP)}, 0, true},
      {"no unnamed files: EISDIR", true, {once(EISDIR)}, 0, true},
      {"no unnamed files: EINVAL", true, {once(EINVAL)}, 0, true},
      {"unnamed file refused", true, {once(EACCES)}, EACCES, false},
      {"no room for an unnamed file", true, {once(ENOSPC)}, ENOSPC, false},
      {"no unnamed files, no room for a dot-file", true, {once(EOPNOTSUPP), named(ENOSPC)}, ENOSPC, true},
      {"no room for a dot-file", false, {named(ENOSPC)}, ENOSPC, true},
      {"no inode for a dot-file", false, {named(EDQUOT)}, EDQUOT, true},
      {"three dot-names taken", false, {named(EEXIST, 3)}, 0, true},
      {"three names taken for the unnamed file", true, {{"linkat", 1, EEXIST, 0, 3}}, 0, false},
      {"unnamed file cannot be linked in", true, {{"linkat", 1, ENOENT, 0, 0}}, 0, true},
      {"every dot-name taken", false, {named(EEXIST, 0)}, EEXIST, true},
  };
  for (const auto& c : cases) {
    if (c.unnamed && !unnamedfiles()) continue;
    const fs::path dir = scratch();
    const fs::path file = dir / "data.txt";
    put(file, old);
    std::vector<Call> log;
    const std::string error = attempt(file, c.unnamed, c.plan, &log);
    if (c.error == 0) {
      EXPECT_EQ(error, "") << c.what;
      EXPECT_TRUE(holds(file, fresh)) << c.what;
    } else {
      EXPECT_NE(error.find(why(c.error)), std::string::npos) << c.what << ": " << error;
      EXPECT_TRUE(holds(file, old)) << c.what;
    }
    EXPECT_EQ(find(log, exclusive) < log.size(), c.dotfile) << c.what;
    EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << c.what;
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, EveryOpenIsCloseOnExecAndFollowsNoLinkItself) {
  // Runs on each way of writing (the unnamed file, the dot-file, the dot-file after the unnamed
  // file could be linked in neither way), over an old file and as a first file, by a path that
  // goes through a link to a folder, a link with ".." in its target and a link to the file.
  // Every descriptor the writer opens is close-on-exec, so that none stays open in a program
  // the caller starts; and every open carries O_NOFOLLOW, so that the kernel follows no link of
  // its own accord: only the walk does, under its rule. The opens seen include the temporary
  // file's creation and, over an old file, the reading of its rules.
  enum Way { unnamed, named, fallback };
  const char* const waynames[] = {"unnamed", "named", "written again by name"};
  for (const Way way : {unnamed, named, fallback}) {
    if (way != named && !unnamedfiles()) continue;
    for (const bool oldfile : {true, false}) {
      const std::string what = std::string(waynames[way]) + (oldfile ? ", over an old file" : ", first file");
      const fs::path dir = scratch(std::to_string(way) + (oldfile ? "_old" : "_first"));
      fs::create_directories(dir / "real" / "sub");
      const fs::path file = dir / "real" / "sub" / "data.txt";
      if (oldfile) put(file, old);
      fs::create_directory_symlink("real", dir / "l");
      fs::create_directory_symlink("sub/..", dir / "real" / "up");
      fs::create_symlink("sub/data.txt", dir / "real" / "f");
      std::vector<Fault> plan;
      if (way == fallback) plan.push_back({"linkat", 1, ENOENT, 0, 0});
      std::vector<Call> log;
      EXPECT_EQ(attempt(dir / "l" / "up" / "f", way != named, plan, &log), "") << what;
      EXPECT_TRUE(holds(file, fresh)) << what;
      bool created = false, read = false;
      for (const Call& c : log) {
        if (c.fn != "open" && c.fn != "openat") continue;
        EXPECT_NE(c.flags & O_CLOEXEC, 0) << what << ": " << c.fn << " " << c.path << " without O_CLOEXEC";
        EXPECT_NE(c.flags & O_NOFOLLOW, 0) << what << ": " << c.fn << " " << c.path << " without O_NOFOLLOW";
        created = created || tmpfile(c) || exclusive(c);
        read = read || (c.path == "data.txt" && (c.flags & (O_PATH | O_ACCMODE)) == O_RDONLY);
      }
      EXPECT_TRUE(created) << what << ": no temporary file was opened";
      EXPECT_EQ(read, oldfile) << what << ": the old file was read " << (read ? "" : "not ") << "for its rules";
    }
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, NameTakenByAnotherFileAfterTheWalkIsNotTheOldFile) {
  // The walk finds data.txt, a regular file, in a sticky folder that all may write; then, just
  // as the writer opens it by name to read its owner, mode and ACL, another file takes the
  // name: a link to a private file in a folder only its owner may enter, a FIFO, or a regular
  // file (another user's where the suite runs as root). None is the file the walk found and
  // checked: the run fails with "file changed while it was looked at" before the fill is
  // called; what took the name stays there as it was, the private file too. The open neither
  // follows the link nor waits for a writer on the FIFO: a run still going after 10 seconds is
  // ended by SIGALRM. A link that takes the name only once the old file is open changes
  // nothing: the rules are read from the file opened, so the run puts the new file in place of
  // the link with the old file's mode (0640), not the private file's (0604), which stays.
  enum Kind { link, fifo, regular, linklater };
  const char* const kindnames[] = {"a link", "a FIFO", "a regular file", "a link once the file is open"};
  for (const bool unnamed : ways()) {
    for (const Kind kind : {link, fifo, regular, linklater}) {
      const bool later = kind == linklater;
      const std::string what = std::string(wayname(unnamed)) + ", taken by " + kindnames[kind];
      const fs::path dir = scratch(std::string(wayname(unnamed)) + "_" + std::to_string(kind));
      const fs::path folder = dir / "shared", file = folder / "data.txt", swap = folder / "swap";
      const fs::path victim = dir / "vault" / "secret";
      fs::create_directories(folder);
      fs::create_directories(victim.parent_path());
      ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
      ASSERT_EQ(::chmod(victim.parent_path().c_str(), 0700), 0);
      put(victim, "secret\n");
      ASSERT_EQ(::chmod(victim.c_str(), 0604), 0);
      put(file, old);
      ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
      if (kind == link || later) fs::create_symlink(victim, swap);
      if (kind == fifo) {
        ASSERT_EQ(::mkfifo(swap.c_str(), 0666), 0);
      }
      if (kind == regular) {
        put(swap, "another file\n");
        if (::geteuid() == 0) {
          ASSERT_EQ(::chown(swap.c_str(), child::nobody, child::nogroup), 0);
        }
      }
      // Status 0: refused as changed, before the fill, after the swap (a later link: replaced);
      // 1: otherwise.
      const int raw = child::forked([&] {
        ::alarm(10);
        bool opened = false, swapped = false, filled = false;
        const auto take = [&] { swapped = swapped || ::rename(swap.c_str(), file.c_str()) == 0; };
        std::vector<Fault> plan = {{.fn = "openat", .when = [&](const Call& c) {
                                      opened = opened || (c.path == "data.txt" && (c.flags & O_PATH) == 0);
                                      if (opened && !later) take();
                                      return false;
                                    }}};
        // The later link comes at the first look at a file's status after the open.
        const auto status = [&](const Call&) {
          if (opened && later) take();
          return false;
        };
        for (const char* fn : {"fstat", "fstatat", "stat", "lstat"}) plan.push_back({.fn = fn, .when = status});
        const std::string error = attempt(file, unnamed, plan, nullptr, [&] { filled = true; });
        if (error != (later ? "" : "file changed while it was looked at") || filled != later || !swapped) {
          std::fprintf(stderr, "%s: %s%s%s\n", what.c_str(), error.c_str(), filled ? ", filled" : "",
                       swapped ? "" : ", not swapped");
          return 1;
        }
        return 0;
      });
      EXPECT_EQ(raw, 0) << what << ": wait status " << raw;
      struct stat st;
      ASSERT_EQ(::lstat(file.c_str(), &st), 0) << what;
      const bool same = kind == link ? S_ISLNK(st.st_mode) : kind == fifo ? S_ISFIFO(st.st_mode) : S_ISREG(st.st_mode);
      EXPECT_TRUE(same) << what << ": the name holds another kind of file";
      if (later) {
        EXPECT_TRUE(holds(file, fresh)) << what;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << what;
      }
      if (kind == regular) {
        EXPECT_TRUE(holds(file, "another file\n")) << what;
        EXPECT_EQ(st.st_uid, ::geteuid() == 0 ? child::nobody : ::geteuid()) << what;
      }
      EXPECT_TRUE(holds(victim, "secret\n")) << what;
      struct stat secret;
      ASSERT_EQ(::stat(victim.c_str(), &secret), 0) << what;
      EXPECT_EQ(secret.st_mode & 07777, 0604u) << what;
      EXPECT_EQ(names(folder), std::set<std::string>{"data.txt"}) << what;
      EXPECT_EQ(names(victim.parent_path()), std::set<std::string>{"secret"}) << what;
    }
  }
  if (!unnamedfiles()) GTEST_SKIP() << nounnamed;
}

TEST(ReplaceFaults, DotDotLeadsOnlyBackTheWayTheWalkCame) {
  // A link entry/data -> ../shared/cu/../real/data.txt goes through cu, a folder that another
  // user may own and move. Here, just as the walk asks for cu's "..", cu is moved into
  // elsewhere, where a link "real" that the walk would follow (the runner's own, as a hard link
  // of one of root's would be) names a private folder. ".." must not lead into elsewhere: the
  // run fails with a reason naming the way to cu (whose name holds an escape byte, shown as
  // \x1b), before the fill is called, and shared/real/data.txt and the private file stay as
  // they were. Unmoved, the same link leads to shared/real/data.txt. Beyond the folder the walk
  // begins in, ".." is the kernel's: from the working directory entry its parent, and at "/" "/"
  // itself, also where a link led there.
  const struct {
    const char* what;
    bool moved;      // cu is moved at the walk's second ".."
    bool fromentry;  // the path is relative, from entry as the working directory
    bool fromroot;   // the path begins with "/../.."
    bool linkroot;   // the path is a link whose target begins with "/../.."
  } cases[] = {
      {"unmoved", false, false, false, false},
      {"moved", true, false, false, false},
      {"beyond the working directory", false, true, false, false},
      {"beyond the root", false, false, true, false},
      {"beyond the root after a link", false, false, false, true},
  };
  for (const auto& c : cases) {
    const fs::path dir = scratch(c.what);
    const fs::path file = dir / "shared" / "real" / "data.txt", victim = dir / "vault" / "data" / "data.txt";
    fs::create_directories(dir / "entry");
    const std::string cu = "cu\x1b";
    fs::create_directories(dir / "shared" / cu);
    fs::create_directories(file.parent_path());
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(victim.parent_path());
    ASSERT_EQ(::chmod((dir / "vault").c_str(), 0700), 0);
    put(file, old);
    put(victim, "secret\n");
    const std::string given = "../shared/" + cu + "/../real/data.txt";
    fs::create_symlink(given, dir / "entry" / "data");
    fs::create_directory_symlink(victim.parent_path(), dir / "elsewhere" / "real");
    int dotdots = 0;
    bool filled = false;
    const std::vector<Fault> plan = {{.fn = "openat", .when = [&](const Call& call) {
                                        if (call.path == ".." && ++dotdots == 2 && c.moved)
                                          fs::rename(dir / "shared" / cu, dir / "elsewhere" / cu);
                                        return false;
                                      }}};
    const fs::path here = fs::current_path();
    fs::path path = dir / "entry" / "data";
    if (c.fromentry) {
      fs::current_path(dir / "entry");
      path = "../shared/real/data.txt";
    }
    if (c.fromroot) path = "/../.." / file.relative_path();
    if (c.linkroot) {
      fs::create_symlink("/../.." / file.relative_path(), dir / "entry" / "root");
      path = dir / "entry" / "root";
    }
    faults::start(plan);
    const Replaced replaced = replace(path.string(), [&](std::ostream& out) {
      filled = true;
      out << fresh;
    });
    faults::stop();
    fs::current_path(here);
    if (c.moved) {
      const fs::path shown = dir / "entry" / ".." / "shared" / "cu\\x1b";
      EXPECT_EQ(replaced.error, "directory moved during the walk: " + shown.string())
          << c.what;
      EXPECT_EQ(replaced.target, (dir / "entry" / given).string()) << c.what;
      EXPECT_FALSE(filled) << c.what;
      EXPECT_TRUE(holds(file, old)) << c.what;
    } else {
      EXPECT_EQ(replaced.error, "") << c.what;
      EXPECT_TRUE(holds(file, fresh)) << c.what;
    }
    EXPECT_TRUE(holds(victim, "secret\n")) << c.what;
    EXPECT_EQ(names(victim.parent_path()), std::set<std::string>{"data.txt"}) << c.what;
    EXPECT_EQ(names(file.parent_path()), std::set<std::string>{"data.txt"}) << c.what;
  }
}

}  // namespace
}  // namespace gen
