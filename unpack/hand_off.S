// load_and_start_kernel: the two ends of the main routine, around load_kernel (load_kernel.cpp).
//
// The kernel must find the registers as they are on entry here. C++ cannot promise that a call in
// last place becomes a jump, but the calling convention does promise that load_kernel gives back
// s0 to s7, fp and sp. That leaves a0 to a3 and ra to keep.

// The lowest 16 bytes of the frame are the callee's, and its size is a multiple of 8.
#define SAVED_A0   16
#define SAVED_A1   20
#define SAVED_A2   24
#define SAVED_A3   28
#define SAVED_RA   32
#define FRAME_SIZE 40

        .set    noreorder       // an indented instruction sits in a delay slot
        .text
        .globl  load_and_start_kernel
load_and_start_kernel:
        addiu   $sp, $sp, -FRAME_SIZE
        sw      $a0, SAVED_A0($sp)
        sw      $a1, SAVED_A1($sp)
        sw      $a2, SAVED_A2($sp)
        sw      $a3, SAVED_A3($sp)
        sw      $ra, SAVED_RA($sp)

        // Comes back only with a kernel that is ready to run, and its address in v0.
        jal     load_kernel
         nop

        move    $t9, $v0
        lw      $a0, SAVED_A0($sp)
        lw      $a1, SAVED_A1($sp)
        lw      $a2, SAVED_A2($sp)
        lw      $a3, SAVED_A3($sp)
        lw      $ra, SAVED_RA($sp)
        jr      $t9
         addiu  $sp, $sp, FRAME_SIZE
