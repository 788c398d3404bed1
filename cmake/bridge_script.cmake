# The page bridge script is kept as a JavaScript file and compiled into the launcher as a string.
set(ZARNO_BRIDGE_SCRIPT_FILE ${CMAKE_CURRENT_SOURCE_DIR}/src/core/bridge_script.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZARNO_BRIDGE_SCRIPT_FILE})
file(READ ${ZARNO_BRIDGE_SCRIPT_FILE} ZARNO_BRIDGE_SCRIPT)
if(ZARNO_BRIDGE_SCRIPT MATCHES "\\)zarno_js\"")
  message(FATAL_ERROR "bridge_script.js must not contain the raw-string end marker")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/bridge_script.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/bridge_script.h @ONLY)
