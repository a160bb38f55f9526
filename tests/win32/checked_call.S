/* checked_call.S — calls a library function as the simulator does and measures the stack.

   uint32_t checked_call(const void* fn, const uint32_t* args, uint32_t count, void* result,
                         uint32_t returns_double);

   Pushes the `count` argument words (the last first), calls `fn`, and returns how many bytes of
   arguments the callee left on the stack: 0 for a function in the Windows API convention, whose
   callee pops its own arguments, 4 × count for one in the C convention. The stack is put right
   again either way. The result goes to *result: the 8-byte real from the x87 stack when
   `returns_double`, else EAX and EDX. */
        .text
        .globl  _checked_call
        .def    _checked_call; .scl 2; .type 32; .endef
_checked_call:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    12(%ebp), %esi          /* args */
        movl    16(%ebp), %ecx          /* count */
        movl    %esp, %edi              /* the stack before the arguments */
1:      testl   %ecx, %ecx
        jz      2f
        decl    %ecx
        pushl   (%esi,%ecx,4)
        jmp     1b
2:      call    *8(%ebp)
        movl    %edi, %ebx
        subl    %esp, %ebx              /* argument bytes still on the stack */
        movl    20(%ebp), %ecx          /* result */
        cmpl    $0, 24(%ebp)
        je      3f
        fstpl   (%ecx)
        jmp     4f
3:      movl    %eax, (%ecx)
        movl    %edx, 4(%ecx)
4:      movl    %edi, %esp
        movl    %ebx, %eax
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
