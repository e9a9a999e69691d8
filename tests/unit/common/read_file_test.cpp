#include "common/read_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "temp_dir.hpp"

namespace orv {
namespace {

std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i * 7 % 26);
    return s;
}

// Sizes around the first room of a read and far past any one read.
TEST(ReadFile, ReturnsEveryByte) {
    test::TempDir dir;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                   std::size_t{65537}, std::size_t{3} << 20}) {
        std::string name = "f";
        name += std::to_string(size);  // appended: GCC's -O3 -Wrestrict misreads "f" + std::string
        const auto path = dir / name;
        const std::string bytes = pattern(size);
        std::ofstream(path, std::ios::binary) << bytes;
        const auto read = read_file(path);
        ASSERT_TRUE(read) << size;
        EXPECT_EQ(*read, bytes) << size;
    }
}

TEST(ReadFile, NothingToReadIsNullopt) {
    test::TempDir dir;
    EXPECT_EQ(read_file(dir / "missing"), std::nullopt);
    EXPECT_EQ(read_file(dir.path()), std::nullopt);  // a folder opens, but its read fails
}

// A pipe tells no size and hands its bytes over in pieces: the text grows as they come.
TEST(ReadFile, SizeNotToldGrowsToTheEnd) {
    test::TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = pattern(300000);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
    const auto read = read_file(fifo);
    writer.join();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);
}

}  // namespace
}  // namespace orv
