# Checks orvik_resource_manifest against resource folders made on the spot: one that packs, and
# one per mistake, each of which must be refused with a message naming the offending file.
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -P folder_rules.cmake
include(${SOURCE_DIR}/cmake/Resources.cmake)

set(failures 0)

# make_folder(<case> <file>...) — a fresh folder holding the files; a name ending in "/" is a
# folder, "empty:" before a name makes the file empty.
function(make_folder case)
  set(folder ${WORK_DIR}/${case})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  foreach(name IN LISTS ARGN)
    if(name MATCHES "/$")
      file(MAKE_DIRECTORY ${folder}/${name})
    elseif(name MATCHES "^empty:(.*)$")
      file(WRITE ${folder}/${CMAKE_MATCH_1} "")
    else()
      file(WRITE ${folder}/${name} "bytes of ${name}")
    endif()
  endforeach()
endfunction()

# refused(<case> <message regex> <file>...)
function(refused case expected)
  make_folder(${case} ${ARGN})
  orvik_resource_manifest(${WORK_DIR}/${case} entries error)
  if(NOT error MATCHES "${expected}")
    message(SEND_ERROR "${case}: expected an error matching '${expected}', got '${error}'")
  endif()
endfunction()

refused(unknown_ending   "/7\\.txt: unknown resource ending '\\.txt'"   7.txt 8.wav)
refused(name_not_an_id   "/click\\.wav: a resource file is named"       click.wav)
refused(two_endings      "/7\\.bmp\\.wav: a resource file is named"     7.bmp.wav)
refused(id_zero          "/000\\.wav: resource id 000 is outside"       000.wav)
refused(id_too_large     "/65536\\.bmp: resource id 65536 is outside"   65536.bmp)
refused(id_too_long      "/1000000\\.bmp: resource id 1000000 is outside" 1000000.bmp)
refused(duplicate_id     "resource 12 of type WAVE is also given by"    12.wav 012.wav)
refused(empty_file       "/5\\.wav: the resource file is empty"         empty:5.wav)
refused(folder_inside    "/sounds: a resource folder holds only"        sounds/)
orvik_resource_manifest(${WORK_DIR}/absent entries error)
if(NOT error MATCHES "does not exist")
  message(SEND_ERROR "absent: expected 'does not exist', got '${error}'")
endif()

# A folder that packs: ids in numeric order, a bitmap before a sound of the same id, endings in
# either case, leading zeros dropped, hidden files ignored.
make_folder(packs 080.wav 7.WAV 7.bmp 65535.BMP 1.wav .gitkeep)
orvik_resource_manifest(${WORK_DIR}/packs entries error)
set(folder ${WORK_DIR}/packs)
set(expected "1|WAVE|${folder}/1.wav" "7|BITMAP|${folder}/7.bmp" "7|WAVE|${folder}/7.WAV"
             "80|WAVE|${folder}/080.wav" "65535|BITMAP|${folder}/65535.BMP")
if(error OR NOT entries STREQUAL expected)
  message(SEND_ERROR "packs: got entries '${entries}' and error '${error}', expected '${expected}'")
endif()
