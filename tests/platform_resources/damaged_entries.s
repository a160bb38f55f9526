# A resources note with one sound entry and three damaged entries, each of which must be
# skipped without reading outside the note.
        .section .note.orvik.resources,"a",@note
        .balign 4
        .long 6                         # name size
        .long .Lend - .Ldescriptor
        .long 0x5345524f                # note type "ORES"
        .asciz "Orvik"
        .balign 4
.Ldescriptor:
        .long 0x5345524f                # magic "ORES"
        .long 1                         # format version
        .long 4                         # directory entries
        .long 0
        # id 1: a sound entry
        .long 1
        .ascii "WAVE"
        .zero 4
        .long .Ldata - .Ldescriptor
        .long .Lend - .Ldata
        # id 2: its bytes run one byte past the note
        .long 2
        .ascii "WAVE"
        .zero 4
        .long .Ldata - .Ldescriptor
        .long .Lend - .Ldata + 1
        # id 3: offset + size wraps around 32 bits back into the note
        .long 3
        .ascii "WAVE"
        .zero 4
        .long 0xfffffffc
        .long 8
        # id 4: a type name with no NUL
        .long 4
        .ascii "WAVEWAVE"
        .long .Ldata - .Ldescriptor
        .long .Lend - .Ldata
.Ldata:
        .ascii "RIFF"
.Lend:

        .section .note.GNU-stack,"",@progbits
