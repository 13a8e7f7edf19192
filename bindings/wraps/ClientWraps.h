#pragma once
// The registration tables of the client driver's classes: the global
// constants, the quality tiers with their records, the synchronous loader,
// the update-screen helpers and the loading panel.
#include "bindings/Binding.h"

namespace wc::bind {

// Global module.
ClassReg UpdateResWrap();
ClassReg HardWareQualityWrap();
ClassReg SyncResLoaderWrap();
ClassReg CommonConstWrap();
ClassReg UILoadPanelWrap();

// Module "HardWareQuality" (the nested record class).
ClassReg QualityInfoWrap();

}  // namespace wc::bind
