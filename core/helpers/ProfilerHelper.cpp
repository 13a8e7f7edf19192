/*
 * Writes two fixed lines to the log and touches no state.
 */
#include "core/helpers/ProfilerHelper.h"

#include "core/log/ZLog.h"

namespace wc {

void ProfilerHelper::PrintZLPROFILERStatus() {
    ZLog::Log("ZL_PROFILER is closed.");
    ZLog::Log("ENABLE_PROFILER is closed.");
}

}  // namespace wc
