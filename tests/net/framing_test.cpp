// The frame reader: frames cut out of a stream however it is split, and the
// limits that close a connection.
#include <gtest/gtest.h>

#include <numeric>

#include "native/net/Framing.h"

namespace native {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays the frames back to back in one buffer, as a sender would write them. A payload that
// AppendFrame refuses fails the expectation, but the loop goes on and the stream then lacks that
// frame.
Bytes Stream(const std::vector<Bytes>& payloads) {
    Bytes out;
    for (const auto& p : payloads) EXPECT_TRUE(AppendFrame(out, p));
    return out;
}

// Takes frames until Next reports something else, and leaves that status in last, so a caller can
// tell NeedMore from Error.
std::vector<Bytes> Drain(FrameReader& reader, FrameReader::Status& last) {
    std::vector<Bytes> frames;
    // A span owns no bytes, so each frame is copied into a vector before Next is called again.
    std::span<const std::uint8_t> frame;
    while ((last = reader.Next(frame)) == FrameReader::Status::Frame) frames.emplace_back(frame.begin(), frame.end());
    return frames;
}

TEST(FramingTest, FrameIsALittleEndianLengthThenTheBody) {
    EXPECT_EQ(Stream({{0xAA, 0xBB, 0xCC}}), (Bytes{3, 0, 0, 0, 0xAA, 0xBB, 0xCC}));
    Bytes out;
    EXPECT_FALSE(AppendFrame(out, {}));
    // Both ends are refused, zero bytes and one byte over the limit, and a refusal must leave the
    // buffer as it was.
    EXPECT_FALSE(AppendFrame(out, Bytes(kMaxFrameLength + 1)));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(AppendFrame(out, Bytes(kMaxFrameLength)));
    EXPECT_EQ(out.size(), kMaxFrameLength + 4);
}

TEST(FramingTest, FramesSurviveAnySplitOfTheStream) {
    // The sizes need one, two and three length bytes: 300 is 0x012C and 70000 is 0x011170.
    const std::vector<Bytes> payloads = {{1}, Bytes(300, 7), {1, 2, 3, 4}, Bytes(70000, 9)};
    const Bytes stream = Stream(payloads);
    // Chunks of 1 and 3 cut inside the four-byte length, 4 ends right behind the first one, and 5
    // holds exactly the first frame.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{4096},
                              stream.size()}) {
        SCOPED_TRACE(chunk);
        FrameReader reader;
        std::vector<Bytes> got;
        FrameReader::Status last{};
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            const std::size_t n = std::min(chunk, stream.size() - at);
            reader.Append(std::span<const std::uint8_t>(stream.data() + at, n));
            for (auto& f : Drain(reader, last)) got.push_back(std::move(f));
            ASSERT_EQ(last, FrameReader::Status::NeedMore);
        }
        EXPECT_EQ(got, payloads);
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(FramingTest, BadLengthsBreakTheStream) {
    struct Case {
        Bytes header;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, "empty frame"},
        {{0x01, 0x00, 0x02, 0x00}, "frame length 131073 is over the limit 131072"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "frame length 4294967295 is over the limit 131072"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FrameReader reader;
        // A good frame goes ahead of the bad length, so the error must not swallow what came
        // before it.
        Bytes stream = Stream({{5}});
        stream.insert(stream.end(), c.header.begin(), c.header.end());
        stream.insert(stream.end(), {1, 2, 3});
        reader.Append(stream);
        FrameReader::Status last{};
        EXPECT_EQ(Drain(reader, last), (std::vector<Bytes>{{5}}));
        EXPECT_EQ(last, FrameReader::Status::Error);
        EXPECT_EQ(reader.ErrorText(), c.text);
        // Stays broken: later bytes give nothing.
        reader.Append(Stream({{6}}));
        std::span<const std::uint8_t> frame;
        EXPECT_EQ(reader.Next(frame), FrameReader::Status::Error);
        // Reset clears the error, so the same payload that was just refused is now read as a
        // frame.
        reader.Reset();
        reader.Append(Stream({{6}}));
        EXPECT_EQ(reader.Next(frame), FrameReader::Status::Frame);
    }
}

}  // namespace
}  // namespace native
