#include "apps/wcontent/Publish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/crypto/Md5.h"
#include "core/crypto/SignedList.h"
#include "core/util/Util.h"

namespace fs = std::filesystem;

namespace wc {
namespace {

std::optional<std::string> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Through a temporary file and a rename, with the given mode.
bool WriteFile(const fs::path& p, const std::string& bytes, mode_t mode, std::string& error) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    const std::string tmp = p.string() + ".tmp";
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (fd >= 0 && (::fchmod(fd, mode) != 0 || ::close(fd) != 0)) ok = false;
    if (ok && ::rename(tmp.c_str(), p.string().c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        error = "cannot write " + p.string();
    }
    return ok;
}

std::string Md5Of(const std::string& s) {
    Md5 d;
    d.Update(s.data(), s.size());
    return d.Final();
}

// Entry name (normalised) -> content of every file entry of a zip pack.
bool ReadPack(const fs::path& file, std::map<std::string, std::string>& out, std::string& error) {
    int err = 0;
    zip_t* z = zip_open(file.string().c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        error = "cannot open the pack " + file.string();
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr) {
            ok = false;
            break;
        }
        const std::string name = st.name;
        if (name.empty() || name.back() == '/') continue;
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f == nullptr) {
            ok = false;
            break;
        }
        std::string content;
        char buf[65536];
        for (zip_int64_t r; (r = zip_fread(f, buf, sizeof buf)) > 0;) content.append(buf, static_cast<std::size_t>(r));
        zip_fclose(f);
        out[Util::NormalizePath(name)] = std::move(content);
    }
    zip_discard(z);
    if (!ok) error = "cannot read the pack " + file.string();
    return ok;
}

}  // namespace

bool PublishFolder(const PublishOptions& o, std::string& error, std::string* listText) {
    const auto keyPem = ReadFile(o.keyFile);
    if (!keyPem) {
        error = "cannot read the key file " + o.keyFile;
        return false;
    }
    auto key = UpdateKey::ReadPrivate(*keyPem, error);
    if (!key) {
        error = o.keyFile + ": " + error;
        return false;
    }
    const fs::path root = o.root;
    const std::string listPath = SignedListPath(o.platform);
    const auto listBytes = ReadFile(root / listPath.substr(1));
    if (!listBytes) {
        error = "cannot read the list " + (root / listPath.substr(1)).string();
        return false;
    }
    auto list = nlohmann::ordered_json::parse(*listBytes, nullptr, false);
    if (list.is_discarded() || !list.is_object()) {
        error = "the list " + listPath + " is not a JSON object";
        return false;
    }
    std::map<std::string, SignedFile> served;
    std::map<std::string, std::string> inPacks;
    for (const std::string& file : o.files) {
        const std::string path = Util::NormalizePath(file);
        if (!Util::IsSafeRelativePath(path)) {
            error = "the path " + file + " leaves the served folder";
            return false;
        }
        const auto bytes = ReadFile(root / path.substr(1));
        if (!bytes) {
            error = "cannot read the served file " + path;
            return false;
        }
        served[path] = {static_cast<std::int64_t>(bytes->size()), Sha256::Of(bytes->data(), bytes->size())};
        const bool zip = path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0;
        if (zip && !ReadPack(root / path.substr(1), inPacks, error)) return false;
    }
    for (auto& [path, entry] : list.items()) {
        const std::string p = Util::NormalizePath(path);
        std::optional<std::string> content;
        if (Util::IsSafeRelativePath(p)) content = ReadFile(root / p.substr(1));
        if (const auto it = inPacks.find(p); !content && it != inPacks.end()) content = it->second;
        if (!content || !entry.is_object()) {
            error = "the list entry " + path + " is neither a served file nor inside a served pack";
            return false;
        }
        if (entry.contains("md5") && entry["md5"].is_string() && !entry["md5"].get<std::string>().empty() &&
            entry["md5"].get<std::string>() != Md5Of(*content)) {
            error = "the list entry " + path + " has an MD5 that is not its file's";
            return false;
        }
        entry["sha256"] = Sha256::Of(content->data(), content->size());
    }
    const std::string text = list.dump(2);
    const SignedFile listFile{static_cast<std::int64_t>(text.size()), Sha256::Of(text.data(), text.size())};
    auto doc = MakeSignedList(listPath, listFile, served, *key, error);
    if (!doc) return false;
    if (!WriteFile(root / listPath.substr(1), text, 0644, error)) return false;
    if (!WriteFile(root / SignatureDocumentPath(listPath).substr(1), *doc, 0644, error)) return false;
    if (listText) *listText = text;
    return true;
}

bool MakeKeyPair(const std::string& prefix, std::string& error) {
    std::string privatePem, publicPem;
    if (!UpdateKey::Generate(privatePem, publicPem, error)) return false;
    return WriteFile(prefix + ".key", privatePem, 0600, error) && WriteFile(prefix + ".pub", publicPem, 0644, error);
}

}  // namespace wc
