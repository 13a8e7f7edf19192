#pragma once
// Replayed input for packaged test games: a text file of timed lines (its
// format: docs/formats/input-replay.md) read whole before the first frame,
// then posted through Input as a platform source would, each line once its
// time has passed. Times count from Start (the client calls it once the
// scripts' "start" has returned).
//
//   0.5 touch 0 began 200 300
//   0.6 touch 0 ended 200 300
//   1.0 mouse 0 down 10 10
//   1.0 key return down
//   2.0 text "hello"
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

struct ReplayLine {
    double time = 0;
    InputEvent event;
};

class InputReplay {
public:
    // Parses the whole text; false with "input replay: NAME:LINE: reason".
    static bool Parse(std::string_view text, const std::string& name, std::vector<ReplayLine>& out,
                      std::string& error);
    // Reads and parses a file (a missing file names itself the same way).
    bool Load(const std::string& path, std::string& error);

    void Start(double now);
    bool started() const { return started_; }
    // Posts the lines due at `now`; false once all are posted.
    bool Pump(double now);
    const std::vector<ReplayLine>& lines() const { return lines_; }

    // Key names of the file: printable characters stand for themselves;
    // the rest by name ("return", "escape", "up", ...). -1 when unknown.
    static int KeyByName(std::string_view name);

private:
    std::vector<ReplayLine> lines_;
    std::size_t next_ = 0;
    double start_ = 0;
    bool started_ = false;
};

}  // namespace engine
