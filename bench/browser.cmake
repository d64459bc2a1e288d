# The browser: start-up to its first frame with 0 and 200 saved programs, and a tap to the
# editor's first frame with 40 cards.
if(TARGET engine_sdl AND TARGET kestrel-cards AND TARGET browser AND TARGET field)
  kc_add_benchmark(browser_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/browser_bench.cpp LIBS browser field engine_sdl)
  target_compile_definitions(browser_bench PRIVATE KC_APP_PATH="$<TARGET_FILE:kestrel-cards>")
  add_dependencies(browser_bench kestrel-cards)
endif()
