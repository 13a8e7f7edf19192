#pragma once
// The bundle tool's work: a JSON manifest describing bundles (paths
// relative to the manifest) becomes bundle files plus one manifest bundle
// of names and dependencies; bundles are listed and verified.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace wc {

struct MakeReport {
    std::vector<std::string> written;  // paths of the files made, in order
    // What is made but likely wrong, "<file>: <field>: <why>", in order.
    std::vector<std::string> warnings;
};

// Builds every bundle of the manifest into outDir. False with `error`
// naming the file and the field at fault; nothing is left half-written.
bool MakeBundles(const std::string& manifestPath, const std::string& outDir, MakeReport& report, std::string& error);

// Builds the bytes of the bundle at `index` of the manifest without writing it.
bool BuildBundleBytes(const std::string& manifestPath, std::size_t index, std::vector<std::uint8_t>& out,
                      std::string& error);

// "name<TAB>type<TAB>bytes" per asset; exit code 0, or 1 with a line on err.
int ListBundle(const std::string& bundlePath, std::ostream& out, std::ostream& err);
// 0 only when the bundle is intact (header, checksum, directory and every
// asset decode); otherwise 1 with the fault on err.
int VerifyBundle(const std::string& bundlePath, std::ostream& out, std::ostream& err);

// The bundle as JSON: its name, main asset and dependencies, and each
// asset's name, kind and payload size; a template also shows its objects
// with their components and stored fields ("root"). A non-empty `asset`
// shows only the assets of that name. 0, or 1 with a line on err (a
// damaged bundle or template, or no asset of that name).
int ShowBundle(const std::string& bundlePath, const std::string& asset, std::ostream& out, std::ostream& err);

// The name of the manifest bundle written when the manifest names none.
inline constexpr const char* kDefaultManifestBundle = "bundles.manifest";

}  // namespace wc
