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
orvik_resource_folders("${folders}" entries)
orvik_resource_assembly("${entries}" "${OUTPUT}" "${DESCRIPTION}")
file(TOUCH "${OUTPUT}")
