// Replays the fuzzing corpus through the fuzz target's entry, so that every build runs it as an
// ordinary test, with no fuzzer needed; and through the same checks with every accepted line
// against the exact reference, which the fuzzer itself spends on one line in a sample of inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace check {
int fuzzcheck(std::string_view bytes, bool everyline);
}

namespace {

TEST(FuzzCorpus, EveryInputRunsCleanly) {
  std::size_t inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(REGEN_FUZZ_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    EXPECT_EQ(check::fuzzcheck(bytes, true), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0u) << "no corpus in " << REGEN_FUZZ_CORPUS;
}

}  // namespace
