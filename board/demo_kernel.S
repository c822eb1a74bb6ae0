// The smallest kernel worth booting: it prints the a0 to a3 that it received, and halts.
// It needs no stack and runs at any address.

#define UART_BASE              0xb8020000
#define LINE_STATUS            0x14
#define HOLDING_REGISTER_EMPTY 0x20

        .text
        // The text follows the call, so ra tells where it lies.
        bal     print
        .ascii  "Demo kernel: I was started with\n\r"
        .asciz  "a0=% a1=% a2=% a3=%\n\r"
        .balign 4

// Prints the text at ra, with the next argument register in place of each %.
print:  move    $s0, $ra
1:      lbu     $t0, 0($s0)
        addiu   $s0, $s0, 1
        beqz    $t0, halt
        beq     $t0, '%', print_argument
        bal     put_char
        b       1b

print_argument:
        li      $s1, 8
2:      rotr    $a0, $a0, 28
        andi    $t0, $a0, 15
        blt     $t0, 10, 3f
        addiu   $t0, $t0, 'a' - 10 - '0'
3:      addiu   $t0, $t0, '0'
        bal     put_char
        addiu   $s1, $s1, -1
        bnez    $s1, 2b
        move    $a0, $a1
        move    $a1, $a2
        move    $a2, $a3
        b       1b

halt:   b       halt

// Sends the character in t0.
put_char:
        li      $t1, UART_BASE
4:      lw      $t2, LINE_STATUS($t1)
        andi    $t2, $t2, HOLDING_REGISTER_EMPTY
        beqz    $t2, 4b
        sw      $t0, 0($t1)
        jr      $ra
