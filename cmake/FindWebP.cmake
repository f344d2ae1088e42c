# Finds libwebp, libwebpdemux and libwebpmux as the imported targets
# WebP::webp, WebP::webpdemux and WebP::libwebpmux, the names libwebp's own
# CMake package gives them. That
# package (WebPConfig.cmake, from a CMake build of libwebp or a prefab
# package) is used when it is there; otherwise the headers and libraries are
# searched for (Debian ships no CMake package for libwebp).
find_package(WebP CONFIG QUIET)
if(TARGET WebP::webp AND TARGET WebP::webpdemux AND TARGET WebP::libwebpmux)
  set(WebP_FOUND TRUE)
  return()
endif()

find_path(WebP_INCLUDE_DIR webp/decode.h)
find_library(WebP_LIBRARY webp)
find_library(WebP_DEMUX_LIBRARY webpdemux)
find_library(WebP_MUX_LIBRARY webpmux)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(WebP REQUIRED_VARS WebP_LIBRARY WebP_DEMUX_LIBRARY WebP_MUX_LIBRARY WebP_INCLUDE_DIR)
if(WebP_FOUND)
  add_library(WebP::webp UNKNOWN IMPORTED)
  set_target_properties(WebP::webp PROPERTIES IMPORTED_LOCATION "${WebP_LIBRARY}"
                        INTERFACE_INCLUDE_DIRECTORIES "${WebP_INCLUDE_DIR}")
  add_library(WebP::webpdemux UNKNOWN IMPORTED)
  set_target_properties(WebP::webpdemux PROPERTIES IMPORTED_LOCATION "${WebP_DEMUX_LIBRARY}"
                        INTERFACE_LINK_LIBRARIES WebP::webp)
  add_library(WebP::libwebpmux UNKNOWN IMPORTED)
  set_target_properties(WebP::libwebpmux PROPERTIES IMPORTED_LOCATION "${WebP_MUX_LIBRARY}"
                        INTERFACE_LINK_LIBRARIES WebP::webp)
endif()
mark_as_advanced(WebP_INCLUDE_DIR WebP_LIBRARY WebP_DEMUX_LIBRARY WebP_MUX_LIBRARY)
