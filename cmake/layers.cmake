# The program's layers, lowest first: each is one static library built from the sources of its
# folders, linked to the layers below it and to outside libraries. The main build and the
# instrumented build (the main build with other flags, fuzz targets included) both take their
# code from this list.
#
# For each layer: its folders (_DIRS), the layers it builds on (_USES) and the outside libraries
# it links (_LIBS).
set(TANDARO_LAYERS base platform http ledger documents suite api app)
set(TANDARO_base_DIRS      base)
set(TANDARO_platform_DIRS  platform platform/posix)
set(TANDARO_http_DIRS      http)
set(TANDARO_ledger_DIRS    ledger)
set(TANDARO_documents_DIRS documents)
set(TANDARO_suite_DIRS     suite/core suite/access suite/backup suite/messaging suite/records
                           suite/services suite/updates suite/sync)
set(TANDARO_api_DIRS       api)
set(TANDARO_app_DIRS       app)

set(TANDARO_base_USES      "")
set(TANDARO_platform_USES  base)
set(TANDARO_http_USES      platform)
set(TANDARO_ledger_USES    platform)
set(TANDARO_documents_USES ledger)
set(TANDARO_suite_USES     http)
set(TANDARO_api_USES       http documents ledger)
set(TANDARO_app_USES       api suite)

set(TANDARO_base_LIBS      OpenSSL::Crypto)
set(TANDARO_platform_LIBS  Threads::Threads ${CMAKE_DL_LIBS} OpenSSL::Crypto)
set(TANDARO_http_LIBS      nlohmann_json::nlohmann_json)
set(TANDARO_ledger_LIBS    PkgConfig::SQLITE3
                           PkgConfig::LIBZIP PkgConfig::EXPAT PkgConfig::FREEXL)
set(TANDARO_documents_LIBS "")
set(TANDARO_suite_LIBS     OpenSSL::Crypto CURL::libcurl)
set(TANDARO_api_LIBS       PkgConfig::MHD)
set(TANDARO_app_LIBS       "")

# Finds the outside libraries that the layers link to.
macro(tandaro_find_dependencies)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  # Excel workbooks (.xlsx) are zips of XML parts.
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
  # Excel 97 workbooks (.xls).
  pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(Threads REQUIRED)
endmacro()

# The .cpp files of a layer's folders under root, app/main.cpp left out (it is the program).
function(tandaro_layer_sources out root layer)
  set(files)
  foreach(dir ${TANDARO_${layer}_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${root}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX ".*/app/main\\.cpp$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# One library per layer, named tandaro_<layer>.
function(tandaro_add_layer_libraries root)
  foreach(layer ${TANDARO_LAYERS})
    tandaro_layer_sources(src ${root} ${layer})
    tandaro_batched_sources(batched tandaro_${layer} ${src})
    add_library(tandaro_${layer} STATIC ${batched})
    target_include_directories(tandaro_${layer} PUBLIC ${root})
    set(uses)
    foreach(below ${TANDARO_${layer}_USES})
      list(APPEND uses tandaro_${below})
    endforeach()
    target_link_libraries(tandaro_${layer} PUBLIC ${uses} ${TANDARO_${layer}_LIBS})
  endforeach()
endfunction()
