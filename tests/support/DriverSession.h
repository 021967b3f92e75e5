// A game run through the driver's commands, as the protocol's clients run it; every
// command is expected to answer ok, and a failing one names the command and its answer.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"

namespace talon::test {

struct DriverSession {
    explicit DriverSession(RuntimeOptions options = RuntimeOptions::forTests()) : rt(std::move(options)) {}

    Runtime rt;
    Driver driver{rt};

    Json send(const Json& command) {
        Json a = driver.handle(command);
        EXPECT_TRUE(a.value("ok", false)) << command.dump() << " -> " << a.dump();
        return a;
    }
    Json value(const Json& command) { return send(command)["value"]; }
    bool shown(const std::string& path) {
        return value({{"cmd", "get"}, {"path", path}, {"property", "activeInHierarchy"}}).get<bool>();
    }

    // Runs a script of commands, one a line; the answers in order, each with its line.
    struct Answered {
        std::string line;
        Json answer;
    };
    std::vector<Answered> runScript(const std::filesystem::path& file) {
        std::vector<Answered> out;
        std::ifstream in(file);
        if (!in) ADD_FAILURE() << "cannot read " << file;
        for (std::string line; std::getline(in, line);) {
            std::string answer = driver.handleLine(line);
            if (answer.empty()) continue;
            Json a = Json::parse(answer);
            EXPECT_TRUE(a.value("ok", false)) << line << " -> " << answer;
            out.push_back({line, std::move(a)});
        }
        return out;
    }
};

// The log lines of a "log" answer hold no error and no warning.
inline void expectNoErrorsOrWarnings(const Json& lines) {
    for (const auto& l : lines) {
        std::string s = l.get<std::string>();
        EXPECT_EQ(s.find("error"), std::string::npos) << s;
        EXPECT_EQ(s.find("warning"), std::string::npos) << s;
    }
}

} // namespace talon::test
