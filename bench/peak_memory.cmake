# The saved programs that bench/peak_memory.py opens the app over: not a benchmark itself.
if(TARGET kestrel-cards)
  add_executable(peak_memory_programs ${CMAKE_CURRENT_LIST_DIR}/peak_memory_programs.cpp)
  target_link_libraries(peak_memory_programs PRIVATE save cards PkgConfig::SDL2)
endif()
