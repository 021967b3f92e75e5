// Values of the talon command line that must be refused or reported, not taken silently.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

// A status of -1 means that the command could not be started or did not exit normally.
struct Outcome {
    int status = -1;
    std::string output; // standard output and standard error together
};

Outcome runTalon(const std::string& args, const TempDir& data) {
    // The paths stand in single quotes for the shell, while args goes in bare so that one string
    // can carry several options.
    std::string cmd = std::string("'") + TALON_BINARY +
                      "' --headless --content '" TALON_TEST_DATA_DIR "/driver' --scene Beta --data-dir '" +
                      (data / "data").string() + "' " + args + " 2>&1";
    Outcome o;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    // The output is read to its end before pclose, so a program that writes more than the pipe
    // holds can finish.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        o.output.append(buf, n);
    int raw = ::pclose(p);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

TEST(TalonCommand, NumbersThatAreNotNumbersOrOutOfRangeAreRefused) {
    struct Case {
        const char* args;
        const char* message;
    };
    // 18446744073709551616 is 2 to the power 64, one more than a 64-bit seed can hold. The run
    // after the loop takes the number just below it, so both sides of the limit are covered.
    const Case cases[] = {
        {"--dt nan", "not a finite number"},
        {"--dt -nan", "not a finite number"},
        {"--seconds nan", "not a finite number"},
        {"--seed -1", "a seed is a whole number"},
        {"--seed 18446744073709551616", "a seed is a whole number"},
        {"--seed 12x", "a seed is a whole number"},
    };
    TempDir data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o = runTalon(c.args, data);
        // A crash would give -1 and pass this line, so the message is checked as well.
        EXPECT_NE(o.status, 0);
        EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
    }
    EXPECT_EQ(runTalon("--seed 18446744073709551615 --frames 1", data).status, 0);
}

TEST(TalonCommand, StartingCoinsPastTheIntRangeAreReportedAndTheDefaultKept) {
    TempDir data;
    // 99999999999 is far above 2147483647, the largest 32-bit int. The run still succeeds.
    Outcome o = runTalon("--frames 1 --report --set startingCoins=99999999999", data);
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("\"startingCoins\" is not a whole number in the range of an int"),
              std::string::npos)
        << o.output;
    // The line end in the searched text makes sure that the whole number is 0.
    EXPECT_NE(o.output.find("coins: 0\n"), std::string::npos) << o.output;
}

TEST(TalonCommand, ALogFileThatCannotBeOpenedIsReportedOnStandardError) {
    TempDir data;
    // The folder is not created in the fresh temporary directory, so opening the log fails, yet
    // the run must still exit with 0.
    Outcome o = runTalon("--frames 1 --log '" + (data / "no-such-folder" / "talon.log").string() + "'", data);
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.output.find("log: cannot open"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("No such file or directory"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("Scene 'Beta' loaded"), std::string::npos) << "the log goes on on standard error";
}

} // namespace
} // namespace talon::test
