# The Android configuration's dependencies, as an app's NDK build supplies
# them: every library through find_package and its imported targets (from
# prefab packages, vcpkg, the app's own builds or, for testing on Linux,
# Debian's), EGL, GLESv2 and log as the NDK provides them. No pkg-config,
# no fontconfig, no SDL, no JPEG. Sets QUILLORA_ENGINE_LIBRARIES.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
# An app's own builds of the dependencies: one prefix (include/, lib/,
# lib/cmake/) per ABI, DIR/arm64-v8a, DIR/x86_64, ..., searched like the
# NDK's sysroot (prefab packages and vcpkg need none of this).
set(QUILLORA_DEPENDENCIES_DIR "" CACHE PATH "A folder of one dependency prefix per Android ABI")
if(QUILLORA_DEPENDENCIES_DIR AND ANDROID_ABI)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUILLORA_DEPENDENCIES_DIR}/${ANDROID_ABI})
endif()

# The lowest Android API level the library runs on: the C library functions
# it calls exist from there on (mkostemp, for the atomic saves, came with
# API level 23; randomness is arc4random_buf, not getrandom, which needs 28).
set(QUILLORA_ANDROID_MIN_API 23)
if(ANDROID AND ANDROID_PLATFORM_LEVEL AND ANDROID_PLATFORM_LEVEL LESS QUILLORA_ANDROID_MIN_API)
  message(FATAL_ERROR "libquillora.so needs Android API level ${QUILLORA_ANDROID_MIN_API} or later "
                      "(minSdk / ANDROID_PLATFORM), not ${ANDROID_PLATFORM_LEVEL}")
endif()
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(WebP REQUIRED)
find_package(Freetype REQUIRED)
find_package(harfbuzz CONFIG REQUIRED)
find_package(CURL REQUIRED)
find_package(libzip CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(jsoncpp CONFIG REQUIRED)
# jsoncpp's package names its target differently by version and build.
foreach(candidate JsonCpp::JsonCpp jsoncpp_static jsoncpp_lib)
  if(TARGET ${candidate})
    set(QUILLORA_JSONCPP_TARGET ${candidate})
    break()
  endif()
endforeach()
if(NOT QUILLORA_JSONCPP_TARGET)
  message(FATAL_ERROR "jsoncpp's CMake package defines none of JsonCpp::JsonCpp, jsoncpp_static, jsoncpp_lib")
endif()

# The NDK's system libraries. On Linux the same names come from Debian
# (log from android-liblog-dev, which keeps its header and library in
# android/ folders).
find_library(QUILLORA_EGL_LIBRARY EGL REQUIRED)
find_library(QUILLORA_GLES2_LIBRARY GLESv2 REQUIRED)
find_path(QUILLORA_GLES2_INCLUDE_DIR GLES2/gl2.h REQUIRED)
find_library(QUILLORA_LOG_LIBRARY log PATH_SUFFIXES android REQUIRED)
find_path(QUILLORA_LOG_INCLUDE_DIR android/log.h PATH_SUFFIXES android REQUIRED)
add_library(quillora_android_system INTERFACE)
target_include_directories(quillora_android_system INTERFACE ${QUILLORA_GLES2_INCLUDE_DIR} ${QUILLORA_LOG_INCLUDE_DIR})
target_link_libraries(quillora_android_system INTERFACE ${QUILLORA_GLES2_LIBRARY} ${QUILLORA_EGL_LIBRARY}
                      ${QUILLORA_LOG_LIBRARY})

set(QUILLORA_ENGINE_LIBRARIES quillora_android_system WebP::libwebpmux WebP::webpdemux WebP::webp ${QUILLORA_JSONCPP_TARGET}
    pugixml::pugixml Freetype::Freetype harfbuzz::harfbuzz libzip::zip PNG::PNG ZLIB::ZLIB CURL::libcurl
    Threads::Threads)
