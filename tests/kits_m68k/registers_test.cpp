// m68k_get_reg / m68k_set_reg: the stack pointers by S, and SR without side effects.
#include "tests/kits_m68k/kit_fixture.h"

namespace {

class registers_test : public kit_test {};

TEST_F(registers_test, usp_and_isp_in_supervisor_mode) {
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_reg(M68K_REG_A7, 0x8000);
    m68k_set_reg(M68K_REG_USP, 0x6000); // inactive: the stored pointer
    EXPECT_EQ(reg(M68K_REG_A7), 0x8000u);
    EXPECT_EQ(reg(M68K_REG_USP), 0x6000u);
    EXPECT_EQ(reg(M68K_REG_ISP), 0x8000u); // active: A7
    m68k_set_reg(M68K_REG_ISP, 0x9000);
    EXPECT_EQ(reg(M68K_REG_A7), 0x9000u);
    EXPECT_EQ(reg(M68K_REG_SP), 0x9000u);
}

TEST_F(registers_test, usp_and_isp_in_user_mode) {
    m68k_set_reg(M68K_REG_SR, 0x0000);
    m68k_set_reg(M68K_REG_A7, 0x6000);
    m68k_set_reg(M68K_REG_ISP, 0x8000); // inactive: the stored pointer
    EXPECT_EQ(reg(M68K_REG_USP), 0x6000u);
    EXPECT_EQ(reg(M68K_REG_ISP), 0x8000u);
    m68k_set_reg(M68K_REG_USP, 0x5000); // active: A7
    EXPECT_EQ(reg(M68K_REG_A7), 0x5000u);
    EXPECT_EQ(reg(M68K_REG_ISP), 0x8000u);
}

TEST_F(registers_test, setting_sr_moves_no_stack_pointer) {
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_reg(M68K_REG_A7, 0x8000);
    m68k_set_reg(M68K_REG_USP, 0x6000);
    m68k_set_reg(M68K_REG_SR, 0x0000);
    // A7 keeps its value and is now the user stack pointer; the stored one is ISP.
    EXPECT_EQ(reg(M68K_REG_A7), 0x8000u);
    EXPECT_EQ(reg(M68K_REG_USP), 0x8000u);
    EXPECT_EQ(reg(M68K_REG_ISP), 0x6000u);
}

TEST_F(registers_test, sr_keeps_only_its_defined_bits) {
    m68k_set_reg(M68K_REG_SR, 0xFFFF);
    EXPECT_EQ(sr(), 0xA71Fu);
    m68k_set_reg(M68K_REG_SR, 0x5AE0);
    EXPECT_EQ(sr(), 0x0200u);
}

TEST_F(registers_test, data_address_and_pc_registers) {
    for (int r = M68K_REG_D0; r <= M68K_REG_A7; ++r)
        m68k_set_reg(static_cast<m68k_register_t>(r), 0x01010101u * static_cast<uint32_t>(r + 1));
    for (int r = M68K_REG_D0; r <= M68K_REG_A7; ++r)
        EXPECT_EQ(reg(static_cast<m68k_register_t>(r)), 0x01010101u * static_cast<uint32_t>(r + 1));
    m68k_set_reg(M68K_REG_PC, 0xFF123456);
    EXPECT_EQ(pc(), 0xFF123456u); // all 32 bits are kept; the bus ignores the top byte
}

TEST_F(registers_test, move_usp_reaches_the_stored_pointer) {
    program({0x4E60, 0x4E69}); // move a0,usp; move usp,a1
    m68k_set_reg(M68K_REG_A0, 0x4444);
    m68k_execute(1);
    EXPECT_EQ(reg(M68K_REG_USP), 0x4444u);
    EXPECT_EQ(reg(M68K_REG_A7), stack_top);
    m68k_execute(1);
    EXPECT_EQ(reg(M68K_REG_A1), 0x4444u);
}

TEST_F(registers_test, move_to_sr_leaving_supervisor_mode_swaps_stacks) {
    program({0x46FC, 0x0000}); // move #$0000,sr
    m68k_execute(1);
    EXPECT_EQ(reg(M68K_REG_A7), 0x6000u);
    EXPECT_EQ(reg(M68K_REG_ISP), stack_top);
}

} // namespace
