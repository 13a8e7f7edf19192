// Seeds made the way the publisher makes them: a served folder with a
// remote list and a pack, signed by wcontent's publish code with the fuzz
// key; then the same pair with one byte changed in each part.
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/wcontent/Publish.h"
#include "core/crypto/Md5.h"
#include "fuzz/signed_list/FuzzKey.h"

namespace fs = std::filesystem;

namespace {
void Write(const fs::path& p, const std::string& s) {
    // An output stream does not create folders, so the parents are made first.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
std::string Md5Of(const std::string& s) {
    wc::Md5 m;
    m.Update(s.data(), s.size());
    return m.Final();
}
std::string Input(const std::string& doc, const std::string& list) {
    std::string out(4, '\0');
    // The length prefix goes low byte first, as the target reads it to split document from list:
    // 300 bytes give 2C 01 00 00 in hex.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((doc.size() >> (8 * i)) & 0xFF);
    return out + doc + list;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const fs::path out = argv[1];
    // The process id keeps runs at the same time out of each other's folder.
    const fs::path work = fs::temp_directory_path() / ("wc_seed_signed_list_" + std::to_string(::getpid()));
    Write(work / "key.pem", fuzzkey::PrivatePem());
    const std::string loose = "print('loose')", inPack = "ConfigTable = {}";
    Write(work / "root/lua/loose.lua", loose);
    int err = 0;
    fs::create_directories(work / "root/pack");
    zip_t* z = zip_open((work / "root/pack/p1.zip").string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) return 1;
    // With a last argument of 0 the zip source neither copies nor frees the buffer, so inPack has
    // to live until zip_close, which reads it and writes the archive.
    zip_file_add(z, "scriptspak/engineconfig.lua", zip_source_buffer(z, inPack.data(), inPack.size(), 0), 0);
    if (zip_close(z) != 0) return 1;
    // The sizes and MD5 sums are taken from the very strings written above. The second path is the
    // member's name inside the pack with a slash in front, not the name of the zip.
    const std::string list = "{\"/lua/loose.lua\":{\"version\":2,\"md5\":\"" + Md5Of(loose) + "\",\"size\":" +
                             std::to_string(loose.size()) + "},\"/scriptspak/engineconfig.lua\":{\"version\":2,"
                             "\"md5\":\"" + Md5Of(inPack) + "\",\"size\":" + std::to_string(inPack.size()) + "}}";
    Write(work / "root/version/remote/android_remote_file.json", list);
    wc::PublishOptions o;
    o.root = (work / "root").string();
    o.files = {"/pack/p1.zip"};
    o.keyFile = (work / "key.pem").string();
    std::string error;
    if (!wc::PublishFolder(o, error)) return 1;
    // Both files are read back from disk, so the seeds carry the list and its signature document
    // as they stand after publishing.
    const std::string signedList = Read(work / "root/version/remote/android_remote_file.json");
    const std::string doc = Read(work / "root/version/remote/android_remote_file.json.sig");
    std::vector<std::string> seeds = {Input(doc, signedList)};
    std::string badDoc = doc, badList = signedList;
    // Flipping the lowest bit changes one byte and no length, as '2' becomes '3', so the prefix
    // still splits the input at the same place.
    badDoc[doc.size() / 2] ^= 1;
    badList[signedList.size() / 2] ^= 1;
    seeds.push_back(Input(badDoc, signedList));
    seeds.push_back(Input(doc, badList));
    // This document ends just before the first "signature", and Input writes a prefix for the
    // shorter length, so the list still starts where the target expects it.
    seeds.push_back(Input(doc.substr(0, doc.find("signature")), signedList));
    int i = 0;
    for (const auto& s : seeds) Write(out / ("seed" + std::to_string(i++)), s);
    fs::remove_all(work);
    return 0;
}
