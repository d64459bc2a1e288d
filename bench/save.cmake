kc_add_benchmark(save_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp LIBS save)
