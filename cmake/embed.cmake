# Builds the front end, the window icon and the network's mod jars into the launcher.
# Each file becomes one .incbin of a generated assembler file (read-only data, no giant C arrays);
# a generated table names them. Objects are rebuilt when an embedded file changes (OBJECT_DEPENDS).
# Result: ZARNO_EMBED_SOURCES, added to zarno_core.
enable_language(ASM)
find_package(Java 17 REQUIRED COMPONENTS Development)

# No include root: the generated table includes only core/embedded_files.h, through core's own root.
set(ZARNO_EMBED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/embed)
set(_embed_ui_dir ${CMAKE_CURRENT_SOURCE_DIR}/ui)
set(_embed_asm "")
set(_embed_decls "")
set(_embed_rows_ui "")
set(_embed_rows_jar "")
set(_embed_files "")
set(_embed_count 0)

# Adds file to table ("ui" or "jar") under name with its declared content type.
macro(zarno_embed table name file content_type)
  set(_sym zarno_embed_${_embed_count})
  string(REPLACE "\\" "\\\\" _quoted "${file}")
  string(REPLACE "\"" "\\\"" _quoted "${_quoted}")
  string(APPEND _embed_asm
    "  .balign 16\n  .globl ${_sym}_begin\n${_sym}_begin:\n  .incbin \"${_quoted}\"\n"
    "  .globl ${_sym}_end\n${_sym}_end:\n")
  string(APPEND _embed_decls "extern const char ${_sym}_begin[];\nextern const char ${_sym}_end[];\n")
  string(APPEND _embed_rows_${table} "      {\"${name}\", \"${content_type}\", view(${_sym}_begin, ${_sym}_end)},\n")
  list(APPEND _embed_files ${file})
  math(EXPR _embed_count "${_embed_count} + 1")
endmacro()

# A mod jar from our own sources: the classes and fabric.mod.json, with fixed entry dates.
function(zarno_mod_jar out_var mod_dir jar_name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${mod_dir}/src/*.java)
  set(classes ${ZARNO_EMBED_DIR}/${jar_name}.classes)
  set(jar ${ZARNO_EMBED_DIR}/${jar_name})
  add_custom_command(OUTPUT ${jar}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -encoding UTF-8 -d ${classes} ${sources}
    COMMAND ${CMAKE_COMMAND} -E copy ${mod_dir}/fabric.mod.json ${classes}/fabric.mod.json
    COMMAND ${Java_JAR_EXECUTABLE} --create --file ${jar} --date=2026-01-01T00:00:00Z -C ${classes} .
    DEPENDS ${sources} ${mod_dir}/fabric.mod.json
    COMMENT "Building ${jar_name}"
    VERBATIM)
  set(${out_var} ${jar} PARENT_SCOPE)
endfunction()

set(_html "text/html; charset=utf-8")
set(_css "text/css; charset=utf-8")
set(_js "application/javascript; charset=utf-8")
set(_json "application/json; charset=utf-8")

# The configuration carries the network's addresses from the build's settings.
configure_file(${_embed_ui_dir}/config.json.in ${ZARNO_EMBED_DIR}/config.json @ONLY)

zarno_embed(ui "index.html" ${_embed_ui_dir}/index.html "${_html}")
zarno_embed(ui "style.css" ${_embed_ui_dir}/style.css "${_css}")
# The page scripts, one feature each; index.html loads them in the order of their names.
file(GLOB _page_scripts CONFIGURE_DEPENDS ${_embed_ui_dir}/js/*.js)
foreach(_script IN LISTS _page_scripts)
  get_filename_component(_script_name ${_script} NAME)
  zarno_embed(ui "js/${_script_name}" ${_script} "${_js}")
endforeach()
zarno_embed(ui "config.json" ${ZARNO_EMBED_DIR}/config.json "${_json}")
zarno_embed(ui "changelog.json" ${_embed_ui_dir}/changelog.json "${_json}")
zarno_embed(ui "bg.png" ${_embed_ui_dir}/bg.png "image/png")
zarno_embed(ui "wallpaper.png" ${_embed_ui_dir}/wallpaper.png "image/png")
zarno_embed(ui "logo.png" ${_embed_ui_dir}/logo.png "image/png")
zarno_embed(ui "header-logo.png" ${_embed_ui_dir}/header-logo.png "image/png")
zarno_embed(ui "icon.ico" ${CMAKE_CURRENT_SOURCE_DIR}/assets/icon.ico "image/x-icon")
# WebP bytes under the .png name the page asks for.
zarno_embed(ui "mascot.png" ${_embed_ui_dir}/mascot.png "image/png")
zarno_embed(ui "wallpaper-pop.jpg" ${_embed_ui_dir}/wallpaper-pop.jpg "image/jpeg")
# The launcher's own body and head pictures, for when the avatar service cannot be reached.
foreach(_placeholder skin-placeholder head-placeholder)
  zarno_embed(ui "assets/${_placeholder}.svg" ${_embed_ui_dir}/assets/${_placeholder}.svg "image/svg+xml")
endforeach()
foreach(n RANGE 1 12)
  zarno_embed(ui "assets/versions/${n}.png" ${_embed_ui_dir}/assets/versions/${n}.png "image/png")
endforeach()
# Smaller copies of those pictures for cards, thumbnails and backdrops (scripts/make-image-sizes).
file(GLOB_RECURSE _sized_pictures CONFIGURE_DEPENDS ${_embed_ui_dir}/assets/sized/*)
foreach(_picture IN LISTS _sized_pictures)
  file(RELATIVE_PATH _picture_name ${_embed_ui_dir} ${_picture})
  if(_picture_name MATCHES "\\.png$")
    zarno_embed(ui "${_picture_name}" ${_picture} "image/png")
  else()
    zarno_embed(ui "${_picture_name}" ${_picture} "image/jpeg")
  endif()
endforeach()
foreach(family Inter Outfit PlusJakartaSans SpaceGrotesk Rubik Montserrat ShantellSans JetBrainsMono)
  foreach(subset latin latin-ext)
    set(_font assets/fonts/${family}-${subset}.woff2)
    zarno_embed(ui "${_font}" ${_embed_ui_dir}/${_font} "font/woff2")
  endforeach()
endforeach()
# The icon font and the 3D skin viewer, refreshed by scripts/update-web-libs.
zarno_embed(ui "assets/libs/fontawesome/css/all.min.css" ${_embed_ui_dir}/assets/libs/fontawesome/css/all.min.css "${_css}")
foreach(face brands-400 regular-400 solid-900 v4compatibility)
  set(_webfont assets/libs/fontawesome/webfonts/fa-${face}.woff2)
  zarno_embed(ui "${_webfont}" ${_embed_ui_dir}/${_webfont} "font/woff2")
endforeach()
zarno_embed(ui "assets/libs/skinview3d/skinview3d.bundle.js" ${_embed_ui_dir}/assets/libs/skinview3d/skinview3d.bundle.js "${_js}")

zarno_mod_jar(_client_jar ${CMAKE_CURRENT_SOURCE_DIR}/assets/mods/zarno-client "zarno-client-1.0.0.jar")
zarno_mod_jar(_core_jar ${CMAKE_CURRENT_SOURCE_DIR}/assets/mods/zarno-core-26.2 "zarno-core-26.2-1.0.0.jar")
zarno_embed(jar "zarno-client-1.0.0.jar" ${_client_jar} "")
zarno_embed(jar "zarno-core-26.2-1.0.0.jar" ${_core_jar} "")

# Written only when the text changes, so an unchanged table is not rebuilt.
function(zarno_write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
endfunction()

zarno_write_if_changed(${ZARNO_EMBED_DIR}/embedded_files.S
"/* Generated by cmake/embed.cmake; do not edit. */
  .section .rodata.zarno_embed,\"a\",@progbits
${_embed_asm}
  .section .note.GNU-stack,\"\",@progbits
")
zarno_write_if_changed(${ZARNO_EMBED_DIR}/embedded_table.cpp
"// Generated by cmake/embed.cmake; do not edit.
#include \"core/embedded_files.h\"

#include <cstddef>

extern \"C\" {
${_embed_decls}}

namespace assets::embedded {
namespace {

std::string_view view(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::span<const File> ui_files() {
  static const File files[] = {
${_embed_rows_ui}  };
  return files;
}

std::span<const File> jar_files() {
  static const File files[] = {
${_embed_rows_jar}  };
  return files;
}

}  // namespace assets::embedded
")

set_source_files_properties(${ZARNO_EMBED_DIR}/embedded_files.S PROPERTIES OBJECT_DEPENDS "${_embed_files}")
set(ZARNO_EMBED_SOURCES ${ZARNO_EMBED_DIR}/embedded_files.S ${ZARNO_EMBED_DIR}/embedded_table.cpp
  ${_client_jar} ${_core_jar})
