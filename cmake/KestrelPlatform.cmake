# Platform code sits in files named after their platform (SerialLinkPosix.cpp beside
# SerialLinkWindows.cpp); a folder's sources are its .cpp files less those of the other platform.
if(WIN32)
  set(KC_PLATFORM Windows)
  set(KC_OTHER_PLATFORM Posix)
else()
  set(KC_PLATFORM Posix)
  set(KC_OTHER_PLATFORM Windows)
endif()

# kc_platform_sources(<variable> <folder>)
function(kc_platform_sources var dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "${KC_OTHER_PLATFORM}\\.cpp$")
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
