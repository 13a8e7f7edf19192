#pragma once
// The publisher's side of hot updates: making the signing key pair, laying
// out the served folder of an update from the installed package and the new
// version (lists, files or a pack, the configuration reply), and signing the
// remote file list of a served folder (a "sha256" added beside every entry's
// "md5", and the signature document written beside the list).
#include <cstdint>
#include <string>
#include <vector>

namespace wc {

struct PublishOptions {
    // The served folder (the content root).
    std::string root;
    // The resource platform folder of the list's name.
    std::string platform = "android";
    // Files served outside the list, by path below root ("/pack/p1.zip"):
    // named with their SHA-256 in the signature document. Entries of the
    // list that exist only inside one of these zip packs are hashed there.
    std::vector<std::string> files;
    // The private key file (PEM).
    std::string keyFile;
};

// Signs the folder's list; false with a reason when an entry cannot be
// hashed, its MD5 differs from its file, or the key is not a private key.
// listText receives the list as written.
bool PublishFolder(const PublishOptions& options, std::string& error, std::string* listText = nullptr);

// One update: what the clients hold (a packaged folder) and what they get.
// The served folder holds, beside the lists and the files, the reply's parts
// (ContentServer::kReplyJsonFile, kReplyLuaFile) and the whole reply for a
// server of plain files (kReplyFile).
struct UpdateOptions {
    std::string packaged;  // the packaged folder of the installed version
    std::string next;      // every file of the new version, laid out as a packaged folder
    std::string out;       // the served folder written (replaced whole)
    // The new version; 0 takes next/version/version.txt. It must be greater
    // than the packaged folder's version/version.txt.
    int version = 0;
    std::string keyFile;  // the private key the list is signed with
    std::string platform = "android";
    // Path below out of the one zip pack holding the changed files ("zip
    // mode"); empty: the changed files are served one by one.
    std::string zipPack;
    // The resource root the reply's script part names ("http://host:port");
    // empty names none, and the content server fills in its own address.
    std::string resRoot;
};

struct UpdateSummary {
    int fromVersion = 0;
    int version = 0;
    std::vector<std::string> changed;    // new or changed paths ("/a/b"), in list order
    std::vector<std::string> remain;     // paths the package does not hold
    std::vector<std::string> notServed;  // changed files the client reads from its package only
    std::int64_t downloadBytes = 0;      // the difference list's total
};

// Lays out the served folder of one update; false with a reason, and out
// left as it was, when an input is missing or wrong.
bool PublishUpdate(const UpdateOptions& options, std::string& error, UpdateSummary* summary = nullptr);

// The two forms of "wcontent publish": each prints what it did, or its
// reason on standard error; the exit code (0, or 1 when refused).
int SignFolderCommand(const PublishOptions& options);
int PublishUpdateCommand(const UpdateOptions& options);

// Writes prefix + ".key" (the private key, mode 0600) and prefix + ".pub".
bool MakeKeyPair(const std::string& prefix, std::string& error);

}  // namespace wc
