/*
 * Turns a JSON manifest into encoded asset bundles plus one bundle that holds their manifest, and
 * reads finished bundles back to list, check or show them. BuildAll drives one Maker: it loads the
 * manifest, gathers the bundle names, then builds the bundles in list order, with each asset
 * checked, encoded and appended to the entries of its bundle. References between assets are looked
 * up in the entries appended so far, so an asset has to come after what it names. A failed step
 * records one fault in the Maker and returns false up the call chain, where BuildAll turns it into
 * text. MakeBundles encodes the whole result in memory before it writes the first file, while the
 * reading functions work on one bundle file and return 0 or 1.
 */
#include "apps/wbundle/BundleMaker.h"


#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>

#include "apps/common/JsonText.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/skeletal/SkeletonCodec.h"
#include "engine/skeletal/SkeletonDescription.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/TemplateCodec.h"
#include "scene/ComponentPlacements.h"

namespace wc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One input fault: the file it is in, the field (a JSON path) and why.
struct Fault {
    // The path as it was opened: the manifest, or a description or sprite list that the manifest
    // names. Faults point at the file a person has to edit.
    std::string file;
    // Built up by the callers as they go down, for instance "bundles[0].assets[2].name". Two
    // values are not paths: "(root)" stands for the top value of a file, and "(file)" for a file
    // that could not be read.
    std::string field;
    std::string why;
    // A JSON syntax fault has no field: its reason names the file and the
    // place ("m.json:3:7: not valid JSON: ...").
    std::string Text() const { return field.empty() ? why : file + ": " + field + ": " + why; }
};

// Holds what the build steps share: the folder that relative paths start from, the last fault, the
// warnings, and the sprite names of the atlases in the current bundle. The Build methods return
// false after Fail and leave the reason in fault_. One Maker serves the whole manifest, so
// StartBundle has to be called between bundles to drop the names of the one before.
class Maker {
public:
    // The warnings list is kept as a reference, so the caller's vector has to outlive the Maker.
    // The body reads the member manifestPath_ and not the parameter, which has been moved from by
    // then.
    Maker(std::string manifestPath, std::vector<std::string>& warnings)
        : manifestPath_(std::move(manifestPath)), warnings_(warnings) {
        // For "art/m.json" this is "art", so an asset file "hero.png" is read from "art/hero.png".
        // For a bare "m.json" it is empty, and joining an empty path with "hero.png" leaves a path
        // relative to the working directory.
        baseDir_ = fs::path(manifestPath_).parent_path();
    }

    // Checks just the outer shape: an object with a "bundles" array. BuildAll indexes
    // root["bundles"] without a further test, so it relies on this having returned true. The items
    // of the array are checked later, where their index can be named in the fault.
    bool LoadManifest(json& root) {
        if (!ReadJsonFile(manifestPath_, root)) return false;
        if (!root.is_object()) return Fail(manifestPath_, "(root)", "must be an object");
        auto it = root.find("bundles");
        if (it == root.end() || !it->is_array()) return Fail(manifestPath_, "bundles", "missing or not an array");
        return true;
    }

    // Fills `out` from one item of "bundles", where `field` is the path of that item. The order is
    // fixed by need: the assets have to be built before "main" can be matched against the entries.
    // On a fault `out` is left half filled, and BuildAll drops it.
    bool BuildBundle(const json& b, const std::string& field, const std::set<std::string>& allNames,
                     engine::BundleContents& out) {
        if (!b.is_object()) return Fail(manifestPath_, field, "must be an object");
        if (!String(b, "name", field, manifestPath_, out.name, true)) return false;
        // The name is later joined to the output folder and used as a file path, so it is checked
        // here, before any asset work is done.
        if (!SafeOutputName(out.name)) return Fail(manifestPath_, field + ".name", "must be a relative path inside the output folder");
        if (auto d = b.find("dependencies"); d != b.end()) {
            if (!d->is_array()) return Fail(manifestPath_, field + ".dependencies", "must be an array of bundle names");
            for (std::size_t i = 0; i < d->size(); ++i) {
                const auto& v = (*d)[i];
                std::string f = field + ".dependencies[" + std::to_string(i) + "]";
                if (!v.is_string()) return Fail(manifestPath_, f, "must be a text");
                // `allNames` holds the names of the whole manifest, gathered before the first
                // bundle is built, so a bundle may depend on one listed after it. The manifest
                // bundle's own name is not in the set and is refused here.
                if (!allNames.count(v.get<std::string>())) return Fail(manifestPath_, f, "names no bundle of the manifest");
                out.dependencies.push_back(v.get<std::string>());
            }
        }
        auto a = b.find("assets");
        if (a == b.end() || !a->is_array()) return Fail(manifestPath_, field + ".assets", "missing or not an array");
        // List order is kept because later assets look up earlier ones in out.entries. One item
        // may append several entries, as an atlas does, so an index into "assets" is not an index
        // into out.entries.
        for (std::size_t i = 0; i < a->size(); ++i)
            if (!BuildAsset((*a)[i], field + ".assets[" + std::to_string(i) + "]", out)) return false;
        if (auto m = b.find("main"); m != b.end()) {
            if (!m->is_string()) return Fail(manifestPath_, field + ".main", "must be a text");
            // A template's texture and material often carry its name: the
            // template is the main asset then.
            for (std::size_t i = 0; i < out.entries.size(); ++i)
                if (out.entries[i].name == m->get<std::string>() &&
                    (out.mainAsset == engine::kNoMainAsset || out.entries[i].type == engine::AssetType::GameObject)) {
                    // The first entry with the name is kept whatever its type, and a later
                    // template of that name replaces it. With a texture "hero" at 0 and a template
                    // "hero" at 1, the index goes from 0 to 1. With a texture at 0 and a material
                    // at 1, it stays 0.
                    out.mainAsset = static_cast<std::uint32_t>(i);
                    // The search ends at the first template, since nothing after it could be a
                    // better match.
                    if (out.entries[i].type == engine::AssetType::GameObject) break;
                }
            // The index still has the value it started with, so no entry had that name. The name
            // is compared with built entries and not with the manifest's list, so it has to match
            // one exactly.
            if (out.mainAsset == engine::kNoMainAsset) return Fail(manifestPath_, field + ".main", "names no asset of the bundle");
        } else {
            // An atlas bundle without "main": its one atlas template is the main asset.
            std::vector<std::string> atlases;
            // The fallback for "type" is a JSON null and not a text: value() with a text fallback
            // throws when the stored value is of another kind, while a JSON value can be compared
            // with "atlas" whatever it holds.
            for (const auto& asset : *a)
                if (asset.is_object() && asset.value("type", json()) == "atlas") atlases.push_back(asset.value("name", ""));
            // The size test is part of the loop condition, so with no atlas or with two or more
            // the loop does not run and the bundle keeps no main asset.
            for (std::size_t i = 0; atlases.size() == 1 && i < out.entries.size(); ++i)
                if (out.entries[i].type == engine::AssetType::GameObject && out.entries[i].name == atlases[0]) {
                    // The type test is needed because the atlas's texture and material have the
                    // same name as its template.
                    out.mainAsset = static_cast<std::uint32_t>(i);
                    break;
                }
        }
        return true;
    }

    // Meaningful only after a method has returned false; before that it holds an empty fault.
    const Fault& fault() const { return fault_; }
    // Returns false so that a check can record its fault and leave in one statement, and so that
    // it can end an || chain, as in BuildMesh. A second call replaces the first fault, which is
    // why callers return at once after a failure.
    bool Fail(const std::string& file, const std::string& field, const std::string& why) {
        fault_ = Fault{file, field, why};
        return false;
    }

    static bool SafeOutputName(const std::string& name) {
        if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
            name.find('\0') != std::string::npos || name.find(':') != std::string::npos)
            return false;
        // The test is made on whole path parts, so "a/../b" is refused for its middle part while
        // "a..b" is a single part and passes. A trailing slash shows up as an empty last part.
        for (const auto& part : fs::path(name))
            if (part == ".." || part == "." || part.empty()) return false;
        return name.back() != '/';
    }

private:
    // Reads the raw bytes of a file an entry names. A failure is blamed on `inFile` and `field`,
    // the place that holds the name, because that is where a wrong path gets corrected.
    // ReadJsonFile differs: it blames the file it reads.
    bool ReadFile(const std::string& file, const std::string& field, std::vector<std::uint8_t>& out,
                  const std::string& inFile) {
        // An absolute path is used as it stands; any other starts at the manifest's folder and not
        // at the working directory, so a manifest gives the same result wherever the tool is
        // started.
        fs::path p = fs::path(file).is_absolute() ? fs::path(file) : baseDir_ / file;
        std::string why;
        if (!engine::ReadWholeFile(p.string(), out, why)) return Fail(inFile, field, "cannot read '" + file + "': " + why);
        return true;
    }

    bool ReadJsonFile(const std::string& path, json& out) {
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (!engine::ReadWholeFile(path, bytes, why)) return Fail(path, "(file)", "cannot read the file: " + why);
        // The view borrows the memory of `bytes`, which has to stay in place until parsing is
        // over. The parsed JSON owns its texts, so the bytes can go when this method returns.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The field is left empty on purpose: the reason from ParseJsonText begins with the file,
        // line and column, and Fault::Text prints such a reason alone. With a field given, the
        // path would appear twice.
        if (!ParseJsonText(text, path, out, why)) return Fail(path, "", why);
        return true;
    }

    static bool Has(const json& o, const char* key) { return o.is_object() && o.contains(key); }

    // An optional key that is absent is a success and leaves `out` untouched, so callers put their
    // default there first. `required` asks for two things, that the key is there and that its text
    // is not empty. An optional key given as "" is accepted and does replace the default.
    bool String(const json& o, const char* key, const std::string& field, const std::string& file, std::string& out,
                bool required) {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) return Fail(file, field + "." + key, "missing");
            return true;
        }
        if (!it->is_string()) return Fail(file, field + "." + key, "must be a text");
        out = it->get<std::string>();
        if (required && out.empty()) return Fail(file, field + "." + key, "must not be empty");
        return true;
    }

    // Leaves `out` at the caller's default when the key is absent. It checks the kind of the value
    // and not its range, so limits such as 0 to 4096 for a font size belong to the caller.
    bool Number(const json& o, const char* key, const std::string& field, const std::string& file, double& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number()) return Fail(file, field + "." + key, "must be a number");
        out = it->get<double>();
        return true;
    }

    // Takes JSON true and false alone; 0, 1 and "true" are refused. An absent key leaves the
    // caller's default in place.
    bool Bool(const json& o, const char* key, const std::string& field, const std::string& file, bool& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_boolean()) return Fail(file, field + "." + key, "must be true or false");
        out = it->get<bool>();
        return true;
    }

    // A list of fixed-width float tuples: [[x, y], ...].
    template <std::size_t N>
    bool Tuples(const json& o, const char* key, const std::string& field, const std::string& file,
                std::vector<std::array<float, N>>& out) {
        auto it = o.find(key);
        // A missing list counts as success with nothing added, so a caller that needs the list has
        // to test for empty afterwards, as BuildMesh does with its positions.
        if (it == o.end()) return true;
        std::string f = field + "." + key;
        if (!it->is_array()) return Fail(file, f, "must be an array");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& t = (*it)[i];
            // The width has to match exactly, with no padding or cutting: for N = 3, [1, 2] and
            // [1, 2, 3, 4] both fail, and the fault names the index of the tuple. Vec4 is the
            // looser reader.
            if (!t.is_array() || t.size() != N) return Fail(file, f + "[" + std::to_string(i) + "]", "must be " + std::to_string(N) + " numbers");
            std::array<float, N> v{};
            for (std::size_t k = 0; k < N; ++k) {
                if (!t[k].is_number()) return Fail(file, f + "[" + std::to_string(i) + "]", "must be " + std::to_string(N) + " numbers");
                v[k] = t[k].get<float>();
            }
            // Added to what `out` already holds, without clearing it, so callers pass an empty
            // vector. After a fault the tuples before the bad one are still in it.
            out.push_back(v);
        }
        return true;
    }

    // Reads a value of one to four numbers and fills the rest with zeros: 0.5 becomes (0.5, 0, 0,
    // 0) and [1, 0.5] becomes (1, 0.5, 0, 0). A color given as three numbers therefore has 0 as
    // its fourth. An empty array is refused and not read as zeros.
    bool Vec4(const json& v, const std::string& field, const std::string& file, engine::Vector4& out) {
        if (v.is_number()) {
            out = {v.get<float>(), 0, 0, 0};
            return true;
        }
        if (!v.is_array() || v.empty() || v.size() > 4) return Fail(file, field, "must be a number or 1 to 4 numbers");
        float f[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return Fail(file, field, "must be a number or 1 to 4 numbers");
            f[i] = v[i].get<float>();
        }
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }

    // The description of a structured asset: the entry itself, or the JSON
    // file it names (read into `fromFile`). Never a copy of the entry: a
    // copy recurses as deep as the JSON nests, and a template may nest far
    // deeper than it is allowed to before its encoder refuses it.
    bool Description(const json& entry, const std::string& field, json& fromFile, const json*& desc,
                     std::string& descFile, std::string& descField) {
        // Points `desc` at the JSON to read and sets the file and field that faults in it are
        // reported under. When "file" is given the description comes wholly from that file, and
        // other description keys written in the entry are not merged into it.
        if (Has(entry, "file")) {
            std::string file;
            if (!String(entry, "file", field, manifestPath_, file, true)) return false;
            fs::path p = fs::path(file).is_absolute() ? fs::path(file) : baseDir_ / file;
            descFile = p.string();
            // Paths inside the named file start afresh at "(root)", since the manifest's path for
            // the entry would mean nothing in it.
            descField = "(root)";
            if (!ReadJsonFile(descFile, fromFile)) return false;
            if (!fromFile.is_object()) return Fail(descFile, "(root)", "must be an object");
            // `desc` now points into the caller's `fromFile`. The caller has to keep that object
            // alive and unchanged for as long as it uses `desc`, which is why both are declared
            // side by side at the call.
            desc = &fromFile;
            return true;
        }
        desc = &entry;
        descFile = manifestPath_;
        descField = field;
        return true;
    }

    // The text list at entry[key]: every item a non-empty text.
    bool TextList(const json& entry, const char* key, const std::string& field, std::vector<std::string>& out,
                  bool required) {
        // Follows the same contract as String: an absent optional list is a success and adds
        // nothing. An empty list passes even when the key is required, because what is required is
        // the key and not an item.
        if (!entry.contains(key)) {
            if (required) return Fail(manifestPath_, field + "." + key, "missing");
            return true;
        }
        // The const operator[] must not be used with a key that is not there, so this line depends
        // on the contains() test before it.
        const json& list = entry[key];
        if (!list.is_array()) return Fail(manifestPath_, field + "." + key, "must be a list of texts");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = field + "." + key + "[" + std::to_string(i) + "]";
            if (!list[i].is_string() || list[i].get<std::string>().empty())
                return Fail(manifestPath_, at, "must be a non-empty text");
            out.push_back(list[i].get<std::string>());
        }
        return true;
    }

    // Shader tables are text assets holding JSON the shader registry reads:
    // the independent bundle's name-to-path table ("shader-config") and a
    // shader variant collection ("shader-variants", named "*.shadervariants").
    // A component placement list (docs/formats/placements.md), written as
    // a bytes asset in the placement stream format.
    bool BuildPlacements(const json& entry, const std::string& field, engine::BundleEntry e,
                         engine::BundleContents& out) {
        // The type is set before the scan because the scan compares types: a placement list
        // becomes a bytes asset, so it clashes with an ordinary "bytes" asset of the same name but
        // not with a text or a texture.
        e.type = engine::AssetType::Bytes;
        for (const auto& other : out.entries)
            if (other.name == e.name && other.type == e.type)
                return Fail(manifestPath_, field + ".name", "asset '" + e.name + "' of this type is already in the bundle");
        if (!entry.contains("placements") || !entry["placements"].is_array())
            return Fail(manifestPath_, field + ".placements", "must be a list of placements");
        const json& list = entry["placements"];
        // The count is tested before the loop, so an oversized list is refused without its items
        // being read.
        if (list.size() > wc::ComponentPlacements::kMaxPlacements)
            return Fail(manifestPath_, field + ".placements", "holds more than 65536 placements");
        std::vector<wc::PrefabTransformInfoProto> placements;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = field + ".placements[" + std::to_string(i) + "]";
            if (!list[i].is_object()) return Fail(manifestPath_, at, "must be an object");
            // Keys outside the four known ones are refused, so a slip such as "positon" becomes a
            // fault naming the key and does not quietly leave the placement at its default
            // position.
            for (const auto& [key, value] : list[i].items())
                if (key != "name" && key != "position" && key != "rotation" && key != "scale")
                    return Fail(manifestPath_, at + "." + key, "is not a placement key");
            wc::PrefabTransformInfoProto p;
            if (!String(list[i], "name", at, manifestPath_, p.name, true)) return false;
            // String has already made sure that the name is there and not empty; this adds the
            // rules of the placement format, its plain name and its limit in bytes.
            if (!wc::ComponentPlacements::IsSafeName(p.name) || p.name.size() > wc::ComponentPlacements::kMaxStringBytes)
                return Fail(manifestPath_, at + ".name", "must be a plain name (no '..', slash, backslash or control character)");
            // Reads a fixed group of numbers straight into the fields of `p`. The expected count
            // is the number of pointers passed, so one lambda serves three values for position and
            // scale and four for rotation. An absent key returns true and leaves the fields as
            // PrefabTransformInfoProto set them.
            auto numbers = [&](const char* key, std::initializer_list<float*> into) {
                if (!list[i].contains(key)) return true;
                const json& v = list[i][key];
                // The size has to be known to match before the loop below, which indexes the array
                // with k and steps once per pointer.
                if (!v.is_array() || v.size() != into.size())
                    return Fail(manifestPath_, at + "." + key, "must be " + std::to_string(into.size()) + " numbers");
                std::size_t k = 0;
                for (float* f : into) {
                    if (!v[k].is_number() || !std::isfinite(v[k].get<double>()))
                        return Fail(manifestPath_, at + "." + key, "must be " + std::to_string(into.size()) + " numbers");
                    *f = v[k++].get<float>();
                }
                return true;
            };
            // The order of the pointers is the order of the numbers in the manifest: a rotation is
            // read as x, y, z, w. The || chain stops at the first bad group, so its fault is the
            // one that is kept.
            if (!numbers("position", {&p.px, &p.py, &p.pz}) || !numbers("rotation", {&p.rx, &p.ry, &p.rz, &p.rw}) ||
                !numbers("scale", {&p.sx, &p.sy, &p.sz}))
                return false;
            placements.push_back(std::move(p));
        }
        // Encoding waits until the list has been checked to its end, so a bad item leaves neither
        // a payload nor an entry behind.
        e.payload = wc::ComponentPlacements::Write(placements);
        out.entries.push_back(std::move(e));
        return true;
    }

    // Builds both shader table types as a text asset whose payload is JSON. That JSON is put
    // together from the checked fields and is not copied from the entry, so other keys of the
    // entry do not reach the bundle.
    bool BuildShaderTable(const json& entry, const std::string& field, const std::string& typeName,
                          engine::BundleEntry e, engine::BundleContents& out) {
        e.type = engine::AssetType::Text;
        // Both kinds of table are text assets, so they share one set of names with each other and
        // with plain "text" assets.
        for (const auto& other : out.entries)
            if (other.name == e.name && other.type == e.type)
                return Fail(manifestPath_, field + ".name", "asset '" + e.name + "' of this type is already in the bundle");
        json payload;
        if (typeName == "shader-config") {
            std::vector<std::string> names, paths;
            if (!TextList(entry, "shaderNames", field, names, true) || !TextList(entry, "shaderPaths", field, paths, true))
                return false;
            // The two lists are paired by position: the name at index 2 goes with the path at
            // index 2. A difference in length would leave a name without a path or a path without
            // a name.
            if (names.size() != paths.size())
                return Fail(manifestPath_, field + ".shaderPaths", "must have as many entries as shaderNames");
            // insert().second is false when the name is in the set already, and the fault then
            // points at the later of the two. Paths are not tested this way, so two names may
            // share one path.
            std::set<std::string> seen;
            for (std::size_t i = 0; i < names.size(); ++i)
                if (!seen.insert(names[i]).second)
                    return Fail(manifestPath_, field + ".shaderNames[" + std::to_string(i) + "]",
                                "'" + names[i] + "' is listed twice");
            payload = {{"shaderNames", names}, {"shaderPaths", paths}};
        } else {
            const std::string suffix = ".shadervariants";
            // The length test comes first for two reasons: a name that is nothing but the suffix
            // is refused, and the subtraction in compare() cannot go below zero.
            // "ui.shadervariants" has 17 characters, so the comparison starts at index 2.
            if (e.name.size() <= suffix.size() || e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) != 0)
                return Fail(manifestPath_, field + ".name", "a shader variant collection's name ends in .shadervariants");
            if (!entry.contains("variants") || !entry["variants"].is_array())
                return Fail(manifestPath_, field + ".variants", "must be a list of variants");
            // Set before the loop so that an empty list is written as an empty array and not as a
            // missing key.
            payload["variants"] = json::array();
            const json& list = entry["variants"];
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string at = field + ".variants[" + std::to_string(i) + "]";
                if (!list[i].is_object()) return Fail(manifestPath_, at, "must be an object");
                std::string shader;
                std::vector<std::string> keywords;
                // The keywords are optional; a variant without them is stored with an empty list,
                // so the key is present in the output either way.
                if (!String(list[i], "shader", at, manifestPath_, shader, true) ||
                    !TextList(list[i], "keywords", at, keywords, false))
                    return false;
                if (shader.empty()) return Fail(manifestPath_, at + ".shader", "must be a non-empty text");
                payload["variants"].push_back({{"shader", shader}, {"keywords", keywords}});
            }
        }
        // dump() throws on texts that are not valid UTF-8. The texts here came out of the JSON
        // parser, which refuses such input, so they can be written as they are.
        const std::string text = payload.dump();
        e.payload.assign(text.begin(), text.end());
        out.entries.push_back(std::move(e));
        return true;
    }

    // A sprite atlas: the PNG as a texture, a material on the atlas shader
    // showing it, and a template of that name whose root carries UIAtlas
    // (the material and the sprite list). All three take the atlas's name;
    // the template comes first, so a bundle's "main" names it. See
    // docs/formats/atlas.md.
    bool BuildAtlas(const json& entry, const std::string& field, engine::BundleEntry e, engine::BundleContents& out) {
        using engine::AssetType;
        // One atlas adds three entries of three types under a single name, so the three are tested
        // together and before anything is built. A text or bytes asset of the same name does not
        // clash.
        for (const auto& other : out.entries)
            if (other.name == e.name &&
                (other.type == AssetType::GameObject || other.type == AssetType::Texture2D || other.type == AssetType::Material))
                return Fail(manifestPath_, field + ".name", "asset '" + e.name + "' of this type is already in the bundle");
        // Unknown keys are refused before values are read, so a misspelled optional key such as
        // "filtre" is reported and does not fall back to the default unseen.
        for (const auto& [key, value] : entry.items()) {
            static const std::set<std::string> known{"name", "type", "texture", "sprites", "shader", "filter", "pixelSize"};
            if (!known.count(key)) return Fail(manifestPath_, field + "." + key, "unknown key of an atlas");
        }
        // These values stand when the optional keys are absent, as String and Number leave their
        // target alone in that case.
        std::string texFile, shader = "Unlit/Transparent Colored", filter = "bilinear";
        double pixelSize = 1;
        if (!String(entry, "texture", field, manifestPath_, texFile, true) ||
            !String(entry, "shader", field, manifestPath_, shader, false) ||
            !String(entry, "filter", field, manifestPath_, filter, false) ||
            !Number(entry, "pixelSize", field, manifestPath_, pixelSize))
            return false;
        // String accepts an empty text for an optional key, so "shader": "" would otherwise get
        // through and replace the default with nothing.
        if (shader.empty()) return Fail(manifestPath_, field + ".shader", "must not be empty");
        if (!(pixelSize >= 0.25 && pixelSize <= 4)) return Fail(manifestPath_, field + ".pixelSize", "must be 0.25 to 4");
        engine::TextureSettings settings;
        if (filter == "point") settings.filter = engine::FilterMode::Point;
        else if (filter == "bilinear") settings.filter = engine::FilterMode::Bilinear;
        else if (filter == "trilinear") settings.filter = engine::FilterMode::Trilinear;
        else return Fail(manifestPath_, field + ".filter", "must be point, bilinear or trilinear");
        std::vector<std::uint8_t> png;
        if (!ReadFile(texFile, field + ".texture", png, manifestPath_)) return false;
        // The PNG is decoded here for its width and height, which the check of the sprite
        // rectangles at the end needs. The texture's payload is made separately, from the PNG
        // bytes.
        engine::Texture2D probe(1, 1);
        if (!probe.LoadImage(png)) return Fail(manifestPath_, field + ".texture", "'" + texFile + "' is not a readable PNG");
        engine::BundleEntry tex{e.name, AssetType::Texture2D, {}};
        std::string why;
        if (!engine::EncodeTexturePng(png, settings, tex.payload, why))
            return Fail(manifestPath_, field + ".texture", "'" + texFile + "': " + why);

        // The sprite list: inline, or a JSON file holding the list.
        json sprites;
        // These two name the place of the sprite list in later faults. They start at the
        // manifest's own field and move to the list's file when "sprites" is a path, so one set of
        // checks reports both forms correctly.
        std::string listFile = manifestPath_, listField = field + ".sprites";
        auto it = entry.find("sprites");
        if (it == entry.end()) return Fail(manifestPath_, listField, "missing");
        // A text is taken as the path of a JSON file, relative to the manifest's folder like the
        // other files. Any other kind is copied as it is, and the array test after this block
        // judges both sources.
        if (it->is_string()) {
            fs::path p = fs::path(it->get<std::string>()).is_absolute() ? fs::path(it->get<std::string>())
                                                                       : baseDir_ / it->get<std::string>();
            listFile = p.string();
            listField = "(root)";
            if (!ReadJsonFile(listFile, sprites)) return false;
        } else {
            sprites = *it;
        }
        if (!sprites.is_array()) return Fail(listFile, listField, "must be a list of sprites");
        engine::Material mat(nullptr);
        mat.set_shaderName(shader);
        // The material needs a texture object to refer to, and the atlas's name is what ties it to
        // the texture entry. A single pixel is enough for that; the image itself is in the payload
        // of `tex`.
        auto texRef = std::make_shared<engine::Texture2D>(1, 1);
        texRef->set_name(e.name);
        mat.set_mainTexture(texRef);
        engine::BundleEntry material{e.name, AssetType::Material, engine::EncodeMaterial(mat)};

        // Written as a template description so that it goes through the same encoder as a
        // hand-written one. The extra pair of braces after "components" makes an array of one
        // object, and the fault prefix "root.components[0]" used below depends on that shape.
        json tpl = {{"root",
                     {{"name", e.name},
                      {"components",
                       {{{"type", "UIAtlas"},
                         {"fields", {{"material", e.name}, {"mSprites", sprites}, {"mPixelSize", pixelSize}}}}}}}}};
        // The atlas's material and texture are not in out.entries yet, so the lookup has to vouch
        // for them by name. It answers false for anything else, including other assets of the
        // bundle.
        engine::AssetLookup lookup = [&](AssetType type, const std::string& name) {
            return name == e.name && (type == AssetType::Material || type == AssetType::Texture2D);
        };
        e.type = AssetType::GameObject;
        std::string whyField;
        if (!engine::EncodeTemplateJson(tpl, lookup, e.payload, whyField, why)) {
            // Faults inside the sprite list name the list's own path.
            const std::string prefix = "root.components[0].fields.mSprites";
            // Turns the encoder's path into one in the author's file.
            // "root.components[0].fields.mSprites[3].name" loses the prefix and leaves "[3].name".
            // For an inline list that becomes "bundles[0].assets[1].sprites[3].name"; for a list
            // in its own file it stays "[3].name".
            if (whyField.rfind(prefix, 0) == 0)
                return Fail(listFile, (listField == "(root)" ? std::string() : listField) + whyField.substr(prefix.size()), why);
            // Any other fault is about the generated template, which the author cannot see, so the
            // entry as a whole is named and the inner path is dropped.
            return Fail(manifestPath_, field, why);
        }
        // Inside the texture too (y from the top); the list is known valid here.
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            const json& s = sprites[i];
            const std::string at = (listField == "(root)" ? std::string() : listField) + "[" + std::to_string(i) + "]";
            // Gives 0 for a key that is absent or not an integer, so a rectangle with parts left
            // out can still be measured.
            auto num = [&](const char* key) {
                auto v = s.find(key);
                return v != s.end() && v->is_number_integer() ? v->get<std::int64_t>() : 0;
            };
            // The right edge is x + width and may touch the border: with a texture 128 pixels
            // wide, x = 88 and width = 40 give 128 and pass, while x = 100 gives 140 and fails. A
            // negative value skips this test.
            if (num("x") >= 0 && num("width") >= 0 && num("x") + num("width") > probe.width())
                return Fail(listFile, at + ".width",
                            "the rectangle goes past the texture's right edge (" + std::to_string(probe.width()) + " pixels)");
            if (num("y") >= 0 && num("height") >= 0 && num("y") + num("height") > probe.height())
                return Fail(listFile, at + ".height",
                            "the rectangle goes past the texture's bottom edge (" + std::to_string(probe.height()) + " pixels)");
        }

        // Has to run before `e` is moved into the entries on the next line, because it still reads
        // e.name. The names let templates later in the bundle be checked against this atlas.
        KeepSpriteNames(e.name, sprites);
        // The order matters to the index of the template, which is lower than those of its texture
        // and material. `tex` and `material` took copies of the name earlier, so moving `e` away
        // does not affect them.
        out.entries.push_back(std::move(e));
        out.entries.push_back(std::move(tex));
        out.entries.push_back(std::move(material));
        return true;
    }

    // Checks the name and type that the asset kinds share, then hands over by type. The types
    // built from other asset types, and skeletons, append their own entries and return directly.
    // The rest fill e.payload and meet at the push_back at the end, so a fault leaves no entry
    // behind.
    bool BuildAsset(const json& entry, const std::string& field, engine::BundleContents& out) {
        if (!entry.is_object()) return Fail(manifestPath_, field, "must be an object");
        engine::BundleEntry e;
        std::string typeName;
        if (!String(entry, "name", field, manifestPath_, e.name, true)) return false;
        if (e.name.size() > engine::kMaxNameLength) return Fail(manifestPath_, field + ".name", "longer than 1024 bytes");
        if (!String(entry, "type", field, manifestPath_, typeName, true)) return false;
        // These three type names are settled before AssetTypeFromName is asked, because they
        // describe how to build an entry or a group of entries and not the type stored in the
        // bundle. Their builders do their own test for duplicate names, since it depends on the
        // types they produce.
        if (typeName == "shader-config" || typeName == "shader-variants")
            return BuildShaderTable(entry, field, typeName, std::move(e), out);
        if (typeName == "atlas") return BuildAtlas(entry, field, std::move(e), out);
        if (typeName == "placements") return BuildPlacements(entry, field, std::move(e), out);
        auto type = engine::AssetTypeFromName(typeName);
        // A manifest asset cannot be written by hand: MakeBundles makes that one itself from the
        // bundle list.
        if (!type || *type == engine::AssetType::Manifest)
            return Fail(manifestPath_, field + ".type", "unknown asset type '" + typeName + "'");
        e.type = *type;
        // A name has to be unique within its type and not within the bundle, so a texture "hero"
        // and a material "hero" can stand side by side.
        for (const auto& other : out.entries)
            if (other.name == e.name && other.type == e.type)
                return Fail(manifestPath_, field + ".name", "asset '" + e.name + "' of this type is already in the bundle");
        // Goes its own way because it needs both the entry, for "atlas" and "texture", and the
        // description file. BuildStructured is given the description alone.
        if (e.type == engine::AssetType::SkeletonData) return BuildSkeleton(entry, field, std::move(e), out);
        using engine::AssetType;
        switch (e.type) {
            case AssetType::Text:
            case AssetType::Bytes: {
                // The bytes of the file become the payload unchanged. An empty file is accepted,
                // unlike for a font or an audio clip.
                std::string file;
                if (!String(entry, "file", field, manifestPath_, file, true)) return false;
                if (!ReadFile(file, field + ".file", e.payload, manifestPath_)) return false;
                break;
            }
            case AssetType::Texture2D: {
                std::string file, filter = "bilinear", wrap = "clamp";
                engine::TextureSettings s;
                // "bilinear" and "clamp" apply when the keys are absent, and the two flags keep
                // the values TextureSettings gave them. The settings are checked before the PNG is
                // read, so a wrong word is reported without touching the file.
                if (!String(entry, "file", field, manifestPath_, file, true) ||
                    !String(entry, "filter", field, manifestPath_, filter, false) ||
                    !String(entry, "wrap", field, manifestPath_, wrap, false) ||
                    !Bool(entry, "mipmaps", field, manifestPath_, s.mipmaps) ||
                    !Bool(entry, "readable", field, manifestPath_, s.readable))
                    return false;
                if (filter == "point") s.filter = engine::FilterMode::Point;
                else if (filter == "bilinear") s.filter = engine::FilterMode::Bilinear;
                else if (filter == "trilinear") s.filter = engine::FilterMode::Trilinear;
                else return Fail(manifestPath_, field + ".filter", "must be point, bilinear or trilinear");
                if (wrap == "clamp") s.wrap = engine::TextureWrapMode::Clamp;
                else if (wrap == "repeat") s.wrap = engine::TextureWrapMode::Repeat;
                else return Fail(manifestPath_, field + ".wrap", "must be clamp or repeat");
                std::vector<std::uint8_t> png;
                if (!ReadFile(file, field + ".file", png, manifestPath_)) return false;
                std::string why;
                if (!engine::EncodeTexturePng(png, s, e.payload, why))
                    return Fail(manifestPath_, field + ".file", "'" + file + "': " + why);
                break;
            }
            case AssetType::Font: {
                std::string file;
                double size = 0;
                if (!String(entry, "file", field, manifestPath_, file, true) ||
                    !Number(entry, "size", field, manifestPath_, size))
                    return false;
                // Both ends are allowed, and 0 is also the value when "size" is absent. The size
                // is cut to a whole number when the font is made, so 12.5 becomes 12.
                if (size < 0 || size > 4096) return Fail(manifestPath_, field + ".size", "must be 0 to 4096");
                std::vector<std::uint8_t> data;
                if (!ReadFile(file, field + ".file", data, manifestPath_)) return false;
                if (data.empty()) return Fail(manifestPath_, field + ".file", "'" + file + "' is empty");
                e.payload = engine::EncodeFont(engine::Font(e.name, std::move(data), static_cast<int>(size)));
                break;
            }
            case AssetType::AudioClip: {
                std::string file, loadType = "decompress";
                if (!String(entry, "file", field, manifestPath_, file, true) ||
                    !String(entry, "loadType", field, manifestPath_, loadType, false))
                    return false;
                // This is the value for "decompress" and for an absent key. The tests after it
                // change it for "streaming" and refuse any other word.
                auto type = engine::AudioClipLoadType::DecompressOnLoad;
                if (loadType == "streaming") type = engine::AudioClipLoadType::Streaming;
                else if (loadType != "decompress")
                    return Fail(manifestPath_, field + ".loadType", "must be decompress or streaming");
                std::vector<std::uint8_t> data;
                if (!ReadFile(file, field + ".file", data, manifestPath_)) return false;
                if (data.empty()) return Fail(manifestPath_, field + ".file", "'" + file + "' is empty");
                // Done on its own line because `data` is moved from in the next statement, and the
                // order in which call arguments are evaluated is not fixed. Probing inside the
                // call could read an emptied vector.
                auto info = engine::ProbeWave(data);
                e.payload = engine::EncodeAudio(engine::AudioClip(e.name, info, std::move(data), type));
                break;
            }
            default: {
                // Declared in this scope because `desc` may point into it until BuildStructured
                // has returned.
                json fromFile;
                const json* desc = nullptr;
                std::string descFile, descField;
                if (!Description(entry, field, fromFile, desc, descFile, descField)) return false;
                // `e` is not yet in `out` while it is built, so an asset that looks for its
                // references in the bundle cannot find itself.
                if (!BuildStructured(e, *desc, descFile, descField, out)) return false;
                break;
            }
        }
        out.entries.push_back(std::move(e));
        return true;
    }

    // A skeleton: its description (`file`) over the frames asset `atlas` and
    // the texture `texture` (the atlas's name unless given) listed earlier in
    // the same bundle.
    bool BuildSkeleton(const json& entry, const std::string& field, engine::BundleEntry e, engine::BundleContents& out) {
        // Appends the finished entry itself, so BuildAsset returns its result directly. The names
        // are resolved first and the description is read last, because the reader needs the
        // decoded frames to work with.
        engine::skeletal::SkeletonData data;
        if (!String(entry, "atlas", field, manifestPath_, data.atlasName, true)) return false;
        data.textureName = data.atlasName;
        // The Has() test separates "absent", which keeps the atlas's name, from "given but empty",
        // which the required read refuses. With "atlas": "hero" and no "texture", both names are
        // "hero".
        if (Has(entry, "texture") && !String(entry, "texture", field, manifestPath_, data.textureName, true)) return false;
        // Without this test Description would fall back to the entry itself and treat the
        // manifest's own keys as the skeleton.
        if (!Has(entry, "file")) return Fail(manifestPath_, field + ".file", "missing (the skeleton's description)");
        const engine::BundleEntry* frames = nullptr;
        bool texture = false;
        for (const auto& other : out.entries) {
            // Points into out.entries, so nothing may be appended to that vector while `frames` is
            // in use. The push_back at the end comes after its last use.
            if (other.type == engine::AssetType::FrameInfo && other.name == data.atlasName) frames = &other;
            texture = texture || (other.type == engine::AssetType::Texture2D && other.name == data.textureName);
        }
        if (!frames) return Fail(manifestPath_, field + ".atlas", "'" + data.atlasName + "' is not a frames asset listed earlier in the bundle");
        if (!texture) return Fail(manifestPath_, field + ".texture", "'" + data.textureName + "' is not a texture listed earlier in the bundle");
        engine::DecodeContext ctx;
        std::string why;
        // The frames asset was encoded earlier and survives only as a payload, so it is decoded
        // again to get a FrameInfo. The result is null both when decoding fails and when the
        // decoded object is of another class.
        auto atlas = std::dynamic_pointer_cast<engine::FrameInfo>(
            engine::DecodeAsset({frames->name, frames->type, frames->payload}, ctx, why));
        if (!atlas) return Fail(manifestPath_, field + ".atlas", why);
        json fromFile;
        const json* desc = nullptr;
        std::string descFile, descField;
        if (!Description(entry, field, fromFile, desc, descFile, descField)) return false;
        std::string whyField;
        // `data` already holds the atlas and texture names at this point and is passed on for the
        // reader to fill. The field path comes from the reader alone, as it is counted from the
        // top of the description file.
        if (!engine::skeletal::ReadSkeletonDescription(*desc, *atlas, data, whyField, why)) return Fail(descFile, whyField, why);
        e.payload = engine::skeletal::EncodeSkeletonData(data);
        out.entries.push_back(std::move(e));
        return true;
    }

    // Fills e.payload from a description and does not append `e`; BuildAsset does that after a
    // success. `file` and `field` say where the description came from, and `bundle` holds the
    // assets listed earlier, for the types that refer to others.
    bool BuildStructured(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field,
                         const engine::BundleContents& bundle) {
        using engine::AssetType;
        switch (e.type) {
            case AssetType::Mesh: return BuildMesh(e, d, file, field);
            case AssetType::Shader: return BuildShader(e, d, file, field);
            case AssetType::Material: return BuildMaterial(e, d, file, field, bundle);
            case AssetType::AnimationClip: return BuildAnimation(e, d, file, field);
            case AssetType::AnimatorController: return BuildController(e, d, file, field, bundle);
            case AssetType::FrameInfo: return BuildFrames(e, d, file, field);
            case AssetType::ShaderHolder: {
                std::string shaderName;
                if (!String(d, "shaderName", field, file, shaderName, true)) return false;
                // One message covers both faults: a name over the length limit, and one with a NUL
                // byte in it, which a JSON text can carry as an escape.
                if (shaderName.size() > engine::kMaxNameLength || shaderName.find('\0') != std::string::npos)
                    return Fail(file, field + ".shaderName", "longer than 1024 bytes or holding a NUL byte");
                e.payload = engine::EncodeShaderHolder(shaderName);
                return true;
            }
            case AssetType::SpriteAsset: return BuildSpriteAsset(e, d, file, field, bundle);
            case AssetType::MeshHolder: return BuildMeshHolder(e, d, file, field, bundle);
            case AssetType::Scene: {
                std::string why, whyField;
                // The encoder calls this for the assets a scene names. It matches type and name
                // together against the entries built so far, so a scene has to be listed after
                // what it uses.
                engine::AssetLookup lookup = [&bundle](engine::AssetType type, const std::string& name) {
                    for (const auto& other : bundle.entries)
                        if (other.type == type && other.name == name) return true;
                    return false;
                };
                // The encoder reports a path counted from the description. In a file of its own
                // that path is used alone; in an inline entry it is joined, so "root.name" becomes
                // "bundles[0].assets[2].root.name". When the encoder gives no path, the entry
                // itself is named.
                if (!engine::EncodeSceneJson(d, lookup, e.payload, whyField, why))
                    return Fail(file, whyField.empty() ? field : (field == "(root)" ? whyField : field + "." + whyField), why);
                return true;
            }
            case AssetType::GameObject: {
                std::string why, whyField;
                engine::AssetLookup lookup = [&bundle](engine::AssetType type, const std::string& name) {
                    for (const auto& other : bundle.entries)
                        if (other.type == type && other.name == name) return true;
                    return false;
                };
                // Comes before the sprite checks below, which walk the same description: by then
                // its nesting has been held to the encoder's limit. WarnUnknownSprites recurses
                // and counts on that.
                if (!engine::EncodeTemplateJson(d, lookup, e.payload, whyField, why))
                    return Fail(file, whyField.empty() ? field : (field == "(root)" ? whyField : field + "." + whyField), why);
                // A hand-written atlas is one other templates may name.
                if (const json* root = Find(d, "root"))
                    if (const json* comps = Find(*root, "components"); comps && comps->is_array())
                        for (const json& c : *comps)
                            if (c.value("type", json()) == "UIAtlas")
                                if (const json* fields = Find(c, "fields"))
                                    if (const json* list = Find(*fields, "mSprites")) KeepSpriteNames(e.name, *list);
                // Comes after the block above, so a template that carries an atlas and also uses
                // its sprites finds the names already noted. Whatever turns up is added to the
                // warnings, and the template is still built.
                if (const json* root = Find(d, "root")) WarnUnknownSprites(*root, "root", file, field);
                return true;
            }
            default: return Fail(file, field, "unsupported kind");
        }
    }

    // A static mesh's holder: `bones` (its bone names in order) and
    // `content` (a template listed earlier in the bundle, carrying the mesh).
    bool BuildMeshHolder(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field,
                         const engine::BundleContents& bundle) {
        // Absent "bones" means an empty list and is no fault. The items keep their order, and the
        // index of a bad one is named.
        std::vector<std::string> bones;
        if (const json* list = Find(d, "bones")) {
            if (!list->is_array()) return Fail(file, field + ".bones", "must be a list of texts");
            for (std::size_t i = 0; i < list->size(); ++i) {
                const json& b = (*list)[i];
                const std::string at = field + ".bones[" + std::to_string(i) + "]";
                if (!b.is_string() || b.get<std::string>().empty()) return Fail(file, at, "must be a non-empty text");
                const std::string name = b.get<std::string>();
                if (name.size() > engine::kMaxNameLength || name.find('\0') != std::string::npos)
                    return Fail(file, at, "longer than 1024 bytes or holding a NUL byte");
                bones.push_back(name);
            }
        }
        std::string content;
        if (!String(d, "content", field, file, content, true)) return false;
        bool listed = false;
        for (const auto& other : bundle.entries)
            listed = listed || (other.type == engine::AssetType::GameObject && other.name == content);
        // Templates built from an "atlas" entry count here too, since they are stored as the same
        // type. The test is on the entries made so far, so the template has to precede the holder.
        if (!listed) return Fail(file, field + ".content", "'" + content + "' is not a template listed earlier in the bundle");
        e.payload = engine::EncodeMeshHolder(bones, content);
        return true;
    }

    bool BuildMesh(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field) {
        // Reads the vertex lists, requires those that are given to match the positions in length,
        // then copies them into a Mesh. Positions are the reference for everything else: the
        // length of the other lists, the number of bone weight entries and the range of the
        // triangle indices. They are therefore checked first.
        std::vector<std::array<float, 3>> pos, nrm;
        std::vector<std::array<float, 2>> uv, uv2;
        std::vector<std::array<float, 4>> tan, col;
        if (!Tuples(d, "positions", field, file, pos) || !Tuples(d, "uvs", field, file, uv) ||
            !Tuples(d, "uv2", field, file, uv2) || !Tuples(d, "tangents", field, file, tan) ||
            !Tuples(d, "colors", field, file, col) || !Tuples(d, "normals", field, file, nrm))
            return false;
        if (pos.empty()) return Fail(file, field + ".positions", "missing or empty");
        if (pos.size() > engine::kMaxMeshVertices) return Fail(file, field + ".positions", "too many vertices");
        // An empty list means the attribute is not given and passes. Otherwise the length has to
        // match: with 4 positions, 4 uvs pass and 3 fail. Fail returns false, so the || chain both
        // records the fault and gives the result.
        auto check = [&](std::size_t n, const char* key) {
            return n == 0 || n == pos.size() || Fail(file, field + "." + key, "must have one entry per position");
        };
        if (!check(uv.size(), "uvs") || !check(uv2.size(), "uv2") || !check(tan.size(), "tangents") ||
            !check(col.size(), "colors") || !check(nrm.size(), "normals"))
            return false;
        engine::Mesh mesh;
        for (auto& p : pos) mesh.vertices.push_back({p[0], p[1], p[2]});
        for (auto& p : uv) mesh.uv.push_back({p[0], p[1]});
        for (auto& p : uv2) mesh.uv2.push_back({p[0], p[1]});
        for (auto& p : tan) mesh.tangents.push_back({p[0], p[1], p[2], p[3]});
        for (auto& p : nrm) mesh.normals.push_back({p[0], p[1], p[2]});
        for (std::size_t i = 0; i < col.size(); ++i) {
            engine::Color32 c;
            // Lets the loop go through the channels by index: entry 0 goes to red, 1 to green, 2
            // to blue and 3 to alpha.
            std::uint8_t* ch[4] = {&c.r, &c.g, &c.b, &c.a};
            for (int k = 0; k < 4; ++k) {
                // The range is tested before the cast because turning a float outside 0 to 255
                // into a byte is undefined in C++. The fraction is cut, so 127.9 is stored as 127.
                if (col[i][k] < 0 || col[i][k] > 255)
                    return Fail(file, field + ".colors[" + std::to_string(i) + "]", "channels must be 0 to 255");
                *ch[k] = static_cast<std::uint8_t>(col[i][k]);
            }
            mesh.colors32.push_back(c);
        }
        if (!BoneWeights(d, file, field, pos.size(), mesh)) return false;
        auto s = d.find("submeshes");
        if (s == d.end() || !s->is_array() || s->empty())
            return Fail(file, field + ".submeshes", "missing or not a non-empty array of index lists");
        if (s->size() > engine::kMaxSubMeshes) return Fail(file, field + ".submeshes", "too many sub-meshes");
        for (std::size_t i = 0; i < s->size(); ++i) {
            const auto& list = (*s)[i];
            std::string f = field + ".submeshes[" + std::to_string(i) + "]";
            if (!list.is_array()) return Fail(file, f, "must be an array of indices");
            std::vector<std::int32_t> idx;
            for (const auto& v : list) {
                // An index has to be a whole number below the number of positions: with 4
                // positions, 0 to 3 pass and 4 fails. The comparison is made in 64 bits, before
                // the value is narrowed to the 32 bits that are stored.
                if (!v.is_number_integer() || v.get<std::int64_t>() < 0 ||
                    v.get<std::int64_t>() >= static_cast<std::int64_t>(pos.size()))
                    return Fail(file, f, "index out of range of the positions");
                idx.push_back(v.get<std::int32_t>());
            }
            // The place of a list in "submeshes" is the index of its sub-mesh, so reordering the
            // lists changes which sub-mesh is which.
            mesh.SetTriangles(std::move(idx), static_cast<int>(i));
        }
        e.payload = engine::EncodeMesh(mesh);
        return true;
    }

    // A skinned mesh's optional `boneWeights` (per position up to four
    // [bone index, weight] pairs) and `bindPoses` (per bone 16 numbers, row
    // by row). Absent or empty lists leave a rigid mesh.
    bool BoneWeights(const json& d, const std::string& file, const std::string& field, std::size_t positions,
                     engine::Mesh& mesh) {
        // The bind poses are read first because their number is the number of bones, which the
        // weights are checked against. Poses given without weights are still stored in the mesh.
        std::vector<std::array<float, 16>> poses;
        if (!Tuples(d, "bindPoses", field, file, poses)) return false;
        if (poses.size() > engine::kMaxMeshBones) return Fail(file, field + ".bindPoses", "too many bones");
        for (const auto& p : poses) {
            engine::Matrix4x4 m;
            // The 16 numbers are taken row by row: row 1, column 3 is entry 1 * 4 + 3 = 7.
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col) m.At(row, col) = p[static_cast<std::size_t>(row * 4 + col)];
            mesh.bindposes.push_back(m);
        }
        auto it = d.find("boneWeights");
        if (it == d.end()) return true;
        const std::string f = field + ".boneWeights";
        if (!it->is_array()) return Fail(file, f, "must be an array");
        if (it->empty()) return true;
        // An empty list has been accepted just before this line as "no weights", so a mismatch
        // here is a list that was really filled in and does not cover the vertices.
        if (it->size() != positions) return Fail(file, f, "must have one entry per position");
        for (std::size_t v = 0; v < it->size(); ++v) {
            const json& pairs = (*it)[v];
            const std::string at = f + "[" + std::to_string(v) + "]";
            // Fewer than four pairs is fine, none included. The slots of `w` that are not filled
            // keep the values BoneWeight starts with.
            if (!pairs.is_array() || pairs.size() > 4) return Fail(file, at, "must be up to four [bone index, weight] pairs");
            engine::BoneWeight w;
            for (std::size_t k = 0; k < pairs.size(); ++k) {
                const json& pr = pairs[k];
                if (!pr.is_array() || pr.size() != 2 || !pr[0].is_number_integer() || !pr[1].is_number())
                    return Fail(file, at, "must be up to four [bone index, weight] pairs");
                const auto bone = pr[0].get<std::int64_t>();
                // Stored as given: the weights of a vertex are neither scaled nor tested to add up
                // to 1.
                const float weight = pr[1].get<float>();
                if (!std::isfinite(weight) || weight < 0) return Fail(file, at, "a weight must be a number of at least 0");
                // The sign is tested first, since a negative number turned into std::size_t would
                // become a huge one. With 3 bind poses the bones are 0 to 2; with none, any pair
                // at all is refused.
                if (bone < 0 || static_cast<std::size_t>(bone) >= mesh.bindposes.size())
                    return Fail(file, at, "bone " + std::to_string(bone) + " has no bind pose (the mesh has " +
                                              std::to_string(mesh.bindposes.size()) + ")");
                w.boneIndex[k] = static_cast<std::int32_t>(bone);
                w.weight[k] = weight;
            }
            mesh.boneWeights.push_back(w);
        }
        return true;
    }

    // A controller: `clips`, names of animations listed earlier in the bundle.
    bool BuildController(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field,
                         const engine::BundleContents& bundle) {
        // Each item has to name an animation clip built before it in the same bundle, so the clips
        // are listed ahead of the controller. The names are encoded in the order given, and an
        // empty list passes.
        auto it = d.find("clips");
        if (it == d.end() || !it->is_array()) return Fail(file, field + ".clips", "missing or not a list of animation names");
        if (it->size() > engine::kMaxControllerClips) return Fail(file, field + ".clips", "too many clips");
        std::vector<std::string> names;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const std::string at = field + ".clips[" + std::to_string(i) + "]";
            if (!(*it)[i].is_string()) return Fail(file, at, "must be an animation name");
            std::string name = (*it)[i].get<std::string>();
            bool found = false;
            for (const auto& other : bundle.entries) found = found || (other.type == engine::AssetType::AnimationClip && other.name == name);
            if (!found) return Fail(file, at, "'" + name + "' is not an animation listed earlier in the bundle");
            names.push_back(std::move(name));
        }
        e.payload = engine::EncodeController(names);
        return true;
    }

    bool BuildShader(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field) {
        engine::Shader shader(e.name);
        // The render queue when the description gives none. A fraction is cut when it is stored.
        double queue = 2000;
        if (!Number(d, "renderQueue", field, file, queue)) return false;
        shader.renderQueue = static_cast<int>(queue);
        if (!String(d, "source", field, file, shader.source, false)) return false;
        if (auto p = d.find("properties"); p != d.end()) {
            if (!p->is_array()) return Fail(file, field + ".properties", "must be an array");
            if (p->size() > engine::kMaxShaderProperties) return Fail(file, field + ".properties", "too many properties");
            for (std::size_t i = 0; i < p->size(); ++i) {
                const auto& q = (*p)[i];
                std::string f = field + ".properties[" + std::to_string(i) + "]";
                if (!q.is_object()) return Fail(file, f, "must be an object");
                engine::ShaderProperty prop;
                std::string type;
                if (!String(q, "name", f, file, prop.name, true) || !String(q, "type", f, file, type, true)) return false;
                // Static, so the table is built once, on the first property read. Words are
                // matched exactly, so "Float" is not found.
                static const std::map<std::string, engine::ShaderPropertyType> kinds{
                    {"float", engine::ShaderPropertyType::Float}, {"int", engine::ShaderPropertyType::Int},
                    {"color", engine::ShaderPropertyType::Color}, {"vector", engine::ShaderPropertyType::Vector},
                    {"texture", engine::ShaderPropertyType::Texture}};
                auto k = kinds.find(type);
                if (k == kinds.end()) return Fail(file, f + ".type", "must be float, int, color, vector or texture");
                prop.type = k->second;
                if (auto def = q.find("default"); def != q.end()) {
                    // The property's type decides how "default" is read: a texture takes a text,
                    // and the others take a number or up to four numbers. The texture name is not
                    // looked up in the bundle here, unlike the texture names in a material.
                    if (prop.type == engine::ShaderPropertyType::Texture) {
                        if (!def->is_string()) return Fail(file, f + ".default", "must be a texture name");
                        prop.defaultTexture = def->get<std::string>();
                    } else if (!Vec4(*def, f + ".default", file, prop.defaultValue)) {
                        return false;
                    }
                }
                shader.AddProperty(std::move(prop));
            }
        }
        e.payload = engine::EncodeShader(shader);
        return true;
    }

    bool BuildMaterial(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field,
                       const engine::BundleContents& bundle) {
        std::string shaderName;
        double queue = -1;
        if (!String(d, "shader", field, file, shaderName, true) || !Number(d, "renderQueue", field, file, queue))
            return false;
        engine::Material mat(nullptr);
        mat.set_shaderName(shaderName);
        // Any negative value becomes exactly -1, the same as when the key is absent. The test
        // comes before the cast because the cast cuts towards zero: -0.5 would otherwise turn into
        // queue 0.
        mat.set_renderQueue(queue < 0 ? -1 : static_cast<int>(queue));
        if (auto k = d.find("keywords"); k != d.end()) {
            if (!k->is_array()) return Fail(file, field + ".keywords", "must be an array of texts");
            for (const auto& v : *k) {
                if (!v.is_string()) return Fail(file, field + ".keywords", "must be an array of texts");
                mat.EnableKeyword(v.get<std::string>());
            }
        }
        if (auto p = d.find("properties"); p != d.end()) {
            if (!p->is_object()) return Fail(file, field + ".properties", "must be an object of name: value");
            for (auto it = p->begin(); it != p->end(); ++it) {
                std::string f = field + ".properties." + it.key();
                // The kind of the JSON value picks the kind of the property: a text is a texture
                // name, a number or an array is a vector. The shader's list of properties is not
                // consulted, so a name or kind the shader does not have is not noticed here.
                if (it.value().is_string()) {
                    std::string tex = it.value().get<std::string>();
                    // An empty text is a deliberate "no texture": it counts as found, and further
                    // down a null texture is set for the property.
                    bool found = tex.empty();
                    for (const auto& other : bundle.entries)
                        found = found || (other.type == engine::AssetType::Texture2D && other.name == tex);
                    if (!found) return Fail(file, f, "names no texture listed before it in the bundle: '" + tex + "'");
                    // A texture object of one pixel, made to carry the name into the material. The
                    // image with that name is an entry of its own, which the search above has just
                    // found.
                    auto t = std::make_shared<engine::Texture2D>(1, 1);
                    t->set_name(tex);
                    mat.SetTexture(it.key(), tex.empty() ? nullptr : t);
                } else {
                    engine::Vector4 v;
                    if (!Vec4(it.value(), f, file, v)) return false;
                    mat.SetVector(it.key(), v);
                }
            }
        }
        e.payload = engine::EncodeMaterial(mat);
        return true;
    }

    bool BuildAnimation(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field) {
        engine::AnimationClip clip(e.name);
        // A clip without a "frameRate" gets 30, and one without a "length" gets 0.
        double length = 0, rate = 30;
        std::string wrap = "default";
        if (!Number(d, "length", field, file, length) || !Number(d, "frameRate", field, file, rate) ||
            !String(d, "wrapMode", field, file, wrap, false))
            return false;
        if (length < 0) return Fail(file, field + ".length", "must not be negative");
        clip.length = static_cast<float>(length);
        clip.frameRate = static_cast<float>(rate);
        static const std::map<std::string, engine::WrapMode> modes{
            {"default", engine::WrapMode::Default}, {"once", engine::WrapMode::Once}, {"loop", engine::WrapMode::Loop},
            {"pingpong", engine::WrapMode::PingPong}, {"clampforever", engine::WrapMode::ClampForever}};
        auto m = modes.find(wrap);
        if (m == modes.end()) return Fail(file, field + ".wrapMode", "must be default, once, loop, pingpong or clampforever");
        clip.wrapMode = m->second;
        if (auto c = d.find("curves"); c != d.end()) {
            if (!c->is_array() || c->size() > engine::kMaxCurves) return Fail(file, field + ".curves", "must be an array of curves");
            for (std::size_t i = 0; i < c->size(); ++i) {
                const auto& q = (*c)[i];
                std::string f = field + ".curves[" + std::to_string(i) + "]";
                if (!q.is_object()) return Fail(file, f, "must be an object");
                engine::AnimationCurveBinding b;
                std::vector<std::array<float, 4>> keys;
                // "path" may be left out and is then empty, while "property" has to name
                // something. Each key is four numbers, handed on in their given order, with the
                // time first.
                if (!String(q, "path", f, file, b.path, false) || !String(q, "property", f, file, b.property, true) ||
                    !Tuples(q, "keys", f, file, keys))
                    return false;
                float last = -1e30f;
                for (auto& k : keys) {
                    // Equal times are allowed, falling ones are not: 0, 0.5, 0.5 passes and 0.5,
                    // 0.25 fails. `last` starts far below zero so that the first key passes even
                    // with a negative time.
                    if (k[0] < last) return Fail(file, f + ".keys", "times must not decrease");
                    last = k[0];
                    b.curve.keys.push_back({k[0], k[1], k[2], k[3]});
                }
                clip.curves.push_back(std::move(b));
            }
        }
        if (auto ev = d.find("events"); ev != d.end()) {
            if (!ev->is_array()) return Fail(file, field + ".events", "must be an array");
            for (std::size_t i = 0; i < ev->size(); ++i) {
                const auto& q = (*ev)[i];
                std::string f = field + ".events[" + std::to_string(i) + "]";
                if (!q.is_object()) return Fail(file, f, "must be an object");
                engine::AnimationEvent a;
                double time = 0, fl = 0, in = 0;
                // Only "function" has to be given; the time and the three parameters stay at 0 or
                // empty when absent. Events keep the order of the list, and their times are not
                // compared with each other or with the clip's length.
                if (!Number(q, "time", f, file, time) || !String(q, "function", f, file, a.functionName, true) ||
                    !String(q, "string", f, file, a.stringParameter, false) || !Number(q, "float", f, file, fl) ||
                    !Number(q, "int", f, file, in))
                    return false;
                a.time = static_cast<float>(time);
                a.floatParameter = static_cast<float>(fl);
                a.intParameter = static_cast<std::int32_t>(in);
                clip.events.push_back(std::move(a));
            }
        }
        e.payload = engine::EncodeAnimation(clip);
        return true;
    }

    bool BuildSpriteAsset(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field,
                          const engine::BundleContents& bundle) {
        engine::SpriteAsset sa(e.name);
        // The sprite sheet is named and not embedded: the name is checked against the textures
        // built so far, and the name is what the asset holds.
        if (!String(d, "texture", field, file, sa.sheetName, true)) return false;
        bool found = false;
        for (const auto& other : bundle.entries)
            found = found || (other.type == engine::AssetType::Texture2D && other.name == sa.sheetName);
        if (!found) return Fail(file, field + ".texture", "names no texture listed before it in the bundle: '" + sa.sheetName + "'");
        auto list = d.find("sprites");
        if (list == d.end() || !list->is_array() || list->empty())
            return Fail(file, field + ".sprites", "must be a non-empty array");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto& q = (*list)[i];
            const std::string f = field + ".sprites[" + std::to_string(i) + "]";
            if (!q.is_object()) return Fail(file, f, "must be an object");
            engine::SpriteAsset::Sprite sp;
            double advance = 0, scale = 1;
            std::vector<std::array<float, 4>> rect;
            std::vector<std::array<float, 2>> offset;
            if (!String(q, "name", f, file, sp.name, true) || !Number(q, "advance", f, file, advance) ||
                !Number(q, "scale", f, file, scale))
                return false;
            // `sa` holds the sprites read so far, so the later of two with the same name is the
            // one reported.
            if (sa.Find(sp.name)) return Fail(file, f + ".name", "names a sprite listed before: '" + sp.name + "'");
            // Tuples reads lists of tuples, so the single rectangle is wrapped in a list of one to
            // reuse its checks. An absent "rect" becomes a null item, which fails the check; an
            // absent "offset" becomes [0, 0], which passes. The fault path has an extra "[0]" from
            // this wrapping.
            json rw = json::object({{"rect", json::array({q.value("rect", json())})}});
            json ow = json::object({{"offset", json::array({q.value("offset", json::array({0, 0}))})}});
            if (!Tuples(rw, "rect", f, file, rect) || !Tuples(ow, "offset", f, file, offset)) return false;
            if (rect.empty() || rect[0][0] < 0 || rect[0][1] < 0 || rect[0][2] < 0 || rect[0][3] < 0)
                return Fail(file, f + ".rect", "must be [x, y, width, height] with no negative value");
            sp.rect = {rect[0][0], rect[0][1], rect[0][2], rect[0][3]};
            // Index 0 exists here because the wrapped list has one item and Tuples returned true
            // for it.
            sp.offset = {offset[0][0], offset[0][1]};
            sp.advance = static_cast<float>(advance);
            sp.scale = static_cast<float>(scale);
            sa.spriteInfoList.push_back(std::move(sp));
        }
        e.payload = engine::EncodeSpriteAsset(sa);
        return true;
    }

    bool BuildFrames(engine::BundleEntry& e, const json& d, const std::string& file, const std::string& field) {
        engine::FrameInfo info(e.name);
        std::vector<std::array<float, 4>> frames, padding;
        // The frames are read before the animations because the animations are checked against
        // their number.
        if (!Tuples(d, "frames", field, file, frames) || !Tuples(d, "padding", field, file, padding)) return false;
        for (auto& f : frames) info.frames.push_back({f[0], f[1], f[2], f[3]});
        for (auto& f : padding) info.padding.push_back({f[0], f[1], f[2], f[3]});
        if (auto a = d.find("animations"); a != d.end()) {
            if (!a->is_array()) return Fail(file, field + ".animations", "must be an array");
            for (std::size_t i = 0; i < a->size(); ++i) {
                const auto& q = (*a)[i];
                std::string f = field + ".animations[" + std::to_string(i) + "]";
                if (!q.is_object()) return Fail(file, f, "must be an object");
                std::string name;
                double start = 0, end = 0;
                std::vector<std::array<float, 2>> size;
                if (!String(q, "name", f, file, name, true) || !Number(q, "start", f, file, start) ||
                    !Number(q, "end", f, file, end))
                    return false;
                if (auto s = q.find("size"); s != q.end()) {
                    // Wraps the one size pair in a list, so that Tuples can check it. Without
                    // "size" the vector stays empty, and a default Vector2 is stored below.
                    json wrapper = json::object({{"size", json::array({*s})}});
                    if (!Tuples(wrapper, "size", f, file, size)) return false;
                }
                // Both ends are inclusive: with 8 frames, 0 to 7 is the widest range and an end of
                // 8 is refused. With no frames at all, any animation is refused, since even an end
                // of 0 is past the list.
                if (start < 0 || end < start || end >= static_cast<double>(frames.size()))
                    return Fail(file, f, "start and end must be frame indices with start <= end");
                // `names` and `animationList` are filled in step, so the name at an index belongs
                // to the animation at the same index.
                info.names.push_back(name);
                info.animationList.push_back({static_cast<int>(start), static_cast<int>(end),
                                              size.empty() ? engine::Vector2{} : engine::Vector2{size[0][0], size[0][1]}});
            }
        }
        e.payload = engine::EncodeFrameInfo(info);
        return true;
    }

    // Gives null both for a missing key and for a value that is not an object, so lookups can be
    // chained without a kind test at every level. The pointer leads into `o` and lasts as long as
    // that value does.
    static const json* Find(const json& o, const char* key) {
        if (!o.is_object()) return nullptr;
        auto it = o.find(key);
        return it == o.end() ? nullptr : &*it;
    }

    void KeepSpriteNames(const std::string& atlas, const json& sprites) {
        // The index operator makes the set even when the atlas has no sprites. An atlas with an
        // empty list is therefore known, and a sprite asked of it gets a warning.
        std::set<std::string>& names = atlasSprites_[atlas];
        names.clear();
        for (const json& s : sprites)
            if (const json* n = Find(s, "name"); n && n->is_string()) names.insert(n->get<std::string>());
    }

    // A sprite name its atlas does not hold draws nothing at run time, with
    // no word at build time unless the tool says it here. Only atlases of
    // the bundle being made are known; one found by name at run time
    // (mAtlasName) is not checked. The template is already encoded, so its
    // depth is within bounds.
    void WarnUnknownSprites(const json& node, const std::string& path, const std::string& file,
                            const std::string& field) {
        // Checks the components of this node, then goes down into its children with a longer path,
        // so a find deep in the tree reads "root.children[2].components[0].fields.mSpriteName".
        if (const json* comps = Find(node, "components"); comps && comps->is_array()) {
            for (std::size_t i = 0; i < comps->size(); ++i) {
                const json* fields = Find((*comps)[i], "fields");
                const json* atlas = fields ? Find(*fields, "mAtlas") : nullptr;
                const json* sprite = fields ? Find(*fields, "mSpriteName") : nullptr;
                // A component without both fields, or with a field that is not a text, has nothing
                // to compare and is passed over.
                if (!atlas || !sprite || !atlas->is_string() || !sprite->is_string()) continue;
                const std::string& name = sprite->get_ref<const std::string&>();
                auto known = atlasSprites_.find(atlas->get<std::string>());
                // Three cases stay silent: no sprite name set, an atlas this bundle has not built
                // so far, and a name the atlas does have. An atlas listed after the template falls
                // under the second.
                if (name.empty() || known == atlasSprites_.end() || known->second.count(name)) continue;
                const std::string at = path + ".components[" + std::to_string(i) + "].fields.mSpriteName";
                warnings_.push_back(file + ": " + (field == "(root)" ? at : field + "." + at) + ": sprite '" + name +
                                    "' is not in atlas '" + known->first + "'");
            }
        }
        if (const json* children = Find(node, "children"); children && children->is_array())
            for (std::size_t i = 0; i < children->size(); ++i)
                WarnUnknownSprites((*children)[i], path + ".children[" + std::to_string(i) + "]", file, field);
    }

    std::string manifestPath_;
    // Set once in the constructor. Relative paths of asset files, descriptions and sprite lists
    // are joined to it.
    fs::path baseDir_;
    // The latest failure, overwritten by the next call of Fail.
    Fault fault_;
    // The caller's list. Warnings are added while templates are built and stay there even if a
    // later asset or bundle fails.
    std::vector<std::string>& warnings_;
    // The sprite names of each atlas made so far in the bundle being built.
    std::map<std::string, std::set<std::string>> atlasSprites_;

public:
    // Atlases are named from the templates of their own bundle only.
    void StartBundle() { atlasSprites_.clear(); }
};

// Writes beside the target, then renames, so a failed run leaves no torn file.
bool WriteFileAtomically(const fs::path& target, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    // An existing folder is no error here. Names such as "ui/menu" need this step, because their
    // subfolder may not exist yet.
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = "cannot create folder '" + target.parent_path().string() + "': " + ec.message();
        return false;
    }
    // The suffix is appended to the file name, so "out/menu" becomes "out/menu.tmp" in the same
    // folder. That keeps the rename within one file system, where it can replace the target in one
    // step.
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // The flush is part of the test so that a failure to hand over the last buffered bytes
        // shows up now and not after the rename. The block ends right after it, so the stream is
        // closed before the file is renamed.
        if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
            !out.flush()) {
            error = "cannot write '" + temp.string() + "'";
            // Closed before the removal, as some platforms do not delete a file that is still
            // open. The result of the removal is not looked at: the write fault is what gets
            // reported.
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // The text is made before remove() is called, because that call uses the same `ec` and
        // would overwrite the reason for the failed rename.
        error = "cannot rename to '" + target.string() + "': " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Builds the contents of the bundles without writing a file. `bundles` gets them in manifest
// order, so an index into it is an index into "bundles". `manifestAsset` may be null when the
// caller has no use for it. On a fault `error` is set, and `bundles` may already hold the ones
// finished before it.
bool BuildAll(const std::string& manifestPath, std::vector<engine::BundleContents>& bundles, std::string& manifestName,
              std::vector<std::string>& warnings, std::string& error, std::string* manifestAsset = nullptr) {
    Maker maker(manifestPath, warnings);
    json root;
    if (!maker.LoadManifest(root)) {
        error = maker.fault().Text();
        return false;
    }
    manifestName = kDefaultManifestBundle;
    if (auto m = root.find("manifest"); m != root.end()) {
        // The manifest bundle is written to the output folder like the others, so its name follows
        // the same rules.
        if (!m->is_string() || !Maker::SafeOutputName(m->get<std::string>())) {
            error = manifestPath + ": manifest: must be a relative path inside the output folder";
            return false;
        }
        manifestName = m->get<std::string>();
    }
    if (auto a = root.find("manifestAsset"); a != root.end()) {
        if (!a->is_string() || a->get<std::string>().empty() || a->get<std::string>().size() > engine::kMaxNameLength) {
            error = manifestPath + ": manifestAsset: must be a non-empty text of at most 1024 bytes";
            return false;
        }
        // When the key is absent the caller's text is left alone, which is how the default name in
        // MakeBundles stays in force.
        if (manifestAsset) *manifestAsset = a->get<std::string>();
    }
    const auto& list = root["bundles"];
    // A first pass over the names alone, before any bundle is built: BuildBundle needs the full
    // set to accept a dependency on a bundle further down the list.
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string field = "bundles[" + std::to_string(i) + "].name";
        if (!list[i].is_object() || !list[i].contains("name") || !list[i]["name"].is_string()) {
            error = manifestPath + ": " + field + ": missing or not a text";
            return false;
        }
        auto name = list[i]["name"].get<std::string>();
        // A bundle may not take the manifest bundle's name either, as both would be written to the
        // same path. insert().second is false for a name seen before.
        if (name == manifestName || !names.insert(name).second) {
            error = manifestPath + ": " + field + ": bundle '" + name + "' is named twice";
            return false;
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        engine::BundleContents contents;
        // Has to precede BuildBundle, or the sprite names of the previous bundle would still count
        // as known and could raise warnings about atlases that this bundle does not hold.
        maker.StartBundle();
        if (!maker.BuildBundle(list[i], "bundles[" + std::to_string(i) + "]", names, contents)) {
            error = maker.fault().Text();
            return false;
        }
        bundles.push_back(std::move(contents));
    }
    return true;
}

}  // namespace

// Gives the bytes of one bundle in memory and writes no file. The whole manifest is built to get
// there, so a fault in any other bundle fails this call too. The warnings are collected in a local
// list and dropped.
bool BuildBundleBytes(const std::string& manifestPath, std::size_t index, std::vector<std::uint8_t>& out,
                      std::string& error) {
    std::vector<engine::BundleContents> bundles;
    std::string manifestName;
    std::vector<std::string> warnings;
    if (!BuildAll(manifestPath, bundles, manifestName, warnings, error)) return false;
    if (index >= bundles.size()) {
        error = manifestPath + ": bundles: no bundle at index " + std::to_string(index);
        return false;
    }
    if (!engine::WriteBundle(bundles[index], out, error)) {
        // `error` serves twice: WriteBundle leaves its bare reason in it, and this line puts the
        // manifest and the bundle's index in front.
        error = manifestPath + ": bundles[" + std::to_string(index) + "]: " + error;
        return false;
    }
    return true;
}

bool MakeBundles(const std::string& manifestPath, const std::string& outDir, MakeReport& report, std::string& error) {
    std::vector<engine::BundleContents> bundles;
    // The name of the manifest asset unless the manifest file gives its own under "manifestAsset";
    // BuildAll overwrites it in that case alone.
    std::string manifestName, manifestAsset = "BundleManifest";
    if (!BuildAll(manifestPath, bundles, manifestName, report.warnings, error, &manifestAsset)) return false;

    // Everything is encoded before the first file is written.
    std::vector<std::pair<fs::path, std::vector<std::uint8_t>>> files;
    // Collects the name and dependencies of each bundle in manifest order. It becomes the one
    // asset of the manifest bundle, which can be encoded only after this loop.
    engine::BundleManifest manifest;
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        std::vector<std::uint8_t> bytes;
        if (!engine::WriteBundle(bundles[i], bytes, error)) {
            error = manifestPath + ": bundles[" + std::to_string(i) + "]: " + error;
            return false;
        }
        files.emplace_back(fs::path(outDir) / bundles[i].name, std::move(bytes));
        manifest.entries.push_back({bundles[i].name, bundles[i].dependencies});
    }
    engine::BundleContents m;
    m.name = manifestName;
    m.entries.push_back({manifestAsset, engine::AssetType::Manifest, engine::EncodeManifest(manifest)});
    // The manifest is the bundle's single entry, so index 0 is its main asset.
    m.mainAsset = 0;
    std::vector<std::uint8_t> mbytes;
    if (!engine::WriteBundle(m, mbytes, error)) {
        error = manifestPath + ": manifest: " + error;
        return false;
    }
    // Added last and therefore written last: an older manifest in the folder is not replaced until
    // the bundles it is to describe have been written.
    files.emplace_back(fs::path(outDir) / manifestName, std::move(mbytes));
    for (const auto& [path, bytes] : files) {
        // A failure stops the run but does not undo the files already in place. report.written
        // then names exactly those, as a path is added after its file is finished.
        if (!WriteFileAtomically(path, bytes, error)) return false;
        report.written.push_back(path.string());
    }
    return true;
}

// Prints one line per entry with name, type and payload size in bytes, separated by tabs. It works
// from what ReadBundle returns and does not decode the payloads, so a listing says nothing about
// whether an asset can be loaded; VerifyBundle is the one that decodes. Returns 0, or 1 with a
// line on `err`.
int ListBundle(const std::string& bundlePath, std::ostream& out, std::ostream& err) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!engine::ReadWholeFile(bundlePath, bytes, error)) {
        err << bundlePath << ": " << error << "\n";
        return 1;
    }
    engine::BundleView view;
    if (!engine::ReadBundle(bytes, view, error)) {
        err << bundlePath << ": " << error << "\n";
        return 1;
    }
    for (const auto& e : view.entries) out << e.name << '\t' << engine::AssetTypeName(e.type) << '\t' << e.payload.size() << '\n';
    return 0;
}

// Goes further than ListBundle by having the engine's AssetBundle decode the file. A failure to
// read and a failure to decode both give one line on `err` and the result 1.
int VerifyBundle(const std::string& bundlePath, std::ostream& out, std::ostream& err) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!engine::ReadWholeFile(bundlePath, bytes, error)) {
        err << bundlePath << ": " << error << "\n";
        return 1;
    }
    auto bundle = engine::AssetBundle::Decode(bytes, error);
    if (!bundle) {
        err << bundlePath << ": " << error << "\n";
        return 1;
    }
    out << bundlePath << ": ok, " << bundle->items().size() << " assets\n";
    // Comes after the count has been printed, since the line before still reads the bundle's
    // items.
    bundle->Unload(true);
    return 0;
}

// Writes a JSON description of the bundle, or of the assets named `asset` when that is not empty.
// Templates are described in full under "root"; other types show name, kind and size. The output
// is written in one go at the end, so a fault on the way leaves `out` untouched.
int ShowBundle(const std::string& bundlePath, const std::string& asset, std::ostream& out, std::ostream& err) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    engine::BundleView view;
    // `bytes` is declared ahead of `view` in the same scope, so the data read from the file is
    // still there for as long as the view is used.
    if (!engine::ReadWholeFile(bundlePath, bytes, error) || !engine::ReadBundle(bytes, view, error)) {
        err << bundlePath << ": " << error << "\n";
        return 1;
    }
    // The ordered kind of JSON keeps keys in the order they are added, so the output reads bundle,
    // main, dependencies, assets and not alphabetically. "main" starts as null and stays so for a
    // bundle without a main asset.
    nlohmann::ordered_json shown = {{"bundle", view.name},
                                    {"main", nullptr},
                                    {"dependencies", view.dependencies},
                                    {"assets", nlohmann::ordered_json::array()}};
    // The marker for "none" is not an index, so it has to be ruled out before the entries are
    // indexed with it.
    if (view.mainAsset != engine::kNoMainAsset) {
        const auto& m = view.entries[view.mainAsset];
        shown["main"] = {{"name", m.name}, {"kind", std::string(engine::AssetTypeName(m.type))}};
    }
    for (const auto& e : view.entries) {
        // The filter goes by name alone, so asking for an atlas shows its template, texture and
        // material together.
        if (!asset.empty() && e.name != asset) continue;
        nlohmann::ordered_json a = {
            {"name", e.name}, {"kind", std::string(engine::AssetTypeName(e.type))}, {"bytes", e.payload.size()}};
        if (e.type == engine::AssetType::GameObject) {
            nlohmann::ordered_json root;
            // A template that cannot be described ends the whole call with 1. With a name given,
            // templates of other names are not decoded and cannot cause this.
            if (!engine::DescribeTemplate(e, root, error)) {
                err << bundlePath << ": asset '" << e.name << "' (template): " << error << "\n";
                return 1;
            }
            a["root"] = std::move(root);
        }
        shown["assets"].push_back(std::move(a));
    }
    // An empty list is a fault only when a name was asked for. Without one, a bundle that has no
    // assets is shown with an empty array.
    if (!asset.empty() && shown["assets"].empty()) {
        err << bundlePath << ": no asset '" << asset << "'\n";
        return 1;
    }
    // Names are bytes to the format: any that are not UTF-8 are shown, not refused.
    out << shown.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return 0;
}

}  // namespace wc
