skelwyn_bench(z80_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/z80_bench.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../sound/z80_core.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../sound/z80_ops_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../sound/z80_ops_index.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../sound/z80_ops_ed.cpp)
