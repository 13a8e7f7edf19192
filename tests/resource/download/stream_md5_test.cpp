// The digest a large download computes on its second thread while the bytes
// arrive: the same as the digest of the whole, whatever the pieces, however
// far the hash falls behind, and after the bytes taken so far are dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource/download/StreamMd5.h"
#include "tests/resource/download/DownloadFixture.h"

namespace dltest {
namespace {

TEST(StreamMd5Test, DigestOfThePiecesIsTheDigestOfTheWhole) {
    // Pieces below, at and across the block size; more than the waiting
    // blocks allow, so Update has to wait for the hash.
    const std::string body = Content(static_cast<std::size_t>(11 * wc::StreamMd5::kBlockSize + 12345), 5);
    struct Case {
        const char* name;
        std::size_t piece;
    };
    const Case cases[] = {{"one byte pieces at the start", 1},
                          {"odd pieces", 7777},
                          {"block-sized pieces", wc::StreamMd5::kBlockSize},
                          {"pieces across blocks", wc::StreamMd5::kBlockSize + 3},
                          {"one piece", body.size()}};
    for (const Case& c : cases) {
        wc::StreamMd5 md5;
        const auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
        std::size_t done = 0;
        // One-byte pieces only for the first blocks, to keep the test quick.
        const std::size_t limit = c.piece == 1 ? 3 * wc::StreamMd5::kBlockSize / 2 : body.size();
        for (; done < limit; done += c.piece) md5.Update(p + done, std::min(c.piece, limit - done));
        if (done < body.size()) md5.Update(p + limit, body.size() - limit);
        EXPECT_EQ(md5.Final(), Md5Of(body)) << c.name;
    }
    wc::StreamMd5 none;
    EXPECT_EQ(none.Final(), Md5Of(""));
}

TEST(StreamMd5Test, ResetDropsEveryByteTakenBefore) {
    const std::string stale = Content(static_cast<std::size_t>(9 * wc::StreamMd5::kBlockSize + 1), 1);
    const std::string body = Content(static_cast<std::size_t>(2 * wc::StreamMd5::kBlockSize + 99), 2);
    wc::StreamMd5 md5;
    md5.Update(reinterpret_cast<const std::uint8_t*>(stale.data()), stale.size());
    md5.Reset();
    md5.Update(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    EXPECT_EQ(md5.Final(), Md5Of(body));
}

}  // namespace
}  // namespace dltest
