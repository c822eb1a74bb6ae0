// Something for the linker to object to: a section, a relocation, or just this object's options.
#if defined(ORPHAN_SECTION)
        .section .unheard_of, "a"
#elif defined(SHORT_FIELD)
        .reloc  ., R_MIPS_16, ram_end
#endif
        .word   0
