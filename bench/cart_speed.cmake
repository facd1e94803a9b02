# Headless speed of the whole machine: the test cartridge in interpreter-only mode.
skelwyn_bench(cart_speed_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cart_speed.cpp)
target_compile_definitions(cart_speed_bench PRIVATE
  SKELWYN_EXE="$<TARGET_FILE:skelwyn>"
  CART_ROM_DIR="${CMAKE_BINARY_DIR}/testcart/roms"
  CART_DEMO_INPUT="${CMAKE_SOURCE_DIR}/testcart/demo.input")
add_dependencies(cart_speed_bench skelwyn testcart)
