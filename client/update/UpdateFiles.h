#pragma once
// The files the hot update's finish keeps in the writable folder: the logic
// module and its pending copy, "dll_status.txt", and the downloaded script
// packages it opens before their version is recorded.
#include <optional>
#include <string>

namespace wc {

class ResService;

// Writable files by path relative to the writable folder; a path that
// leaves the folder is refused (false).
bool WritableExists(const std::string& relative);
bool DeleteWritable(const std::string& relative);
// Renames within the writable folder; a failed rename is logged.
bool MoveWritable(const std::string& from, const std::string& to);
// Replaces the file as a whole (never half written).
bool WriteWritableText(const std::string& relative, const std::string& text);

// Opens every script package of the writable folder before the update's
// version is committed. The first refused one is deleted and its record in
// `service` forgotten, so the packaged one serves and the next update
// fetches it again; its path and reason are returned. Nothing when all
// open.
std::optional<std::string> RefuseBadScriptPackage(ResService& service);

}  // namespace wc
