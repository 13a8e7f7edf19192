#pragma once
// The publisher's side of signed updates: making the key pair, and signing
// the remote file list of a served folder (a "sha256" added beside every
// entry's "md5", and the signature document written beside the list).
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

// Writes prefix + ".key" (the private key, mode 0600) and prefix + ".pub".
bool MakeKeyPair(const std::string& prefix, std::string& error);

}  // namespace wc
