# The SDL backend: a full field frame in headless software rendering, start-up to the first
# frame, and the idle cost of the window.
if(TARGET engine_sdl AND TARGET kestrel-cards)
  kc_add_benchmark(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp LIBS engine_sdl)
  target_compile_definitions(engine_bench PRIVATE KC_APP_PATH="$<TARGET_FILE:kestrel-cards>")
  add_dependencies(engine_bench kestrel-cards)
endif()
