# Fails when a file of the source tree still holds merge-conflict markers.
# -DROOT=<folder>: a git checkout is checked by its tracked files, any other folder by all its files.
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

find_program(GIT git)
set(files "")
if(GIT AND EXISTS "${ROOT}/.git")
  execute_process(COMMAND ${GIT} -C "${ROOT}" -c core.quotepath=off ls-files
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${ROOT}")
  endif()
  # One name a line; a ';' inside a name must not split it.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" files "${listing}")
else()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*")
endif()

# A marker is seven equal characters at the start of a line, followed by a space (or nothing, for the middle one).
set(marker_pattern "^(<<<<<<<|>>>>>>>|[|][|][|][|][|][|][|])( |\r?$)|^=======\r?$")
set(found "")
foreach(name IN LISTS files)
  if(name STREQUAL "" OR IS_DIRECTORY "${ROOT}/${name}" OR NOT EXISTS "${ROOT}/${name}")
    continue()
  endif()
  file(STRINGS "${ROOT}/${name}" hits REGEX "${marker_pattern}")
  if(hits)
    list(APPEND found "${name}")
  endif()
endforeach()

if(found)
  list(JOIN found "\n  " names)
  message(FATAL_ERROR "merge-conflict markers in:\n  ${names}")
endif()
