// Where this build keeps the built program (dist/), the project's sources and the tests'
// artifacts, and the next release that the update tests install. The folders differ from clone
// to clone, so they are compiled into one source file that CMake generates in the build folder
// (from build_paths.cpp.in): a clone in another folder recompiles that file alone, and the test
// sources that use them come from the compile cache.
#pragma once

#include <string>

namespace tandaro::test {

std::string DistDir();
std::string SourceDir();
std::string ArtifactDir();
std::string NextReleaseProgram();  // the same program built with NextReleaseVersion()
std::string NextReleaseVersion();

}  // namespace tandaro::test
