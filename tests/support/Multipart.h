#pragma once
// Splits a multipart/form-data body as a test server received it into its
// parts, in order: field name, file name (empty for a text field), content
// type and bytes.
#include <string>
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

}  // namespace wctest
