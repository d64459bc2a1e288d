# Start-up against a bare SDL window: exec to the first frame presented and peak memory, the two
# programs run in turn in the same display. The bare window links SDL alone.
if(TARGET kestrel-cards AND NOT WIN32)
  pkg_check_modules(BARE_SDL2 REQUIRED IMPORTED_TARGET sdl2)
  add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
  target_link_libraries(bare_window PRIVATE PkgConfig::BARE_SDL2)
  kc_add_benchmark(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp LIBS engine)
  target_compile_definitions(startup_bench PRIVATE KC_APP_PATH="$<TARGET_FILE:kestrel-cards>"
    KC_BARE_WINDOW_PATH="$<TARGET_FILE:bare_window>")
  add_dependencies(startup_bench kestrel-cards bare_window)
endif()
