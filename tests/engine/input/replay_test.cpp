// The input replay file: every line kind posts its event at its time; a bad
// line refuses the whole file naming the line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/input/Input.h"
#include "engine/input/InputReplay.h"

namespace {

using engine::InputEventKind;
using engine::InputReplay;
using engine::ReplayLine;

TEST(InputReplay, ParsesEveryLineKind) {
    // Twelve lines of text give ten events, because the comment and the blank line are skipped.
    // Leading spaces, runs of spaces and a carriage return at the line end must not matter.
    const char* text =
        "# a tap, a click and typing\n"
        "0.5 touch 0 began 200 300\n"
        "  0.6   touch 0 ended 200 300 2\r\n"
        "\n"
        "1 mouse 1 down 10.5 20\n"
        "1 mouse 1 up 10.5 20\n"
        "1.2 move -4 8\n"
        "1.3 wheel -1.5\n"
        "1.4 key return down\n"
        "1.4 key A up\n"
        "2 text \"say \\\"hi\\\"\"\n"
        "2 compose \"\"\n";
    std::vector<ReplayLine> lines;
    std::string error;
    ASSERT_TRUE(InputReplay::Parse(text, "t.txt", lines, error)) << error;
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].event.kind, InputEventKind::TouchDown);
    EXPECT_DOUBLE_EQ(lines[0].time, 0.5);
    EXPECT_EQ(lines[0].event.position, (engine::Vector2{200, 300}));
    EXPECT_EQ(lines[1].event.kind, InputEventKind::TouchUp);
    // The optional number after a touch position is the tap count.
    EXPECT_EQ(lines[1].event.taps, 2);
    EXPECT_EQ(lines[2].event.kind, InputEventKind::MouseDown);
    EXPECT_EQ(lines[2].event.id, 1);
    EXPECT_EQ(lines[4].event.position, (engine::Vector2{-4, 8}));
    // A wheel line has one number, and it goes to the vertical part of the delta.
    EXPECT_EQ(lines[5].event.delta.y, -1.5f);
    EXPECT_EQ(lines[6].event.id, engine::KeyCode::Return);
    // Letter keys do not depend on case: "A" in the file gives the code of the small letter.
    EXPECT_EQ(lines[7].event.id, 'a');
    // Escaped quotes inside the text are unescaped and do not end it.
    EXPECT_EQ(lines[8].event.text, "say \"hi\"");
    EXPECT_EQ(lines[9].event.kind, InputEventKind::Composition);
    EXPECT_EQ(lines[9].event.text, "");
}

TEST(InputReplay, ABadLineRefusesTheFileWithItsNumber) {
    // Each expected error is the start of the message, with the file name "f" and a line number
    // counted from 1. One bad text is written as two joined literals because the hex escape would
    // otherwise take in the letter b that follows it.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 touch 0 began 1 2\nx touch 0 ended 1 2\n", "input replay: f:2: time must be seconds"},
        {"1 move 1 1\n0.5 move 2 2\n", "input replay: f:2: time goes back"},
        {"0 touch 0 pressed 1 2\n", "input replay: f:1: touch phase must be"},
        {"0 touch 99 began 1 2\n", "input replay: f:1: finger must be 0 to 63"},
        {"0 touch 0 began 1\n", "input replay: f:1: touch needs X and Y"},
        {"0 touch 0 began 1 2 0\n", "input replay: f:1: tap count must be 1 to 100"},
        {"0 mouse 3 down 1 2\n", "input replay: f:1: mouse button must be"},
        {"0 key nokey down\n", "input replay: f:1: unknown key 'nokey'"},
        {"0 text hello\n", "input replay: f:1: text must be in double quotes"},
        {"0 text \"open\n", "input replay: f:1: text has no closing quote"},
        {"0 move 1 2 3\n", "input replay: f:1: unexpected text after the event"},
        {"0 jump\n", "input replay: f:1: unknown event 'jump'"},
        {"0\n", "input replay: f:1: an event must follow the time"},
        {"0 move nan 1\n", "input replay: f:1: move needs X and Y"},
        {"0 text \"ok\"\n1 text \"\xC3\"\n", "input replay: f:2: text is not valid UTF-8"},
        {"0 compose \"\xC0\xAF\"\n", "input replay: f:1: text is not valid UTF-8"},
        {"0 text \"\xED\xA0\x80\"\n", "input replay: f:1: text is not valid UTF-8"},
        {"0 text \"\xF4\x90\x80\x80\"\n", "input replay: f:1: text is not valid UTF-8"},
        {"0 text \"a\x80" "b\"\n", "input replay: f:1: text is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        std::vector<ReplayLine> lines;
        std::string error;
        EXPECT_FALSE(InputReplay::Parse(c.text, "f", lines, error)) << c.text;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix; the message may go on after it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
        // The first two cases have a good first line, and even that must not be left in the
        // output.
        EXPECT_TRUE(lines.empty());
    }
    // Every length of a well-formed character, up to U+10FFFF, is text.
    std::vector<ReplayLine> lines;
    std::string error;
    EXPECT_TRUE(InputReplay::Parse("0 text \"a\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF\"\n", "f", lines, error)) << error;
}

TEST(InputReplay, PumpPostsLinesOnceTheirTimeHasPassedSinceStart) {
    // Input is static, so touches left over from another test would upset the counts below.
    engine::Input::Reset();
    const std::string path = testing::TempDir() + "replay_pump.txt";
    {
        // The unnamed stream is closed at the end of this statement, so the file is complete on
        // disk before Load reads it.
        std::ofstream(path) << "0 touch 3 began 5 6\n1 touch 3 ended 5 6\n";
    }
    InputReplay r;
    std::string error;
    ASSERT_TRUE(r.Load(path, error)) << error;
    // Pump returns true while lines are still waiting. Time 100 is later than both lines, yet none
    // is due because no start time is set.
    EXPECT_TRUE(r.Pump(100));  // not started: nothing posted
    engine::Input::BeginFrame();
    EXPECT_EQ(engine::Input::touchCount(), 0);
    // Line times count from here: the touch at 0 is due at 10 and its end at 1 is due at 11.
    r.Start(10);
    EXPECT_TRUE(r.Pump(10.5));
    // Posted events become visible only after BeginFrame, so each Pump is followed by one before
    // the touch is read.
    engine::Input::BeginFrame();
    ASSERT_EQ(engine::Input::touchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).fingerId, 3);
    // A second BeginFrame with nothing new posted turns Began into Stationary, as the finger is
    // still down.
    engine::Input::BeginFrame();
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Stationary);
    // A line is due at exactly its time: 11 - 10 = 1 posts the end of the touch. The result is
    // false because no lines are left.
    EXPECT_FALSE(r.Pump(11));
    engine::Input::BeginFrame();
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    std::remove(path.c_str());
    EXPECT_FALSE(r.Load(path, error));
    EXPECT_EQ(error, "input replay: " + path + ":0: cannot be read");
    engine::Input::Reset();
}

}  // namespace
