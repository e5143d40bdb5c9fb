# Every third-party library comes from a Debian package (scripts/bootstrap installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
find_package(pugixml REQUIRED CONFIG)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost 1.74 REQUIRED CONFIG)  # header-only: Asio and Beast, for the game server
find_package(RapidJSON QUIET CONFIG)

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisenc vorbisfile ogg)

find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
# The asset generator draws its texts with this TrueType family.
find_path(TUMBLIX_FONT_DIR DejaVuSans.ttf PATHS /usr/share/fonts/truetype PATH_SUFFIXES dejavu REQUIRED)

if(TUMBLIX_TESTS)
  find_package(GTest REQUIRED CONFIG)
endif()
if(TUMBLIX_BENCH)
  find_package(benchmark REQUIRED CONFIG)
endif()

# Header-only libraries as targets, so consumers say what they use.
add_library(tumblix_rapidjson INTERFACE)
target_include_directories(tumblix_rapidjson SYSTEM INTERFACE "${RAPIDJSON_INCLUDE_DIR}")
add_library(tumblix_stb INTERFACE)
target_include_directories(tumblix_stb SYSTEM INTERFACE "${STB_INCLUDE_DIR}")

# Collects the sources of one layer: every .cpp below the given folders.
function(tumblix_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
