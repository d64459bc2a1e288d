kc_add_benchmark(generator_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/generator_bench.cpp LIBS cards)
