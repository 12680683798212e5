# quenatix_precompile(<target> <group> <header>...)
#
# Precompiled headers for the heavy third-party headers that most files include through the state and
# GPU headers: Armadillo alone takes three to four seconds to parse, and two thirds of the files include
# it. The first target of a group builds the group's precompiled header from the given headers; the
# later ones take it. A group holds targets compiled with the same kind of flags (position-independent
# or not, optimised or not, the same sanitizers): GCC checks that a precompiled header fits the flags
# it is used with and otherwise parses the headers as text, which -Winvalid-pch reports in the build log.
#
# Every file of such a target sees the precompiled headers, so a missing include can go unnoticed;
# configure with -DQUENATIX_PRECOMPILE=OFF to build without them.
option(QUENATIX_PRECOMPILE "Precompile the heavy third-party headers" ON)

function(quenatix_precompile target group)
  if(NOT QUENATIX_PRECOMPILE)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY QUENATIX_PCH_OWNER_${group})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY QUENATIX_PCH_OWNER_${group} ${target})
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# What the libraries above the base share, and what the tests add to it.
set(QUENATIX_LIBRARY_PCH <armadillo> <nlohmann/json.hpp>)
set(QUENATIX_TEST_PCH ${QUENATIX_LIBRARY_PCH} <gtest/gtest.h>)
