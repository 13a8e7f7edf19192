// Writes a few small containers as the starting corpus.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/TextEncrypt.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // The empty payload gives a container with no content, the smallest one that can be built.
    const std::vector<std::string> payloads = {"", "{\"a\": 1}", "plain text that is long enough", "xyz"};
    int i = 0;
    for (const auto& p : payloads) {
        // Uses the key from TextEncrypt, the class whose cipher the fuzz target switches on.
        auto c = wc::DataEncrypt::BuildContainer(std::vector<std::uint8_t>(p.begin(), p.end()),
                                                 wc::TextEncrypt::Key());
        // Written by length, because container bytes may include zeros.
        std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.data()), static_cast<std::streamsize>(c.size()));
    }
    return 0;
}
