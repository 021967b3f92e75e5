/*
 * Checks which addresses Device will open and how it hands an accepted one to another program.
 * Device keeps its settings and its list of opened addresses for the whole process, so each test
 * resets it at the start and at the end. The first test only records addresses; the second runs a
 * small script as the opener and reads back the arguments it received.
 */
#include "platform/net/Device.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace talon;
namespace fs = std::filesystem;

TEST(Device, OpensOnlyWebAddresses) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The scheme's case does not matter, a host is required, and a space or control byte refuses
    // the whole address.
    const Case cases[] = {
        {"https://store.example/details?id=com.example.game", true},
        {"HTTP://store.example/", true},
        {"http://user@store.example:8080", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"market://details?id=x", false},
        {"ftp://store.example/", false},
        {"http:/store.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://store.example/a b", false},
        {"https://store.example/\n--help", false},
        {"https://store.example/\x7f", false},
        {"", false},
    };
    Device::reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Device::isOpenableUrl(c.url), c.openable);
        EXPECT_EQ(Device::openUrl(c.url), c.openable);
    }
    // Headless: accepted addresses are recorded in order, refused ones are not.
    EXPECT_EQ(Device::openedUrls(),
              (std::vector<std::string>{"https://store.example/details?id=com.example.game",
                                        "HTTP://store.example/", "http://user@store.example:8080"}));
    Device::reset();
}

TEST(Device, HandsTheAddressToTheOpenerAsOneArgumentWithoutAShell) {
    const fs::path dir = fs::temp_directory_path() / ("talon_device_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path opener = dir / "opener";
    {
        // The block closes the stream before the script runs: its text must be flushed, and Linux
        // will not execute a file that is open for writing.
        std::ofstream script(opener);
        // Writes the argument count and then the first argument to "out" beside the script.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/out\"\n";
    }
    fs::permissions(opener, fs::perms::owner_all);

    Device::reset();
    Device::setHeadless(false);
    Device::setOpener(opener.string());
    const std::string url = "https://store.example/a?x=1&y=$(touch${IFS}pwned);z=`id`|w";
    ASSERT_TRUE(Device::isOpenableUrl(url));
    EXPECT_TRUE(Device::openUrl(url));
    // The opener is a separate process, so its output can be read only once it has ended.
    ASSERT_TRUE(Device::waitForOpeners(std::chrono::seconds(20)));

    std::ifstream out(dir / "out");
    const std::string written((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // A relative path would land in the working directory, hence the second place to look.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_EQ(Device::openedUrls(), std::vector<std::string>{url});

    Device::setOpener((dir / "missing").string());
    EXPECT_FALSE(Device::openUrl("https://store.example/"));

    Device::reset();
    fs::remove_all(dir);
}
