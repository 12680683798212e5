# quenatix_library(<name> [FOLDERS <dir>...] [EXCLUDE <dir>...] [FILES <path>...] [USES <library>...]
#                  [LIBS <external>...])
#
# One static library per subsystem. Its sources are every .cpp below its FOLDERS (without the EXCLUDE
# folders, the generators/ folders and the files another library claimed with FILES) plus the .cpp of
# its FILES (paths without extension: "state/overscan" stands for state/overscan.h and .cpp). It may use
# the USES libraries, and through them what they use; nothing else.
#
# The order is enforced by the compiler: a library sees headers only through include roots, one per
# library under <build>/include/<name>, holding links to its own folders and files and nothing else.
# A source of a lower library that includes a higher one's header therefore stops the build with
# "No such file or directory". A library without sources yet (a folder still to be written) is an
# INTERFACE library; it turns into a static one as soon as its folder holds a .cpp.
set(QUENATIX_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# Links <root>/<path> to <source>/<path>, or, when excluded folders lie below <path>, links the entries
# of <path> one by one without them.
function(quenatix_link_entry root path excluded)
  set(below)
  foreach(dir ${excluded})
    if(dir MATCHES "^${path}/")
      list(APPEND below ${dir})
    endif()
  endforeach()
  if(NOT below)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${root}/${path})
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${path}/*)
  foreach(entry ${entries})
    if(NOT entry IN_LIST excluded)
      quenatix_link_entry(${root} ${entry} "${below}")
    endif()
  endforeach()
endfunction()

function(quenatix_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;EXCLUDE;FILES;USES;LIBS" ${ARGN})
  get_property(claimed GLOBAL PROPERTY QUENATIX_CLAIMED_SOURCES)

  set(sources)
  foreach(dir ${ARG_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(file ${found})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      set(keep TRUE)
      foreach(excluded ${ARG_EXCLUDE})
        if(relative MATCHES "^${excluded}/")
          set(keep FALSE)
        endif()
      endforeach()
      if(relative MATCHES "/generators/" OR relative IN_LIST claimed)
        set(keep FALSE)
      endif()
      if(keep)
        list(APPEND sources ${file})
      endif()
    endforeach()
  endforeach()
  foreach(file ${ARG_FILES})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${file}.cpp)
      list(APPEND sources ${CMAKE_SOURCE_DIR}/${file}.cpp)
      set_property(GLOBAL APPEND PROPERTY QUENATIX_CLAIMED_SOURCES ${file}.cpp)
    endif()
  endforeach()

  set(root ${QUENATIX_INCLUDE_ROOTS}/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(dir ${ARG_FOLDERS})
    quenatix_link_entry(${root} ${dir} "${ARG_EXCLUDE}")
  endforeach()
  foreach(file ${ARG_FILES})
    quenatix_link_entry(${root} ${file}.h "")
  endforeach()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_USES} ${ARG_LIBS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${ARG_USES} ${ARG_LIBS})
  endif()
endfunction()
