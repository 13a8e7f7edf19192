#pragma once
// The registration tables of the bound classes, one builder per class. Each
// builder also names the class's host type for the scripts (its full name).
#include "bindings/Binding.h"

namespace wc::bind {

// Global module.
ClassReg ProtocalWrap();
ClassReg ZLogWrap();
ClassReg UtilWrap();
ClassReg NetManagerWrap();
ClassReg HeartbeatThreadWrap();
ClassReg HttpManagerWrap();
ClassReg UploadFileWrap();

// Module "MirelEngine".
ClassReg GameObjectWrap();
ClassReg TransformWrap();
ClassReg BehaviourWrap();
ClassReg ComponentWrap();
ClassReg TimeWrap();

// Module "CookieManagerSpace".
ClassReg CookieManagerWrap();

// Names the engine types for the scripts and links their bases; runs once.
void DeclareEngineTypes();

}  // namespace wc::bind
