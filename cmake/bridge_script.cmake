# The page bridge script is kept as a JavaScript file and compiled into the launcher as a string. Its
# `api` object and the native channel table are made at build time from the one channel table.
set(ZARNO_PAGE_CHANNELS_TABLE ${CMAKE_CURRENT_SOURCE_DIR}/src/commands/page_channels.table)
set(ZARNO_BRIDGE_SCRIPT_FILE ${CMAKE_CURRENT_SOURCE_DIR}/src/app/bridge_script.js)
# Their own folder: only the commands and what stands above them see the generated headers.
set(ZARNO_PAGE_CHANNELS_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/page_channels)
set(ZARNO_PAGE_CHANNEL_SOURCES ${ZARNO_PAGE_CHANNELS_DIR}/bridge_script.js ${ZARNO_PAGE_CHANNELS_DIR}/bridge_script.h
  ${ZARNO_PAGE_CHANNELS_DIR}/page_channel_commands.h ${ZARNO_PAGE_CHANNELS_DIR}/page_channels.cpp)
add_custom_command(OUTPUT ${ZARNO_PAGE_CHANNEL_SOURCES}
  COMMAND ${CMAKE_COMMAND} -DTABLE=${ZARNO_PAGE_CHANNELS_TABLE} -DSCRIPT=${ZARNO_BRIDGE_SCRIPT_FILE}
    -DHEADER_TEMPLATE=${CMAKE_CURRENT_LIST_DIR}/bridge_script.h.in -DOUT=${ZARNO_PAGE_CHANNELS_DIR}
    -P ${CMAKE_CURRENT_LIST_DIR}/page_channels_generate.cmake
  DEPENDS ${ZARNO_PAGE_CHANNELS_TABLE} ${ZARNO_BRIDGE_SCRIPT_FILE} ${CMAKE_CURRENT_LIST_DIR}/bridge_script.h.in
    ${CMAKE_CURRENT_LIST_DIR}/page_channels_generate.cmake
  COMMENT "Generating the page's api and the channel table from page_channels.table"
  VERBATIM)
