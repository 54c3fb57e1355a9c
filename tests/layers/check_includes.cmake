# Fails naming every include that points up a layer. Run with -DSOURCE_DIR and -DLIGHTING_SOURCES
# (the lighting library's sources, separated by '|').
set(violations "")

# Reports each include of `file` that names one of `folders`.
function(check_file file folders)
  file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    foreach(folder IN LISTS folders)
      if(line MATCHES "^#include \"${folder}/")
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND violations "${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE platform_files ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h)
foreach(file IN LISTS platform_files)
  check_file(${file} "common;storage;device;zuvi;shell;keyboard;lighting;blocker")
endforeach()

# The keyboard window knows its lighting pages through its own header (they are its members) and
# their route tables, never by their files: keyboard/ and shell/ include nothing from lighting/, so
# the two folders never include each other.
file(GLOB window_files ${SOURCE_DIR}/keyboard/*.cpp ${SOURCE_DIR}/keyboard/*.h ${SOURCE_DIR}/shell/*.cpp
     ${SOURCE_DIR}/shell/*.h)
foreach(file IN LISTS window_files)
  check_file(${file} "lighting")
endforeach()

string(REPLACE "|" ";" lighting_sources "${LIGHTING_SOURCES}")
if(NOT lighting_sources)
  message(FATAL_ERROR "no lighting library sources given")
endif()
foreach(source IN LISTS lighting_sources)
  string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
  foreach(file IN ITEMS ${source} ${header})
    if(EXISTS ${file})
      check_file(${file} "shell;keyboard")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " shown)
  message(FATAL_ERROR "includes pointing up a layer:\n  ${shown}")
endif()
