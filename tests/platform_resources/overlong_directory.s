# A resources note whose directory claims two entries where the note holds one: the whole
# directory is refused.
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
        .long 2                         # directory entries: one too many
        .long 0
        .long 1
        .ascii "WAVE"
        .zero 4
        .long .Ldata - .Ldescriptor
        .long .Lend - .Ldata
.Ldata:
        .ascii "RIFF"
.Lend:

        .section .note.GNU-stack,"",@progbits
