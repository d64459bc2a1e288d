kc_add_benchmark(engine_core_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_core_bench.cpp LIBS engine)
