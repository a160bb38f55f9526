# Module resources: the bitmaps and WAVE sounds a gauge library carries inside its own file.
#
# A resource folder holds one file per resource, named for its numeric id:
#   <id>.wav  -> type "WAVE"
#   <id>.bmp  -> type "BITMAP"
# Ids run from 1 to 65535; leading zeros are allowed ("080.wav" is id 80). Hidden files (".*")
# are ignored; anything else in the folder stops the configuration with an error naming it.
#
# orvik_plugin_resources(<target> <folder>) packs a folder into a library: it writes an
# assembler file whose one ELF note, in the allocated section .note.orvik.resources, holds the
# resource directory and, by .incbin, the bytes of every file (layout: platform/resources_note.h).
# The platform's resource services find the note through the loaded library's program headers.
# The library is rebuilt when a file changes and CMake runs again when one is added or removed.
#
# In the win32 build the same entries become the DLL's Windows resources instead: a resource
# script, compiled by windres, names each file as a BITMAP or a "WAVE" resource of its
# numeric id.

# orvik_resource_manifest(<folder> <entries-var> <error-var>)
# Checks a resource folder. On success <entries-var> lists its resources in directory order
# (ascending id, then type), each as "<id>|<TYPE>|<file>", and <error-var> is empty; otherwise
# <error-var> says which file is wrong and why.
function(orvik_resource_manifest folder entries_var error_var)
  set(${entries_var} "" PARENT_SCOPE)
  set(${error_var} "" PARENT_SCOPE)
  if(NOT IS_DIRECTORY "${folder}")
    set(${error_var} "resource folder ${folder} does not exist" PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB names LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  else()
    file(GLOB names LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE "${folder}" "${folder}/*")
  endif()

  set(keys "")
  foreach(name IN LISTS names)
    set(file "${folder}/${name}")
    if(name MATCHES "^\\.")
      continue()
    endif()
    if(IS_DIRECTORY "${file}")
      set(${error_var} "${file}: a resource folder holds only <id>.wav and <id>.bmp files, not folders" PARENT_SCOPE)
      return()
    endif()
    if(NOT name MATCHES "^([0-9]+)\\.([^.]+)$")
      set(${error_var} "${file}: a resource file is named <id>.wav or <id>.bmp, with a numeric id" PARENT_SCOPE)
      return()
    endif()
    set(digits "${CMAKE_MATCH_1}")
    string(TOLOWER "${CMAKE_MATCH_2}" ending)
    if(ending STREQUAL "wav")
      set(type WAVE)
    elseif(ending STREQUAL "bmp")
      set(type BITMAP)
    else()
      set(${error_var} "${file}: unknown resource ending '.${CMAKE_MATCH_2}' (use .wav for WAVE, .bmp for BITMAP)" PARENT_SCOPE)
      return()
    endif()
    string(REGEX REPLACE "^0+" "" id "${digits}")
    string(LENGTH "${id}" id_digits)
    if(id_digits EQUAL 0 OR id_digits GREATER 5 OR id GREATER 65535)
      set(${error_var} "${file}: resource id ${digits} is outside 1 to 65535" PARENT_SCOPE)
      return()
    endif()
    file(SIZE "${file}" size)
    if(size EQUAL 0)
      set(${error_var} "${file}: the resource file is empty" PARENT_SCOPE)
      return()
    endif()
    # Zero-padded id first, so that a plain sort gives directory order.
    string(LENGTH "${id}" width)
    math(EXPR pad "5 - ${width}")
    string(REPEAT "0" ${pad} zeros)
    set(key "${zeros}${id}|${type}")
    if(DEFINED seen_${key})
      set(${error_var} "${file}: resource ${id} of type ${type} is also given by ${seen_${key}}" PARENT_SCOPE)
      return()
    endif()
    set(seen_${key} "${file}")
    list(APPEND keys "${key}|${file}")
  endforeach()

  list(SORT keys)
  set(entries "")
  foreach(key IN LISTS keys)
    string(REGEX REPLACE "^0+" "" entry "${key}")
    list(APPEND entries "${entry}")
  endforeach()
  set(${entries_var} "${entries}" PARENT_SCOPE)
endfunction()

# orvik_resource_assembly(<entries> <output> <description>)
# Writes the assembler file that packs <entries> (from orvik_resource_manifest) into one note;
# the file is rewritten only when its text changes.
function(orvik_resource_assembly entries output description)
  list(LENGTH entries count)
  set(directory "")
  set(data "")
  set(index 0)
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^([0-9]+)\\|([A-Z]+)\\|(.*)$" matched "${entry}")
    set(id "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    set(file "${CMAKE_MATCH_3}")
    string(LENGTH "${type}" type_chars)
    math(EXPR type_pad "8 - ${type_chars}")
    get_filename_component(file_name "${file}" NAME)
    string(REPLACE "\\" "\\\\" quoted "${file}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(APPEND directory
      "        # ${file_name}\n"
      "        .long ${id}\n"
      "        .ascii \"${type}\"\n"
      "        .zero ${type_pad}\n"
      "        .long .Lresource${index} - .Ldescriptor\n"
      "        .long .Lresource${index}_end - .Lresource${index}\n")
    string(APPEND data
      "        .balign 4\n"
      ".Lresource${index}:\n"
      "        .incbin \"${quoted}\"\n"
      ".Lresource${index}_end:\n")
    math(EXPR index "${index} + 1")
  endforeach()

  set(text "# ${description}
# Written by CMake from the resource folder; layout in platform/resources_note.h.
        .section .note.orvik.resources,\"a\",@note
        .balign 4
        .long 6                         # name size: \"Orvik\" and its NUL
        .long .Ldescriptor_end - .Ldescriptor   # descriptor size
        .long 0x5345524f                # note type \"ORES\"
        .asciz \"Orvik\"
        .balign 4
.Ldescriptor:
        .long 0x5345524f                # magic \"ORES\"
        .long 1                         # format version
        .long ${count}                  # directory entries
        .long 0                         # reserved
${directory}${data}        .balign 4
.Ldescriptor_end:

        .section .note.GNU-stack,\"\",@progbits
")
  if(EXISTS "${output}")
    file(READ "${output}" written)
    if(written STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${output}" "${text}")
endfunction()

# orvik_resource_folders(<folders> <entries-var>)
# The resources of several folders as one library carries them: each folder checked as by
# orvik_resource_manifest, the entries of all of them in directory order (ascending id, then
# type). An id and type given by two folders, or a bad folder, stops with the files named.
function(orvik_resource_folders folders entries_var)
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
  set(merged "")
  foreach(key IN LISTS keys)
    string(REGEX REPLACE "^0+" "" entry "${key}")
    list(APPEND merged "${entry}")
  endforeach()
  set(${entries_var} "${merged}" PARENT_SCOPE)
endfunction()

# orvik_resource_script(<entries> <output> <description>)
# Writes the resource script of a DLL with <entries> (from orvik_resource_manifest): one line
# per resource, "<id> BITMAP <file>" or "<id> WAVE <file>", in directory order. The file is
# rewritten only when its text changes.
function(orvik_resource_script entries output description)
  set(lines "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^([0-9]+)\\|([A-Z]+)\\|(.*)$" matched "${entry}")
    set(id "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    set(file "${CMAKE_MATCH_3}")
    if(file MATCHES "[\"\n]")
      message(FATAL_ERROR "${file}: a resource file's path may not hold a double quote or a line break")
    endif()
    # A resource script reads "\\" inside a quoted name as one backslash.
    string(REPLACE "\\" "\\\\" quoted "${file}")
    string(APPEND lines "${id} ${type} \"${quoted}\"\n")
  endforeach()
  set(text "// ${description}\n// Written by CMake from the resource folder.\n${lines}")
  if(EXISTS "${output}")
    file(READ "${output}" written)
    if(written STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${output}" "${text}")
endfunction()

# orvik_resource_files(<entries> <files-var>)
# The files that <entries> (from orvik_resource_manifest or orvik_resource_folders) name.
function(orvik_resource_files entries files_var)
  set(files "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^[0-9]+\\|[A-Z]+\\|" "" file "${entry}")
    list(APPEND files "${file}")
  endforeach()
  set(${files_var} "${files}" PARENT_SCOPE)
endfunction()

# orvik_attach_resources(<target> <entries>)
# Makes <entries> the module resources of the library <target>: a resource note in the Linux
# builds, Windows resources in the win32 build. The library is rebuilt when a file changes.
function(orvik_attach_resources target entries)
  if(ORVIK_ARCH STREQUAL "win32")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
    orvik_resource_script("${entries}" "${output}" "The resources of ${target}.")
  else()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.s")
    orvik_resource_assembly("${entries}" "${output}" "The resources of ${target}.")
  endif()
  orvik_resource_files("${entries}" files)
  target_sources(${target} PRIVATE "${output}")
  set_source_files_properties("${output}" TARGET_DIRECTORY ${target}
                              PROPERTIES OBJECT_DEPENDS "${files}")
endfunction()

# orvik_plugin_resources(<target> <folder>)
# Packs the resource folder into the library <target>.
function(orvik_plugin_resources target folder)
  get_filename_component(folder "${folder}" ABSOLUTE)
  orvik_resource_manifest("${folder}" entries error)
  if(error)
    message(FATAL_ERROR "${target}: ${error}")
  endif()
  orvik_attach_resources(${target} "${entries}")
endfunction()
