// The image's first byte, where the boot loader enters.
//
// There is no stack yet, the static words hold rubbish, and this code may be running far from the
// address that it was linked for. So it moves by relative branches alone up to its last jump, and
// writes only at, t0 to t3, ra and sp: the other registers belong to the kernel.
//
//   1. Put coprocessor 0 into a known state.
//   2. Find out where we are running.
//   3. Unless that is the run address, copy the image there and make the copy fetchable.
//   4. Zero the static words, set the stack pointer and go on in the copy.

#include "start/cache_operations.h"

#define CP0_COUNT    $9
#define CP0_COMPARE  $11
#define CP0_STATUS   $12
#define CP0_CAUSE    $13
#define CP0_CONFIG   $16
#define CP0_WATCH_LO $18
#define CP0_WATCH_HI $19

#define STATUS_CU0  0x10000000
#define STATUS_MODE 0x0000001f  // KSU, ERL, EXL and IE

#define CONFIG_K0            7
#define CONFIG_K0_WRITE_BACK 3

        .set    noreorder       // an indented instruction sits in a delay slot
        .set    noat
        .section .startup, "ax"
        .balign 4
        .globl  startup
startup:
        // No watchpoint and no software interrupt.
        mtc0    $zero, CP0_WATCH_LO
        mtc0    $zero, CP0_WATCH_HI
        mtc0    $zero, CP0_CAUSE

        // Kernel mode, interrupts off, coprocessor 0 usable.
        mfc0    $t0, CP0_STATUS
        li      $t1, STATUS_CU0 | STATUS_MODE
        or      $t0, $t0, $t1
        xori    $t0, $t0, STATUS_MODE
        mtc0    $t0, CP0_STATUS
        ehb

        // Write-back caching for the kernel segment.
        mfc0    $t0, CP0_CONFIG
        li      $t1, ~CONFIG_K0
        and     $t0, $t0, $t1
        ori     $t0, $t0, CONFIG_K0_WRITE_BACK
        mtc0    $t0, CP0_CONFIG
        nop

        // Writing Compare also clears a pending timer interrupt.
        mtc0    $zero, CP0_COUNT
        mtc0    $zero, CP0_COMPARE
        ehb

        // t0 = where the mark runs, less where it was linked.
        la      $t0, .Lmark
        bal     .Lmark
         nop
.Lmark: subu    $t0, $ra, $t0
        beqz    $t0, .Lin_place
         nop

        // Lowest word first is safe: the image build refuses a load area that overlaps the copy.
        la      $t1, run_address
        la      $t2, static_words_start
        addu    $t0, $t0, $t1
1:      lw      $t3, 0($t0)
        sw      $t3, 0($t1)
        addiu   $t1, $t1, 4
        slt     $at, $t1, $t2
        bnez    $at, 1b
         addiu  $t0, $t0, 4

        // The copy went into the data cache, where instruction fetch does not look.
        la      $t1, run_address
        li      $t0, -CACHE_LINE_SIZE
        and     $t1, $t1, $t0
        b       2f
         and    $t2, $t2, $t0
1:      cache   HIT_WRITEBACK_INV_D, 0($t1)
        cache   HIT_INVALIDATE_I, 0($t1)
        addiu   $t1, $t1, CACHE_LINE_SIZE
2:      bne     $t1, $t2, 1b
         nop
        sync

.Lin_place:
        // The static words are no part of the image.
        la      $t1, static_words_start
        la      $t2, static_words_end
        b       2f
         nop
1:      sw      $zero, 0($t1)
        addiu   $t1, $t1, 4
2:      bne     $t1, $t2, 1b
         nop

        // The calling convention lends a callee the 16 bytes above its stack pointer.
        la      $sp, stack_top - 16

        // The one absolute jump, which takes us into the copy.
        la      $t0, load_and_start_kernel
        jr      $t0
         nop

        // Padding, never run.
        nop
        nop
