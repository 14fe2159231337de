// Who this program says it is to outside services: its version, the platform token of the build
// and the user agent built from them. Every place that sends or compares the platform token
// takes it from here, so a build for another platform changes it in one place.
#pragma once

#include <string>

namespace tandaro::suite {

// The application's own version ("1.2.0"), defined once in app_version.cpp, so a second build
// of the program can report another one by linking another definition.
extern const char* const kAppVersion;

// The platform token of this build: "linux64" on Linux, "win64" on Windows.
constexpr const char* PlatformName() {
#ifdef _WIN32
  return "win64";
#else
  return "linux64";
#endif
}

// "OrvaneSuite/1.2.0 (linux64)": the User-Agent of every outbound call.
inline std::string UserAgent() {
  return std::string("OrvaneSuite/") + kAppVersion + " (" + PlatformName() + ")";
}

}  // namespace tandaro::suite
