# What a mingw-w64 build for Windows needs besides the compiler, shared by the main tree and the
# Qt-free check in cmake/windows-check: the libraries the Linux build finds installed, made from
# their header-only forms and from GoogleTest's sources.
#
#   VARNEL_THIRD_PARTY  folder holding nlohmann/ (JSON, header-only) and httplib.h (the fake Bot
#                       API's server, header-only form); scripts/windows-check.sh fills one
#   VARNEL_GTEST_SOURCE GoogleTest's sources (default Debian's /usr/src/googletest)
include_guard(GLOBAL)

set(VARNEL_THIRD_PARTY "" CACHE PATH "Folder with nlohmann/ and httplib.h")
set(VARNEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS "${VARNEL_THIRD_PARTY}/nlohmann/json.hpp")
  message(FATAL_ERROR "VARNEL_THIRD_PARTY (${VARNEL_THIRD_PARTY}) holds no nlohmann/json.hpp; "
                      "scripts/windows-check.sh fills such a folder")
endif()

# -Wrestrict: false alarms of GCC 12 inside std::string.
add_compile_options(-Wno-restrict)
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)

add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${VARNEL_THIRD_PARTY})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# The fake Bot API's server, in place of the pkg-config package the Linux build finds.
find_package(ZLIB REQUIRED)
add_library(httplib INTERFACE)
target_include_directories(httplib SYSTEM INTERFACE ${VARNEL_THIRD_PARTY})
target_compile_definitions(httplib INTERFACE CPPHTTPLIB_ZLIB_SUPPORT)
target_link_libraries(httplib INTERFACE ZLIB::ZLIB ws2_32)
add_library(PkgConfig::HTTPLIB ALIAS httplib)

# GoogleTest built from source with the same compiler, under the names find_package(GTest) gives.
function(varnel_target_gtest)
  if(TARGET gtest)
    return()
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VARNEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gmock gtest_main)
    if(NOT TARGET GTest::${lib}) # older GoogleTest sources do not define them
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endfunction()
