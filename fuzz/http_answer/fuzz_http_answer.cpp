// Any answer body: the image decoders accept it within their limits or
// refuse it with a reason, the encrypted-link reader gives text or nothing,
// the reply parser's parts lie inside the text, and the text decoding is
// valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/settings/Settings.h"
#include "engine/render/Jpeg.h"
#include "engine/render/Png.h"
#include "net/ConfuseParamUtil.h"
#include "net/HTTPParser.h"
#include "net/HttpAccessor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool keys = [] {
        wc::Settings::Set(wc::kLinkKey.Key(), "0123456789abcdef0123456789abcdef");
        wc::Settings::Set(wc::kLinkIV.Key(), "0123456789abcdef");
        return true;
    }();
    (void)keys;
    const std::span<const std::uint8_t> bytes(data, size);
    for (bool jpeg : {true, false}) {
        engine::DecodedImage image;
        std::string error;
        const bool ok = jpeg ? engine::DecodeJpeg(bytes, image, error) : engine::DecodePng(bytes, image, error);
        if (ok && image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) std::abort();
        if (!ok && error.empty()) std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)wc::ConfuseParamUtil::GetResultFromBinaryEncryptData(bytes);
    if (auto part = wc::HTTPParser::ParseZerlithJson(text); part && part->size() > text.size()) std::abort();
    const std::string utf8 = wc::DecodeUtf8(text);
    if (wc::DecodeUtf8(utf8) != utf8) std::abort();
    return 0;
}
