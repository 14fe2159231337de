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

# Test programs compile in batches: each generated source includes a few test files, so the heavy
# headers (GoogleTest, JSON, the HTTP client) are read, and their templates compiled, once per
# batch instead of once per file. The batch sources name the files by their path under the
# project folder, so the compile cache hits from any clone. A batch size of 1 compiles each file
# on its own (handy when one file's errors are wanted alone).
set(TANDARO_TEST_BATCH 8 CACHE STRING "Test sources compiled together in one batch")

# Sets `out` to the sources to compile for the test program `name`: the batch sources made from
# the files that follow, or the files themselves when batching is off.
function(tandaro_batched_sources out name)
  set(files ${ARGN})
  list(SORT files)
  list(LENGTH files count)
  if(TANDARO_TEST_BATCH LESS_EQUAL 1 OR count LESS_EQUAL 1)
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  # Batches of even size, so no batch is left with a single straggler.
  math(EXPR batches "(${count} + ${TANDARO_TEST_BATCH} - 1) / ${TANDARO_TEST_BATCH}")
  set(batched "")
  set(index 0)
  foreach(batch RANGE 1 ${batches})
    math(EXPR upto "(${count} * ${batch}) / ${batches}")
    set(text "// Generated: the test sources of one compile batch.\n")
    while(index LESS upto)
      list(GET files ${index} file)
      file(RELATIVE_PATH relative ${TANDARO_ROOT} ${file})
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR index "${index} + 1")
    endwhile()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/batches/${name}_${batch}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "${text}")
    # GCC reads an included file's anonymous namespace as a header's: fixtures declared there
    # would be warned about as if several files could see them, which a batch never does.
    set_source_files_properties(${source} PROPERTIES
      COMPILE_OPTIONS "-Wno-subobject-linkage;-Wno-unused-function")
    list(APPEND batched ${source})
  endforeach()
  set(${out} ${batched} PARENT_SCOPE)
endfunction()
