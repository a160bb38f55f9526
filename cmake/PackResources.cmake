# PackResources.cmake — run at build time (cmake -P) to pack several resource folders into one
# library's resource note: the committed resources of a library and the bitmaps the artwork
# generator drew for it.
#
#   cmake -DFOLDERS=<folder>|<folder>... -DOUTPUT=<file.s> -DDESCRIPTION=<text> -P PackResources.cmake
#
# Each folder follows the rules of Resources.cmake; an id and type given by two folders stops
# the build with both files named. The assembler file is always rewritten, so the library is
# linked again with the pictures just drawn.
include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

string(REPLACE "|" ";" folders "${FOLDERS}")
set(keys "")
foreach(folder IN LISTS folders)
  orvik_resource_manifest("${folder}" entries error)
  if(error)
    message(FATAL_ERROR "${error}")
  endif()
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^([0-9]+)\\|([A-Z]+)\\|(.*)$" matched "${entry}")
    set(id "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    set(file "${CMAKE_MATCH_3}")
    if(DEFINED seen_${id}_${type})
      message(FATAL_ERROR "${file}: resource ${id} of type ${type} is also given by ${seen_${id}_${type}}")
    endif()
    set(seen_${id}_${type} "${file}")
    string(LENGTH "${id}" width)
    math(EXPR pad "5 - ${width}")
    string(REPEAT "0" ${pad} zeros)
    list(APPEND keys "${zeros}${entry}")
  endforeach()
endforeach()
list(SORT keys)
set(entries "")
foreach(key IN LISTS keys)
  string(REGEX REPLACE "^0+" "" entry "${key}")
  list(APPEND entries "${entry}")
endforeach()
orvik_resource_assembly("${entries}" "${OUTPUT}" "${DESCRIPTION}")
file(TOUCH "${OUTPUT}")
