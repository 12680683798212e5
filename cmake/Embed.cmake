# quenatix_embed(TARGET target SYMBOL name FILE path [DEPENDS ...])
# Embeds a (generated) file into a target through an assembler .incbin: no giant C arrays, so the
# compiler stays quick whatever the size. The data is reachable as
#   extern "C" const unsigned char name[]; extern "C" const unsigned char name_end[];
# and is followed by one zero byte (not counted), so text can be read as a C string.
function(quenatix_embed)
  cmake_parse_arguments(ARG "" "TARGET;SYMBOL;FILE" "DEPENDS" ${ARGN})
  set(asm ${CMAKE_BINARY_DIR}/generated/embed_${ARG_SYMBOL}.S)
  file(WRITE ${asm}.in
"    .section .rodata.${ARG_SYMBOL},\"a\"
    .balign 16
    .global ${ARG_SYMBOL}
    .hidden ${ARG_SYMBOL}
${ARG_SYMBOL}:
    .incbin \"@EMBED_FILE@\"
    .global ${ARG_SYMBOL}_end
    .hidden ${ARG_SYMBOL}_end
${ARG_SYMBOL}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
  set(EMBED_FILE ${ARG_FILE})
  configure_file(${asm}.in ${asm} @ONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS "${ARG_FILE};${ARG_DEPENDS}")
  target_sources(${ARG_TARGET} PRIVATE ${asm})
endfunction()
