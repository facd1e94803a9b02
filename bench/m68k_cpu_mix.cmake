# The CPU-mix workload, assembled at build time with Debian's m68k binutils.
find_program(M68K_AS m68k-linux-gnu-as)
find_program(M68K_LD m68k-linux-gnu-ld)
if(M68K_AS AND M68K_LD)
  set(m68k_cpu_mix_image "${CMAKE_CURRENT_BINARY_DIR}/m68k_cpu_mix.bin")
  add_custom_command(
    OUTPUT "${m68k_cpu_mix_image}"
    COMMAND "${M68K_AS}" -m68000 -o m68k_cpu_mix.o "${CMAKE_CURRENT_LIST_DIR}/m68k_cpu_mix.s"
    # --entry=0 only silences the missing _start warning; the image is the same.
    COMMAND "${M68K_LD}" -Ttext=0 --oformat=binary --entry=0 -o "${m68k_cpu_mix_image}" m68k_cpu_mix.o
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/m68k_cpu_mix.s"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    COMMENT "Assembling the 68000 CPU-mix workload")
  add_custom_target(m68k_cpu_mix_image DEPENDS "${m68k_cpu_mix_image}")
  skelwyn_bench(m68k_cpu_mix_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/m68k_cpu_mix.cpp" DEPS m68k_kit)
  add_dependencies(m68k_cpu_mix_bench m68k_cpu_mix_image)
  target_compile_definitions(m68k_cpu_mix_bench PRIVATE M68K_CPU_MIX_IMAGE="${m68k_cpu_mix_image}")
else()
  message(STATUS "m68k binutils not found: m68k_cpu_mix_bench is not built")
endif()
