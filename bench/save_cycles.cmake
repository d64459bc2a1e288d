# Memory and descriptors over a thousand save, reopen and delete cycles.
kc_add_benchmark(save_cycles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_cycles_bench.cpp LIBS save)
