# Build speed: a compile cache and a fast linker, each used when the machine has it. Neither
# changes what is built; the same project builds without them.
#
# TANDARO_ROOT is the project folder. Paths below it are hashed relative to it, and the build
# folder is left out of the hash, so a second clone of the project in another folder (CI, a
# colleague's checkout) finds the objects the first one compiled.
function(tandaro_use_build_speedups)
  find_program(TANDARO_CCACHE ccache)
  if(TANDARO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${TANDARO_ROOT} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${TANDARO_CCACHE} PARENT_SCOPE)
  endif()

  # mold links the test programs several times faster than the default linker; lld is next best.
  find_program(TANDARO_MOLD mold)
  find_program(TANDARO_LLD ld.lld)
  if(TANDARO_MOLD)
    add_link_options(-fuse-ld=mold)
  elseif(TANDARO_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endfunction()
