/*
 * Signs update folders and builds new ones from two versions of a game. One path takes a folder
 * that is already laid out, checks its list against the files and packs there, adds SHA-256
 * digests and writes the list back with a signature document. The other compares a packaged folder
 * with a new version, puts what differs into a staging folder along with the list, its signature
 * and the configuration reply, then swaps that folder into place by renames. Both load the private
 * key first and report failure as false with an error text, which the command functions print and
 * turn into an exit status.
 */
#include "apps/wcontent/Publish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "apps/wcontent/ContentServer.h"
#include "core/crypto/Md5.h"
#include "core/crypto/SignedList.h"
#include "core/helpers/StringUtil.h"
#include "core/util/Util.h"

namespace fs = std::filesystem;

namespace wc {
namespace {

// No value means the file could not be opened; an empty file gives an empty string, so callers can
// tell the two apart.
std::optional<std::string> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Through a temporary file and a rename, with the given mode.
bool WriteFile(const fs::path& p, const std::string& bytes, mode_t mode, std::string& error) {
    std::error_code ec;
    // The error is not looked at here because a folder that could not be made shows up as a failed
    // open below.
    fs::create_directories(p.parent_path(), ec);
    const std::string tmp = p.string() + ".tmp";
    ::unlink(tmp.c_str());
    // With the leftover unlinked above, O_EXCL insists on a brand-new file. A private key is thus
    // never written into an existing file with wider permissions or through a link somebody left
    // under that name.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        // A write may take fewer bytes than offered, so the loop goes on from done; an empty text
        // skips it and still leaves an empty file.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // The umask may have narrowed the mode given to open, so it is set again exactly. The result
    // of close counts too, since some file systems report a failed write only then.
    if (fd >= 0 && (::fchmod(fd, mode) != 0 || ::close(fd) != 0)) ok = false;
    // The temporary file lies in the target's own folder, so the rename replaces the target in one
    // step and a reader sees either the old bytes or the new ones.
    if (ok && ::rename(tmp.c_str(), p.string().c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        error = "cannot write " + p.string();
    }
    return ok;
}

// Relative to the packaged folder and without a leading slash, unlike the list paths below, which
// start with one and lose it through substr(1).
constexpr const char* kLocalList = "pack/rawpack/local_res.json";

// For the platform "android" this gives "/version/remote/android_remain_file.json".
std::string RemainListPath(const std::string& platform) {
    return "/version/remote/" + platform + "_remain_file.json";
}

// The reason left by ReadPrivate is kept and prefixed with the file name, so the caller can pass
// the error on unchanged.
std::optional<UpdateKey> ReadKey(const std::string& file, std::string& error) {
    const auto pem = ReadFile(file);
    if (!pem) {
        error = "cannot read the key file " + file;
        return std::nullopt;
    }
    auto key = UpdateKey::ReadPrivate(*pem, error);
    if (!key) error = file + ": " + error;
    return key;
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
        // Folder entries end in a slash and carry no content.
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
        // The keys are normalised the same way as the list's paths, which is what lets
        // PublishFolder look them up. The map is shared by all packs of a run, so a name found in
        // two packs keeps the content of the later one.
        out[Util::NormalizePath(name)] = std::move(content);
    }
    // The archive was only read, so it is closed without writing anything back.
    zip_discard(z);
    if (!ok) error = "cannot read the pack " + file.string();
    return ok;
}

}  // namespace

// Every check and the signing itself come before the first write, so a refused folder keeps its
// old list and signature. The list may name files lying loose in the folder or inside one of the
// packs in o.files.
bool PublishFolder(const PublishOptions& o, std::string& error, std::string* listText) {
    const auto key = ReadKey(o.keyFile, error);
    if (!key) return false;
    const fs::path root = o.root;
    const std::string listPath = SignedListPath(o.platform);
    // The leading slash has to go before joining: fs::path treats "/x" as absolute and would drop
    // root altogether.
    const auto listBytes = ReadFile(root / listPath.substr(1));
    if (!listBytes) {
        error = "cannot read the list " + (root / listPath.substr(1)).string();
        return false;
    }
    // Parsing without exceptions yields a discarded value on bad JSON. The ordered type keeps the
    // entries in their order when the list is written back.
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
        // The comparison is case-sensitive, so a file ending in ".ZIP" is signed as a plain file
        // and its entries are not looked into.
        const bool zip = path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0;
        if (zip && !ReadPack(root / path.substr(1), inPacks, error)) return false;
    }
    for (auto& [path, entry] : list.items()) {
        const std::string p = Util::NormalizePath(path);
        std::optional<std::string> content;
        if (Util::IsSafeRelativePath(p)) content = ReadFile(root / p.substr(1));
        // A loose file wins over a pack entry of the same path; the packs are consulted only when
        // nothing was read from the folder.
        if (const auto it = inPacks.find(p); !content && it != inPacks.end()) content = it->second;
        if (!content || !entry.is_object()) {
            error = "the list entry " + path + " is neither a served file nor inside a served pack";
            return false;
        }
        // A missing, empty or non-string MD5 passes; one that is given must match the content
        // exactly, or the list is out of date with its files.
        if (entry.contains("md5") && entry["md5"].is_string() && !entry["md5"].get<std::string>().empty() &&
            entry["md5"].get<std::string>() != Md5Of(*content)) {
            error = "the list entry " + path + " has an MD5 that is not its file's";
            return false;
        }
        entry["sha256"] = Sha256::Of(content->data(), content->size());
    }
    // These exact bytes are digested, signed and written. Dumping the list again with another
    // indent would give a file that its signature no longer covers.
    const std::string text = list.dump(2);
    const SignedFile listFile{static_cast<std::int64_t>(text.size()), Sha256::Of(text.data(), text.size())};
    auto doc = MakeSignedList(listPath, listFile, served, *key, error);
    if (!doc) return false;
    if (!WriteFile(root / listPath.substr(1), text, 0644, error)) return false;
    if (!WriteFile(root / SignatureDocumentPath(listPath).substr(1), *doc, 0644, error)) return false;
    if (listText) *listText = text;
    return true;
}

namespace {

// What the clients read from their packaged folder only, whatever an update
// writes: the package's own version files and list, the platform's files
// (read at start-up, before any update) and the publisher's public key. An
// update never carries them.
bool PackagedOnly(const std::string& rel) {
    // rfind with position 0 is a prefix test: "version/version.txt" matches, "data/version/a.txt"
    // does not. rel must come without a leading slash.
    for (const char* folder : {"version/", "platform/"})
        if (rel.rfind(folder, 0) == 0) return true;
    return rel == "pack/rawpack/local_res.json" || rel == "update/publisher.pub";
}

struct FileDigest {
    std::int64_t size = 0;
    std::string md5, sha256;
};

// Streams the file through both digests (the folders of a game are large).
std::optional<FileDigest> DigestFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    Md5 md5;
    Sha256 sha;
    FileDigest d;
    std::vector<char> buf(1 << 16);
    // The last read usually falls short and sets the stream's fail state, but gcount still tells
    // how much arrived. A file of 100000 bytes goes through as 65536 and then 34464.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        md5.Update(buf.data(), n);
        sha.Update(buf.data(), n);
        d.size += static_cast<std::int64_t>(n);
    }
    // Reaching the end sets the fail bit as well, so only bad() tells a real read error from a
    // normal finish.
    if (in.bad()) return std::nullopt;
    d.md5 = md5.Final();
    d.sha256 = sha.Final();
    return d;
}

// Read as the client reads its packaged version.
std::optional<int> ReadVersion(const fs::path& file) {
    const auto text = ReadFile(file);
    if (!text) return std::nullopt;
    return StringUtil::ParseVersionText(*text);
}

// a is b or lies below it.
bool Within(const fs::path& a, const fs::path& b) {
    // Works on the text of the paths, so both must be canonical already. Against /srv/out, the
    // path /srv/out/a gives "a" and /srv/out itself gives ".", both inside; /srv/other gives
    // "../other" and is outside.
    const auto rel = a.lexically_relative(b);
    return !rel.empty() && *rel.begin() != "..";
}

// A text that goes between double quotes of the script part as it stands.
bool PlainAddress(const std::string& s) {
    if (s.rfind("http://", 0) != 0 && s.rfind("https://", 0) != 0) return false;
    // Taken as unsigned so that bytes from 0x80 up stay large and pass; as signed values they
    // would be negative and count as control characters.
    for (const unsigned char c : s)
        if (c <= ' ' || c == '"' || c == '\\' || c == 0x7F) return false;
    return true;
}

// The folder is being written; a failure removes it and leaves out as it was.
struct Staging {
    fs::path dir;
    bool kept = false;
    // Runs on every early return of PublishUpdate. The error code form keeps a failed removal from
    // throwing out of a destructor.
    ~Staging() {
        std::error_code ec;
        if (!kept && !dir.empty()) fs::remove_all(dir, ec);
    }
};

// The entries are list paths with a leading slash, which is stripped for the name inside the pack
// and for the file below from.
bool WriteZip(const fs::path& file, const fs::path& from, const std::vector<std::string>& entries, std::string& error) {
    fs::create_directories(file.parent_path());
    int err = 0;
    zip_t* z = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) {
        error = "cannot make the pack " + file.string();
        return false;
    }
    for (const std::string& path : entries) {
        const std::string name = path.substr(1);
        // This only notes where the data is, here the whole file from offset 0; libzip reads it
        // during zip_close, so the inputs must stay in place until then.
        zip_source_t* src = zip_source_file(z, (from / name).string().c_str(), 0, -1);
        // Once added, the source belongs to the archive; when adding fails it is still ours and
        // has to be freed before the archive is dropped.
        if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            error = "cannot add " + path + " to the pack";
            return false;
        }
    }
    // The pack is actually written here. A failed close leaves the archive open, which is why its
    // error text can still be read and it must then be discarded.
    if (zip_close(z) != 0) {
        error = "cannot write the pack " + file.string() + ": " + zip_strerror(z);
        zip_discard(z);
        return false;
    }
    return true;
}

}  // namespace

// Goes in four stages: check the inputs, compare the two versions, fill and sign a staging folder,
// swap it in. Up to the swap the served folder is not touched, and summary is filled only on
// success.
bool PublishUpdate(const UpdateOptions& o, std::string& error, UpdateSummary* summary) {
    auto key = ReadKey(o.keyFile, error);
    if (!key) return false;
    std::error_code ec;
    const fs::path packaged = o.packaged, next = o.next;
    if (o.packaged.empty() || !fs::is_directory(packaged, ec)) {
        error = "the packaged folder " + o.packaged + " does not exist";
        return false;
    }
    if (o.next.empty() || !fs::is_directory(next, ec)) {
        error = "the folder of the new version " + o.next + " does not exist";
        return false;
    }
    if (o.out.empty()) {
        error = "no served folder named";
        return false;
    }
    // The weak form accepts an output folder that does not exist yet while still resolving links
    // in the part that does, so the overlap test compares real locations.
    const fs::path out = fs::weakly_canonical(fs::absolute(o.out), ec);
    for (const fs::path& input : {packaged, next}) {
        const fs::path in = fs::weakly_canonical(fs::absolute(input), ec);
        // Tested both ways: an output around an input would take the input with it when replaced,
        // and an output inside one would be picked up as game files.
        if (Within(out, in) || Within(in, out)) {
            error = "the served folder " + o.out + " overlaps the input folder " + input.string();
            return false;
        }
    }
    const std::string listPath = SignedListPath(o.platform);
    // Three states are accepted: nothing there, an empty folder, or a folder holding the list file
    // for this platform.
    if (fs::exists(out, ec) && !(fs::is_directory(out, ec) && (fs::is_empty(out, ec) ||
                                                               fs::is_regular_file(out / listPath.substr(1), ec)))) {
        // Never replace a folder that is not a served update: it is removed whole.
        error = "the served folder " + o.out + " exists and is not a served update";
        return false;
    }

    const auto from = ReadVersion(packaged / "version/version.txt");
    if (!from) {
        error = "the packaged folder has no version (version/version.txt)";
        return false;
    }
    int version = o.version;
    // Zero stands for "not given"; the new version's own version file then decides.
    if (version == 0) {
        const auto named = ReadVersion(next / "version/version.txt");
        if (!named) {
            error = "the new version is named neither by --version nor by its version/version.txt";
            return false;
        }
        version = *named;
    }
    // Equal is refused as well: a package at 7 needs an update of at least 8.
    if (version <= *from) {
        error = "the new version " + std::to_string(version) + " is not greater than the packaged version " +
                std::to_string(*from);
        return false;
    }
    std::string zipPack;
    if (!o.zipPack.empty()) {
        zipPack = Util::NormalizePath(o.zipPack);
        // "/.zip" is five characters long, so a length above five guarantees a name before the
        // extension, as in "/a.zip".
        if (!Util::IsSafeRelativePath(zipPack) || zipPack.size() <= 5 ||
            zipPack.compare(zipPack.size() - 4, 4, ".zip") != 0) {
            error = "the pack " + o.zipPack + " is not a .zip path below the served folder";
            return false;
        }
    }
    std::string resRoot = o.resRoot;
    while (!resRoot.empty() && resRoot.back() == '/') resRoot.pop_back();
    // The test looks at the option as given, not the trimmed text, so a root of only slashes is
    // refused instead of passing as no root at all.
    if (!o.resRoot.empty() && !PlainAddress(resRoot)) {
        error = "the resource root " + o.resRoot + " is not an http:// or https:// address";
        return false;
    }

    // The versions the clients hold: the packaged list names them.
    nlohmann::json local = nlohmann::json::object();
    // A package without a list is fine: local stays an empty object and every file counts as
    // unlisted. A list that is there but does not parse stops the run.
    if (const auto text = ReadFile(packaged / kLocalList)) {
        local = nlohmann::json::parse(*text, nullptr, false);
        if (!local.is_object()) {
            error = "the packaged list " + std::string(kLocalList) + " is not a JSON object";
            return false;
        }
    }
    // Zero means the package lists no usable version for the path, whether the entry is missing,
    // malformed or lacks an integer version.
    const auto localVersion = [&](const std::string& path) {
        const auto it = local.find(path);
        if (it == local.end() || !it->is_object() || !it->contains("version") || !(*it)["version"].is_number_integer())
            return 0;
        return (*it)["version"].get<int>();
    };

    // Every file of the new version, in path order.
    std::map<std::string, fs::path> files;
    // Links to files are taken like files, but links to folders are not walked into. The map's
    // sorting makes the lists come out in the same order whatever order the file system gives.
    for (fs::recursive_directory_iterator it(next, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string rel = it->path().lexically_relative(next).generic_string();
        if (!Util::IsSafeRelativePath("/" + rel)) continue;
        files.emplace(rel, it->path());
    }
    if (ec) {
        error = "cannot read the folder " + o.next + ": " + ec.message();
        return false;
    }

    UpdateSummary s;
    s.fromVersion = *from;
    s.version = version;
    nlohmann::ordered_json remote = nlohmann::ordered_json::object();
    nlohmann::ordered_json diff = nlohmann::ordered_json::object();
    for (const auto& [rel, file] : files) {
        const std::string path = "/" + rel;
        const auto d = DigestFile(file);
        if (!d) {
            error = "cannot read " + file.string();
            return false;
        }
        const bool held = fs::is_regular_file(packaged / rel, ec);
        std::optional<FileDigest> old;
        if (held) old = DigestFile(packaged / rel);
        // The sizes settle most differences cheaply and SHA-256 decides the rest. A packaged copy
        // that cannot be read counts as changed.
        const bool changed = !old || old->size != d->size || old->sha256 != d->sha256;
        if (PackagedOnly(rel)) {
            // The version files differ in every update; others are worth a word.
            if (changed && rel.rfind("version/", 0) != 0) s.notServed.push_back(path);
            continue;
        }
        // An unchanged file keeps the version the package lists for it, so
        // no client fetches it again; one the package does not list stays
        // out of the list and is read from the package as before.
        int v = version;
        if (!changed) v = localVersion(path);
        if (changed && localVersion(path) >= version) {
            // The clients would take their copy as current and never fetch this one.
            error = "the packaged list names " + path + " at version " + std::to_string(localVersion(path)) +
                    ", not below the new version " + std::to_string(version);
            return false;
        }
        if (v <= 0) continue;
        remote[path] = {{"size", d->size}, {"version", v}, {"md5", d->md5}, {"sha256", d->sha256}};
        // A file the package lacks has no old digest and so is changed by definition; every path
        // in remain therefore also ends up in changed.
        if (!held) s.remain.push_back(path);
        // From here on only downloads are recorded: remote describes the listed files as a whole,
        // diff just the part to fetch.
        if (!changed) continue;
        s.changed.push_back(path);
        diff[path] = {{"priority", 0}, {"md5", d->md5}, {"version", version}, {"size", d->size}};
        s.downloadBytes += d->size;
    }
    const std::string remainPath = RemainListPath(o.platform);
    // These paths are generated below, so a game file of the same name would clash with them in
    // the served folder. Names that PackagedOnly holds back are never copied and cannot clash.
    for (const std::string& p :
         {zipPack, listPath, remainPath, std::string("/") + ContentServer::kReplyJsonFile,
          std::string("/") + ContentServer::kReplyLuaFile, std::string("/") + ContentServer::kReplyFile}) {
        if (!p.empty() && files.count(p.substr(1)) && !PackagedOnly(p.substr(1))) {
            error = "the new version holds " + p + ", a file of the served folder itself";
            return false;
        }
    }

    // Placed beside the output folder so that the final step can be a rename and not a copy.
    // Leftovers of an interrupted run are cleared first.
    Staging stage{out.parent_path() / (out.filename().string() + ".publishing")};
    fs::remove_all(stage.dir, ec);
    if (!fs::create_directories(stage.dir, ec)) {
        error = "cannot make " + stage.dir.string();
        return false;
    }
    // With nothing changed there is nothing to pack, so the update falls back to the loose form
    // with an empty diff.
    const bool zipMode = !zipPack.empty() && !s.changed.empty();
    // Holds the files the list does not describe, the pack and the remain list, so that they are
    // signed next to it. Loose game files need no entry, as their SHA-256 stands in the signed
    // list.
    std::map<std::string, SignedFile> served;
    if (zipMode) {
        if (!WriteZip(stage.dir / zipPack.substr(1), next, s.changed, error)) return false;
        const auto d = DigestFile(stage.dir / zipPack.substr(1));
        if (!d) {
            error = "cannot read the pack back";
            return false;
        }
        served[zipPack] = {d->size, d->sha256};
        // The clients fetch one pack in place of the single files, so the diff shrinks to that
        // entry and the download size becomes the pack's own size.
        diff = nlohmann::ordered_json::object();
        diff[zipPack] = {{"priority", 0}, {"md5", d->md5}, {"version", version}, {"size", d->size}};
        s.downloadBytes = d->size;
    } else {
        for (const std::string& path : s.changed) {
            const fs::path to = stage.dir / path.substr(1);
            fs::create_directories(to.parent_path(), ec);
            if (!fs::copy_file(files.at(path.substr(1)), to, fs::copy_options::overwrite_existing, ec)) {
                error = "cannot copy " + path + ": " + ec.message();
                return false;
            }
        }
    }

    nlohmann::ordered_json remain = nlohmann::ordered_json::array();
    for (const std::string& p : s.remain) remain.push_back(p);
    const std::string remainText = remain.dump(2) + "\n";
    served[remainPath] = {static_cast<std::int64_t>(remainText.size()),
                          Sha256::Of(remainText.data(), remainText.size())};
    // Built once and used for the signature, for the MD5 and size in the reply, and for the file
    // itself; all of them must describe the same bytes.
    const std::string listText = remote.dump(2);
    const SignedFile listFile{static_cast<std::int64_t>(listText.size()), Sha256::Of(listText.data(), listText.size())};
    const auto doc = MakeSignedList(listPath, listFile, served, *key, error);
    if (!doc) return false;

    // The size in the diff is what a client will fetch: two changed files of 300 and 200 bytes
    // give 500 when loose, or the size of the zip when packed.
    nlohmann::ordered_json reply = {
        {"status", 0},
        {"zip_mode", zipMode ? 1 : 0},
        {"diff_file_list", {{"list", diff}, {"size", s.downloadBytes}, {"file_type", zipMode ? 1 : 0}}},
        {"remote_file_md5", Md5Of(listText)},
        {"remote_file_size", listText.size()},
        {"remain_file_md5", Md5Of(remainText)},
        {"remain_file_size", remainText.size()}};
    const std::string json = reply.dump();
    std::string lua =
        "MobileTable = { remote_version = " + std::to_string(version) + ", force_update = 0, open_urlrewrite = 0";
    // The address goes between the quotes unescaped, which is only sound because PlainAddress has
    // ruled out quotes, backslashes, blanks and control characters.
    if (!resRoot.empty()) lua += ", res_root = \"" + resRoot + "\", res_root_bak = \"" + resRoot + "\"";
    lua += " }\n";
    const std::pair<std::string, const std::string*> parts[] = {
        {listPath, &listText},
        {SignatureDocumentPath(listPath), &*doc},
        {remainPath, &remainText},
        {std::string("/") + ContentServer::kReplyJsonFile, &json},
        {std::string("/") + ContentServer::kReplyLuaFile, &lua},
    };
    for (const auto& [path, bytes] : parts)
        if (!WriteFile(stage.dir / path.substr(1), *bytes, 0644, error)) return false;
    if (!WriteFile(stage.dir / ContentServer::kReplyFile, ContentServer::ReplyText(json, lua), 0644, error))
        return false;

    // The old served folder goes only once the new one is whole.
    const fs::path old = out.parent_path() / (out.filename().string() + ".replaced");
    // A folder left by an earlier run would make the rename below fail, as a non-empty folder
    // cannot be replaced.
    fs::remove_all(old, ec);
    const bool had = fs::exists(out, ec);
    // Each rename runs only if the step before left no error. Between the two, the served folder
    // is briefly absent under its own name.
    if (had) fs::rename(out, old, ec);
    if (!ec) fs::rename(stage.dir, out, ec);
    if (ec) {
        // The second rename failed after the first had moved the old folder away, so the old one
        // is put back.
        if (had && !fs::exists(out)) fs::rename(old, out, ec);
        error = "cannot put the served folder in place at " + o.out;
        return false;
    }
    // Set only after the swap; every return before this line leaves the staging folder to the
    // destructor.
    stage.kept = true;
    fs::remove_all(old, ec);
    if (summary) *summary = std::move(s);
    return true;
}

// Signs a served folder laid out by other means (its list and packs as they are).
int SignFolderCommand(const PublishOptions& o) {
    std::string error;
    if (!PublishFolder(o, error)) {
        std::fprintf(stderr, "wcontent publish: %s\n", error.c_str());
        return 1;
    }
    const std::string list = SignedListPath(o.platform);
    std::printf("signed %s (%s)\n", list.c_str(), SignatureDocumentPath(list).c_str());
    return 0;
}

int PublishUpdateCommand(const UpdateOptions& update) {
    std::string error;
    UpdateSummary s;
    if (!PublishUpdate(update, error, &s)) {
        std::fprintf(stderr, "wcontent publish: %s\n", error.c_str());
        return 1;
    }
    // The zip condition mirrors the one that chose the packed form. The joined text is a temporary
    // that lives until printf returns, so its c_str() stays valid for the call.
    std::printf("published version %d (clients at %d) in %s: %zu changed files, %lld bytes to download%s\n",
                s.version, s.fromVersion, update.out.c_str(), s.changed.size(),
                static_cast<long long>(s.downloadBytes),
                update.zipPack.empty() || s.changed.empty() ? "" : (", packed in " + update.zipPack).c_str());
    for (const std::string& p : s.notServed)
        std::printf("not published, the client reads it from its package only: %s\n", p.c_str());
    if (update.resRoot.empty())
        std::printf("the reply names no resource root: wcontent serves it as it is; for other servers "
                    "publish again with --res-root URL\n");
    return 0;
}

// A prefix "keys/a" gives keys/a.key, readable by its owner only, and keys/a.pub, readable by all.
// The public half is written only after the private one succeeded, and files already under these
// names are replaced.
bool MakeKeyPair(const std::string& prefix, std::string& error) {
    std::string privatePem, publicPem;
    if (!UpdateKey::Generate(privatePem, publicPem, error)) return false;
    return WriteFile(prefix + ".key", privatePem, 0600, error) && WriteFile(prefix + ".pub", publicPem, 0644, error);
}

}  // namespace wc
