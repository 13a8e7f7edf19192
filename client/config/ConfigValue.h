#pragma once
// Conversions of script values read from the configuration tables. A number
// given as text converts when the whole text is a number; any other value
// that cannot convert is an error with a message.
#include <string>

#include "script/LuaValue.h"

namespace wc::configvalue {

// To a 32-bit integer: nil 0, booleans 1 and 0, numbers rounded to the
// nearest integer (halves to even), numeric text likewise. False with the
// reason in `error` otherwise (also out of range).
bool ToInt32(const LuaValue& value, int& out, std::string& error);
// To a number: nil 0, booleans 1 and 0, numbers, numeric text.
bool ToDouble(const LuaValue& value, double& out, std::string& error);
// The value's text: strings as they are, numbers in their shortest form,
// booleans "True" / "False". False for nil and for other kinds.
bool ToText(const LuaValue& value, std::string& out, std::string& error);

}  // namespace wc::configvalue
