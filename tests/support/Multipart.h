#pragma once
// Form bodies as a test server received them: a multipart/form-data body
// split into its parts (field name, file name, empty for a text field,
// content type and bytes), and an url-encoded body (or query) split into its
// decoded name and value pairs, both in order.
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace wctest {

struct FormPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string data;
};

inline std::string HeaderParam(const std::string& header, const std::string& key) {
    const std::string marker = key + "=\"";
    auto at = header.find(marker);
    if (at == std::string::npos) return {};
    at += marker.size();
    return header.substr(at, header.find('"', at) - at);
}

// Empty when the content type names no boundary or the body is not a
// well-formed multipart body.
inline std::vector<FormPart> SplitMultipart(const std::string& contentType, const std::string& body) {
    std::vector<FormPart> parts;
    auto b = contentType.find("boundary=");
    if (b == std::string::npos) return parts;
    std::string boundary = contentType.substr(b + 9);
    if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.size() - 2);
    const std::string delimiter = "--" + boundary;
    std::size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0) return parts;
        pos += 2;  // CRLF
        const auto headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) return {};
        const std::string head = body.substr(pos, headEnd - pos);
        const auto next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos) return {};
        FormPart part;
        part.name = HeaderParam(head, "name");
        part.fileName = HeaderParam(head, "filename");
        if (auto t = head.find("Content-Type: "); t != std::string::npos)
            part.contentType = head.substr(t + 14, head.find("\r\n", t) == std::string::npos
                                                       ? std::string::npos
                                                       : head.find("\r\n", t) - t - 14);
        part.data = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(std::move(part));
        pos = next + 2;
    }
    return parts;
}

// Percent-escapes undone, '+' read as a blank.
inline std::string FormDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// `decode` undoes the escapes of one name or value (default: FormDecode).
inline std::vector<std::pair<std::string, std::string>> SplitFormPairs(
    const std::string& text, std::string (*decode)(const std::string&) = &FormDecode) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 0;
    while (pos <= text.size() && !text.empty()) {
        auto amp = text.find('&', pos);
        std::string item = text.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        auto eq = item.find('=');
        out.emplace_back(decode(item.substr(0, eq)), eq == std::string::npos ? "" : decode(item.substr(eq + 1)));
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    return out;
}

}  // namespace wctest
