/* The link layout. From the run address upward:
 *
 *     code | texts | stream | fill | static words | stack | work area
 *     \------ image ------/
 *
 * The stream's length decides every address behind it, so the loader is linked anew for each
 * kernel. Each link is given run_address, kernel_address and ram_end, and the stream as a binary
 * input whose name ends in .lzma.
 */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(startup)

/* Left alone, the linker would make one segment that is both writable and executable, since it
 * takes any binary input for writable data. */
PHDRS
{
    image PT_LOAD FLAGS(5);     /* read and execute */
    storage PT_LOAD FLAGS(6);   /* read and write */
}

SECTIONS
{
    /* The assembler asks for 16-byte alignment, which would leave gaps between the pieces. */
    .image run_address : SUBALIGN(4) {
        KEEP(*(.startup))
        *(.text .text.*)
        texts_start = .;
        *(.rodata .rodata.*)
        . = ALIGN(4);
        stream_start = .;
        KEEP(*.lzma(.data))
        stream_end = .;
    } :image

    /* Aligned to a cache line: start-up's upkeep works in whole lines and stops here. */
    .bss ALIGN(32) (NOLOAD) : {
        static_words_start = .;
        *(.bss .bss.* .sbss .sbss.* .scommon COMMON)
        static_words_end = .;
    } :storage

    stack_top = static_words_end + 8K;

    /* Must stay empty. A section that is named nowhere in this file fails the link as well. */
    .data : { *(.data .data.* .sdata .sdata.* .got .rel.dyn) }

    /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .mdebug.* .gnu.attributes .comment .note.*) }
}

ASSERT(startup == run_address, "startup must be the image's first byte")
ASSERT(SIZEOF(.data) == 0, "the loader must hold no initialised writable data")
ASSERT(static_words_end - static_words_start == 32, "the eight words must be all static storage")
