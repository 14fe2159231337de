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

# Sources compile in batches: each generated source includes a few files, so the heavy headers
# (the standard library, JSON, GoogleTest) are read, and their templates compiled, once per batch
# instead of once per file. The batch sources name the files by their path under the project
# folder, so the compile cache hits from any clone. A batch size of 1 compiles each file on its
# own (handy when one file's errors are wanted alone).
set(TANDARO_BATCH 8 CACHE STRING "Sources compiled together in one batch")

# Sets `out` to the sources to compile for the target `name`: batch sources made from the files
# that follow, or the files themselves when batching is off. A file marked with the source
# property TANDARO_COMPILED_ALONE (its own definitions, or compiled again elsewhere) stays out.
function(tandaro_batched_sources out name)
  set(files "")
  set(alone "")
  foreach(file ${ARGN})
    get_source_file_property(own ${file} TANDARO_COMPILED_ALONE)
    if(own)
      list(APPEND alone ${file})
    else()
      list(APPEND files ${file})
    endif()
  endforeach()
  list(SORT files)
  list(LENGTH files count)
  if(TANDARO_BATCH LESS_EQUAL 1 OR count LESS_EQUAL 1)
    set(${out} ${files} ${alone} PARENT_SCOPE)
    return()
  endif()
  # Batches of even size, so no batch is left with a single straggler.
  math(EXPR batches "(${count} + ${TANDARO_BATCH} - 1) / ${TANDARO_BATCH}")
  set(batched "")
  set(index 0)
  foreach(batch RANGE 1 ${batches})
    math(EXPR upto "(${count} * ${batch}) / ${batches}")
    set(text "// Generated: the sources of one compile batch.\n")
    while(index LESS upto)
      list(GET files ${index} file)
      file(RELATIVE_PATH relative ${TANDARO_ROOT} ${file})
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR index "${index} + 1")
    endwhile()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/batches/${name}_${batch}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "${text}")
    # GCC reads an included file's anonymous namespace as a header's: classes declared there
    # would be warned about as if several files could see them, which a batch never does.
    set_source_files_properties(${source} PROPERTIES
      COMPILE_OPTIONS "-Wno-subobject-linkage;-Wno-unused-function")
    list(APPEND batched ${source})
  endforeach()
  set(${out} ${batched} ${alone} PARENT_SCOPE)
endfunction()
