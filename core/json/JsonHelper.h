#pragma once
// JSON text to typed record and back. A record type maps its fields by name
// through nlohmann's to_json/from_json (the NLOHMANN_DEFINE_TYPE_* macros);
// maps of text to text and of text to a list of texts work as they are.
//
// Malformed text never throws out of here: ToObject gives no record and the
// parser's message in *error, for the caller to log with its own line.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace wc {

class JsonHelper {
public:
    template <class T>
    static std::optional<T> ToObject(std::string_view json, std::string* error = nullptr) {
        try {
            const std::string text = Decipher(json);
            return nlohmann::json::parse(text).get<T>();
        } catch (const std::exception& ex) {
            if (error) *error = ex.what();
            return std::nullopt;
        }
    }

    // The value as indented JSON text; the empty text when it cannot be
    // written (text that is not UTF-8).
    template <class T>
    static std::string ToJson(const T& o) {
        try {
            return nlohmann::json(o).dump(4);
        } catch (const std::exception&) {
            return {};
        }
    }

    // True when data is a JSON object holding key; false for null or any
    // other kind of value.
    static bool JsonDataContainsKey(const nlohmann::json* data, std::string_view key);
    static bool JsonDataContainsKey(const nlohmann::json& data, std::string_view key);

    // With the resource ciphers on and json an encrypted container: its
    // deciphered payload as text; otherwise json unchanged.
    static std::string Decipher(std::string_view json);

    // An integer from outside JSON (sizes, versions, priorities): a JSON
    // integer, a float without fraction, or (with textToo) decimal text.
    // Values past the 64-bit range saturate at its ends; a fraction, an
    // infinity or any other kind is refused (false, out unchanged).
    static bool Integer(const nlohmann::json& j, std::int64_t& out, bool textToo = false);
    // The same, saturated at the ends of T's range.
    template <class T>
    static bool Integer(const nlohmann::json& j, T& out, bool textToo = false) {
        static_assert(std::is_signed_v<T> && sizeof(T) < sizeof(std::int64_t));
        std::int64_t v = 0;
        if (!Integer(j, v, textToo)) return false;
        constexpr auto lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
        constexpr auto hi = static_cast<std::int64_t>(std::numeric_limits<T>::max());
        out = static_cast<T>(v < lo ? lo : v > hi ? hi : v);
        return true;
    }
};

}  // namespace wc
