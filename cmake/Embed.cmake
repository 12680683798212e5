# quenatix_embed(TARGET target SYMBOL name FILE path)
# Embeds a (generated) file into a target through an assembler .incbin: no giant C arrays, so the
# compiler stays quick whatever the size. The bytes lie between
#   extern "C" const unsigned char name_begin[], name_end[];
# (16-byte aligned) and are followed by one zero byte outside that range, so text can be read as a C
# string. The caller makes the target depend on whatever generates the file.
function(quenatix_embed)
  cmake_parse_arguments(ARG "" "TARGET;SYMBOL;FILE" "" ${ARGN})
  set(asm ${CMAKE_BINARY_DIR}/generated/embed_${ARG_SYMBOL}.S)
  set(symbol ${ARG_SYMBOL})
  set(embedded_file ${ARG_FILE})
  file(CONFIGURE OUTPUT ${asm} CONTENT [=[
/* Generated: @embedded_file@ */
    .section .rodata.@symbol@,"a",@progbits
    .globl @symbol@_begin
    .hidden @symbol@_begin
    .balign 16
@symbol@_begin:
    .incbin "@embedded_file@"
    .globl @symbol@_end
    .hidden @symbol@_end
@symbol@_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
]=] @ONLY)
  set_source_files_properties(${asm} TARGET_DIRECTORY ${ARG_TARGET} PROPERTIES OBJECT_DEPENDS ${ARG_FILE})
  target_sources(${ARG_TARGET} PRIVATE ${asm})
endfunction()
