#pragma once
// Which addresses may carry the client's requests: HTTPS always, plain HTTP
// only on the loopback interface (tests, the local content server) or when
// a deployment's setting allows it.
#include <string>
#include <string_view>

#include "core/settings/Settings.h"

namespace wc {

// An upload or report address given in plain HTTP is used only for a
// loopback host unless this is "true": the uploads carry the client's logs.
inline constexpr Setting kReportAllowPlainHttp{"report.allow_plain_http", "false"};

// The scheme, lower-cased; empty when the address has none.
std::string AddressScheme(std::string_view address);

// True for an "https" address, and for an "http" one on a loopback host or
// when the setting allowPlain is "true". Any other scheme: false.
bool SecureOrAllowedAddress(std::string_view address, const Setting& allowPlain);

}  // namespace wc
