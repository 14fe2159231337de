// The version this program reports. The build defines TANDARO_APP_VERSION only for a second
// program that must report another version (the update tests' next release); this object is then
// linked in its place, and the library's copy is never pulled in.
#include "suite/core/identity.h"

#ifndef TANDARO_APP_VERSION
#define TANDARO_APP_VERSION "1.2.0"
#endif

namespace tandaro::suite {

const char* const kAppVersion = TANDARO_APP_VERSION;

}  // namespace tandaro::suite
