/*
 * Gives the application's shared settings their storage and start values.
 */
#include "engine/app/Application.h"

namespace engine {

// Static initialisers in other files may run before these strings are constructed.
std::string Application::persistentDataPath;
std::string Application::streamingAssetsPath;
std::string Application::dataPath;
std::string Application::platform = "Android";
bool Application::isEditor = false;
bool Application::isMobilePlatform = true;

}  // namespace engine
