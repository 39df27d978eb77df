#include "completions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue.hpp"
#include "enc.hpp"
#include "valid.hpp"

namespace gen {
namespace {

using Indexes = std::vector<Completions::Index>;

Indexes listed(std::span<const Completions::Index> list) { return {list.begin(), list.end()}; }

std::string shown(const Config& prefix) { return enc({prefix[0], prefix[1], prefix[2], Path{}}); }

TEST(Completions, KeptListsHoldTheLastPathsThatValidAccepts) {
  // For every prefix of slots 0 to 2 (broken ones too), the list for its edges against valid on
  // the whole configuration with each catalogue path in slot 3. The real catalogue, and odd
  // ones: empty paths, repeated nodes, self-loops, a conflict within one path, long paths.
  const std::vector<Path> catalogues[] = {
      catalogue(),
      {{}, {0}, {0, 1}, {1, 2}, {2, 0}, {3, 3}, {0, 1, 0}, {1, 2, 3}, {0, 1, 2, 3, 0}, {2, 3, 1, 2, 3, 1}, {3, 1}},
      {{0, 1, 0, 2}, {2, 1}, {1, 3}, {0, 1, 3}, {}, {3}, {1, 0}},
  };
  const Fates fates;
  for (const std::vector<Path>& paths : catalogues) {
    const std::vector<Edges> edges(paths.begin(), paths.end());
    const Completions completions(edges, fates);
    Config config;
    for (const Path& p0 : paths)
      for (const Path& p1 : paths)
        for (const Path& p2 : paths) {
          config[0] = p0;
          config[1] = p1;
          config[2] = p2;
          Indexes accepted;
          for (std::size_t i3 = 0; i3 < paths.size(); ++i3) {
            config[3] = paths[i3];
            if (valid(config)) accepted.push_back(static_cast<Completions::Index>(i3));
          }
          ASSERT_EQ(listed(completions.kept(Edges(p0) | Edges(p1) | Edges(p2))), accepted)
              << paths.size() << " paths, prefix " << shown(config);
        }
  }
}

TEST(Completions, UnbrokenListsHoldThePathsThatSomeAcceptedConfigurationFollows) {
  // In the real catalogue, which holds every single node and every edge, a prefix is unbroken
  // exactly when some completion of it is accepted: a single-node path keeps a forest of two
  // edges or more, and some path adds what a smaller forest lacks. So, with valid over all 64^4
  // configurations: path i follows a prefix of one or two slots in its list exactly when some
  // accepted configuration begins with the prefix and i.
  const std::vector<Path> paths = catalogue();
  const std::size_t n = paths.size();
  std::vector<bool> open(n * n * n, false);  // by (i0, i1, i2): some accepted configuration begins so
  Config config;
  for (std::size_t i0 = 0; i0 < n; ++i0)
    for (std::size_t i1 = 0; i1 < n; ++i1)
      for (std::size_t i2 = 0; i2 < n; ++i2) {
        config = {paths[i0], paths[i1], paths[i2], {}};
        for (const Path& last : paths) {
          config[3] = last;
          if (valid(config)) open[(i0 * n + i1) * n + i2] = true;
        }
      }

  const std::vector<Edges> edges(paths.begin(), paths.end());
  const Completions completions(edges, Fates());
  Indexes first;
  for (std::size_t i0 = 0; i0 < n; ++i0) {
    Indexes second;
    for (std::size_t i1 = 0; i1 < n; ++i1) {
      Indexes third;
      for (std::size_t i2 = 0; i2 < n; ++i2)
        if (open[(i0 * n + i1) * n + i2]) third.push_back(static_cast<Completions::Index>(i2));
      EXPECT_EQ(listed(completions.unbroken(edges[i0] | edges[i1])), third) << "prefix " << enc({paths[i0], paths[i1], {}, {}});
      if (!third.empty()) second.push_back(static_cast<Completions::Index>(i1));
    }
    EXPECT_EQ(listed(completions.unbroken(edges[i0])), second) << "prefix " << enc({paths[i0], {}, {}, {}});
    if (!second.empty()) first.push_back(static_cast<Completions::Index>(i0));
  }
  EXPECT_EQ(listed(completions.unbroken(Edges())), first);
}

}  // namespace
}  // namespace gen
