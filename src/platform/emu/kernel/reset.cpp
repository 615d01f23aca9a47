#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

namespace vorla::emu {

// The whole kernel, area by area; each area's reset lies beside its own state.
void ResetKernel() {
    detail::ResetClock();
    detail::ResetMemory();
    detail::ResetDebugOutput();
    detail::ResetSettingsDirectory();
    detail::ResetFiles();
    detail::ResetProfileOverrides();
    detail::ResetProfileCache();
    detail::ResetLastError();
    detail::ResetReplaceFault();
}

} // namespace vorla::emu
