// The soak run: the bot plays the game again and again in one process for hours of
// play, and a line every few minutes of play tells the memory, the frame time and the
// log's warnings and errors, so that growth and repeating faults show.
#pragma once

namespace talon {

class Runtime;

struct SoakOptions {
    double gameHours = 8.0;      // of play: frames times their duration
    double reportMinutes = 10.0; // of play between lines
    // Play minutes without a quest attempt ending after which the bot counts as stuck
    // and the soak goes on with the next quest.
    double stuckMinutes = 30.0;
};

// Returns 0 when the bot played for the whole time.
int runSoak(Runtime& rt, const SoakOptions& options);

} // namespace talon
