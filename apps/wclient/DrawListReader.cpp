/*
 * Turns draw list text, one JSON object a line, into records. ReadDrawList loads the file whole
 * and passes its text to ParseDrawList, which cuts it at the line breaks and has Record check and
 * fill one record per line. Failures travel as text: Record returns a bare reason, empty for
 * success, and ParseDrawList puts the name and line number in front. The records gather in a local
 * vector that replaces the caller's after the last line has passed, so a failed call leaves `out`
 * as it was.
 */
#include "apps/wclient/DrawListReader.h"

#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

namespace wc {

namespace {

using nlohmann::json;

// Fills `r` from one parsed line; the reason of the first bad field.
std::string Record(const json& j, DrawListRecord& r) {
    if (!j.is_object()) return "not a JSON object";
    auto text = [&](const char* key, std::string& to) -> std::string {
        auto it = j.find(key);
        if (it == j.end()) return std::string("missing key \"") + key + "\"";
        if (!it->is_string()) return std::string("\"") + key + "\" is not a string";
        to = it->get<std::string>();
        return {};
    };
    // The bounds are checked in long long, before the casts to int below, so a layer of 32 is
    // refused with its value. A number written as 3.0 is refused too, since the parser keeps it as
    // floating point.
    auto integer = [&](const char* key, long long lo, long long hi, long long& to) -> std::string {
        auto it = j.find(key);
        if (it == j.end()) return std::string("missing key \"") + key + "\"";
        if (!it->is_number_integer()) return std::string("\"") + key + "\" is not an integer";
        long long v = it->get<long long>();
        if (v < lo || v > hi) return std::string("\"") + key + "\" out of range: " + std::to_string(v);
        to = v;
        return {};
    };
    constexpr long long kIntMin = std::numeric_limits<int>::min(), kIntMax = std::numeric_limits<int>::max();
    long long layer = 0, queue = 0, sorting = 0;
    // The braced list runs every check, left to right, before the loop looks at the first result,
    // so with several bad fields the one listed first is reported. `r` may be half filled by then;
    // ParseDrawList drops it.
    for (std::string bad : {text("object", r.object), integer("layer", 0, 31, layer),
                            integer("queue", kIntMin, kIntMax, queue), integer("sorting", kIntMin, kIntMax, sorting),
                            text("material", r.material), text("shader", r.shader), text("texture", r.texture),
                            integer("vertices", 0, std::numeric_limits<long long>::max(), r.vertices),
                            integer("indices", 0, std::numeric_limits<long long>::max(), r.indices)})
        if (!bad.empty()) return bad;
    r.layer = static_cast<int>(layer);
    r.queue = static_cast<int>(queue);
    r.sorting = static_cast<int>(sorting);
    // The key is required, but an empty array passes and leaves the record without cameras.
    auto cams = j.find("cameras");
    if (cams == j.end()) return "missing key \"cameras\"";
    if (!cams->is_array()) return "\"cameras\" is not an array";
    for (const auto& c : *cams) {
        if (!c.is_string()) return "\"cameras\" holds a non-string";
        r.cameras.push_back(c.get<std::string>());
    }
    auto vecs = j.find("vectors");
    if (vecs == j.end()) return "missing key \"vectors\"";
    if (!vecs->is_object()) return "\"vectors\" is not an object";
    for (const auto& [name, v] : vecs->items()) {
        if (!v.is_array() || v.size() != 4) return "vector \"" + name + "\" is not four numbers";
        std::array<double, 4> a{};
        for (std::size_t i = 0; i < 4; ++i) {
            // Integers count as numbers here, so 1 is stored as 1.0. A null, which the JSON
            // library writes for NaN or infinity, refuses the line.
            if (!v[i].is_number()) return "vector \"" + name + "\" is not four numbers";
            a[i] = v[i].get<double>();
        }
        r.vectors[name] = a;
    }
    auto strings = [&](const char* key, std::vector<std::string>& to) -> std::string {
        auto it = j.find(key);
        // An absent key is success and leaves the vector empty; a key that is present must hold an
        // array, so null is refused.
        if (it == j.end()) return {};
        if (!it->is_array()) return std::string("\"") + key + "\" is not an array";
        for (const auto& v : *it) {
            if (!v.is_string()) return std::string("\"") + key + "\" holds a non-string";
            to.push_back(v.get<std::string>());
        }
        return {};
    };
    for (std::string bad : {strings("sources", r.sources), strings("texts", r.texts)})
        if (!bad.empty()) return bad;
    // Unlike the two lists above, null counts as absent here. x and y may be negative, width and
    // height may not, and hasRect is set after all four have passed.
    if (auto rect = j.find("rect"); rect != j.end() && !rect->is_null()) {
        if (!rect->is_array() || rect->size() != 4) return "\"rect\" is not four integers";
        for (std::size_t i = 0; i < 4; ++i) {
            if (!(*rect)[i].is_number_integer()) return "\"rect\" is not four integers";
            r.rect[i] = (*rect)[i].get<long long>();
        }
        if (r.rect[2] < 0 || r.rect[3] < 0) return "\"rect\" has a negative size";
        r.hasRect = true;
    }
    return {};
}

}  // namespace

bool ParseDrawList(const std::string& text, const std::string& name, std::vector<DrawListRecord>& out,
                   std::string& error) {
    std::vector<DrawListRecord> records;
    // Empty text passes as a list without records. For other text this check guarantees that the
    // search for a line break in the loop below always finds one.
    if (!text.empty() && text.back() != '\n') {
        error = "draw list: " + name + ": the last line is cut off";
        return false;
    }
    std::size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        // Skips the line break: in "a\nb\n" the lines start at 0 and 2, and start = 4 equals the
        // size and ends the loop.
        start = end + 1;
        ++lineNo;
        auto fail = [&](const std::string& why) {
            error = "draw list: " + name + ":" + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (line.empty()) return fail("empty line");
        // The false turns exceptions off, so a syntax error gives a discarded value. The whole
        // line must be one JSON value; a second object after the first is an error.
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded()) return fail("not valid JSON");
        DrawListRecord r;
        if (std::string bad = Record(j, r); !bad.empty()) return fail(bad);
        records.push_back(std::move(r));
    }
    out = std::move(records);
    return true;
}

bool ReadDrawList(const std::string& path, std::vector<DrawListRecord>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "draw list: " + path + ": cannot be read";
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "draw list: " + path + ": cannot be read";
        return false;
    }
    return ParseDrawList(text, path, out, error);
}

}  // namespace wc
