#pragma once
// The configuration request over the client configuration (`ClientInfo`):
// its addresses, query values and switches are read on every entry of the
// state, and what the reply's `MobileTable` set is stored back.
#include "client/update/config_request/ConfigRequestWork.h"

namespace wc {

void ReadRequestEnvFromClientInfo(ConfigRequestEnv& env);
void StoreReplyInClientInfo(const ConfigRequestEnv& env);
// Installs both as the environment's refresh and reply hooks, and the
// client's own version check.
void BindRequestEnvToClientInfo(ConfigRequestEnv& env);

}  // namespace wc
