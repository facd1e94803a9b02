skelwyn_bench(ym2610_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ym2610_bench.cpp DEPS ym2610_kit)
