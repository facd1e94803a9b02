| The cartridge's side of the sound: commands to the sound program through
| the sound port, and its reply read back once a frame.
    .include "hw.inc"
    .include "scene.inc"
    .include "ram.inc"

    .text
| The tune once the cartridge has run for a while; the effect each time
| button A goes down. The reply is the sound program's answer to the last
| command it took.
    .global sound_commands
sound_commands:
    tst.b tune_sent
    bne.s 1f
    cmpi.w #TUNE_START_FRAME,frame_count
    blo.s 1f
    st tune_sent
    moveq #CMD_TUNE,%d0
    bsr.s send_command
1:  move.b held_p1,%d0
    move.b held_before,%d1
    move.b %d0,held_before
    not.b %d1
    and.b %d1,%d0               | pressed since the last frame
    andi.b #INPUT_EFFECT,%d0
    beq.s 2f
    moveq #CMD_EFFECT,%d0
    bsr.s send_command
2:  move.b PORT_SOUND,sound_reply
    rts

send_command:
    move.b %d0,PORT_SOUND
    move.b %d0,sound_cmd
    rts
