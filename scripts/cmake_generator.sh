# Sourced by the build scripts: cmake_generator DIR prints the generator option for a build folder
# that has not been configured yet (Ninja when installed: it keeps both cores busy across
# targets, where make waits at each target's end), and nothing for one that has, whose generator
# cmake keeps.
cmake_generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then echo "-GNinja"; fi
}
