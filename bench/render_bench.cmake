# Whole frames of the line renderer from a busy VRAM; the video sources are
# compiled in directly, with the benchmark standing in for the execution core.
skelwyn_bench(render_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/video_controller.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/palette.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/tile_conversion.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/sprite_controls.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/sprite_renderer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/sprite_rows.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/rows_avx2.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/rows_avx512.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/row_path.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/fix_layer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../machine/video/line_renderer.cpp)
