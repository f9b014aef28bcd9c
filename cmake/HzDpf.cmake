# DPF as Debian ships it (1.6), used read-only in place. Its CMake module has
# no CLAP target, leaves Layout.cpp out of DGL and builds DGL without D-Bus,
# so both modules are assembled here from DPF's own sources instead of through
# dpf_add_plugin. Wrapper and DGL sources that need one of our fixes are copied
# into the build tree and patched there (plugin/dpf-patches/).

set(HZ_DPF_ROOT "/usr/share/dpf" CACHE PATH "DPF source tree (read-only)")
if(NOT EXISTS "${HZ_DPF_ROOT}/distrho/DistrhoPlugin.hpp")
  message(FATAL_ERROR "DPF not found in ${HZ_DPF_ROOT} (Debian package dpf-source)")
endif()

# Brings in dpf__add_dgl_opengl and DPF_ROOT_DIR; builds nothing by itself.
add_subdirectory("${HZ_DPF_ROOT}" "${CMAKE_BINARY_DIR}/dpf" EXCLUDE_FROM_ALL)

find_program(HZ_PATCH_PROGRAM patch REQUIRED)

# hz_dpf_apply_patches(<original> <output> <patch> [<further patch>...])
# The build step that writes <output>: <original> with our patches applied in
# order (no fuzz allowed, so a changed DPF fails loudly instead of mis-patching).
function(hz_dpf_apply_patches ORIGINAL OUTPUT PATCH)
  get_filename_component(_dir "${OUTPUT}" DIRECTORY)
  get_filename_component(_file "${ORIGINAL}" NAME)
  set(_further)
  foreach(_patch ${ARGN})
    list(APPEND _further COMMAND ${HZ_PATCH_PROGRAM} --batch --quiet --fuzz=0 --no-backup-if-mismatch
                         "${OUTPUT}" "${_patch}")
  endforeach()
  add_custom_command(
    OUTPUT "${OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_dir}"
    COMMAND ${HZ_PATCH_PROGRAM} --batch --quiet --fuzz=0 --no-backup-if-mismatch
            -o "${OUTPUT}" "${ORIGINAL}" "${PATCH}"
    ${_further}
    DEPENDS "${ORIGINAL}" "${PATCH}" ${ARGN}
    COMMENT "Patching DPF ${_file}"
    VERBATIM)
endfunction()

# hz_dpf_patched_copy(<out-var> <source relative to distrho/src> <patch file> [<further patch>...])
# Copies a DPF wrapper source into the build tree with our patches applied in
# order.
# The copy keeps its file name under <build>/dpf-patched/<name>/src/, next to
# a copy of the main that includes it (DistrhoUIMain.cpp for a UI wrapper,
# DistrhoPluginMain.cpp otherwise), so that main includes the patched wrapper
# and finds the rest of DPF's sources in DPF's own tree.
function(hz_dpf_patched_copy OUT_DIR SOURCE PATCH)
  get_filename_component(_name "${SOURCE}" NAME_WE)
  set(_dir "${CMAKE_BINARY_DIR}/dpf-patched/${_name}")
  if(_name MATCHES "^DistrhoUI")
    set(_main DistrhoUIMain.cpp)
  else()
    set(_main DistrhoPluginMain.cpp)
  endif()
  hz_dpf_apply_patches("${HZ_DPF_ROOT}/distrho/src/${SOURCE}" "${_dir}/src/${SOURCE}" ${PATCH} ${ARGN})
  configure_file("${HZ_DPF_ROOT}/distrho/${_main}" "${_dir}/${_main}" COPYONLY)
  set(${OUT_DIR} "${_dir}" PARENT_SCOPE)
endfunction()

# hz_dpf_add_dgl(BROWSER_PATCHES <patch>... [BUILT_IN_PATCHES <patch>...]
#                [PUGL_PATCHES <patch>...] [WINDOW_PATCHES <patch>...])
# DGL (OpenGL + NanoVG) for the editor, completed with what DPF's module omits
# and with its file browser patched: BROWSER_PATCHES to the browser itself,
# BUILT_IN_PATCHES to its built-in X11 dialog (sofd), PUGL_PATCHES to DGL's
# pugl.cpp, which includes the browser, WINDOW_PATCHES to DGL's
# WindowPrivateData.cpp.
function(hz_dpf_add_dgl)
  cmake_parse_arguments(PARSE_ARGV 0 _arg "" "" "BROWSER_PATCHES;BUILT_IN_PATCHES;PUGL_PATCHES;WINDOW_PATCHES")
  if(TARGET dgl-opengl)
    return()
  endif()
  dpf__add_dgl_opengl()
  target_sources(dgl-opengl PRIVATE "${HZ_DPF_ROOT}/dgl/src/Layout.cpp")
  # The native file browser talks to the desktop portal over D-Bus.
  pkg_check_modules(HZ_DBUS REQUIRED IMPORTED_TARGET dbus-1)
  target_compile_definitions(dgl-opengl PUBLIC HAVE_DBUS)
  target_link_libraries(dgl-opengl PUBLIC PkgConfig::HZ_DBUS)
  hz_dpf_patch_file_browser("${_arg_BROWSER_PATCHES}" "${_arg_BUILT_IN_PATCHES}" "${_arg_PUGL_PATCHES}")
  if(_arg_WINDOW_PATCHES)
    hz_dpf_replace_dgl_source(WindowPrivateData.cpp ${_arg_WINDOW_PATCHES})
  endif()
endfunction()

# hz_dpf_drop_dgl_source(<file in dgl/src> <what then fails>)
# Takes DPF's own dgl/src/<file> out of DGL's sources, for a patched copy to
# take its place. Stops the configuration, saying so with <what then fails>,
# when DGL no longer builds that file.
function(hz_dpf_drop_dgl_source FILE CONSEQUENCE)
  get_target_property(_sources dgl-opengl SOURCES)
  list(FIND _sources "${DPF_ROOT_DIR}/dgl/src/${FILE}" _original)
  if(_original EQUAL -1)
    message(FATAL_ERROR "DGL no longer builds dgl/src/${FILE}; ${CONSEQUENCE}")
  endif()
  list(REMOVE_AT _sources ${_original})
  set_property(TARGET dgl-opengl PROPERTY SOURCES ${_sources})
endfunction()

# hz_dpf_replace_dgl_source(<file in dgl/src> <patch>...)
# DGL builds a patched copy of one of its own sources instead of the original.
# The copy includes its neighbours in DPF's tree.
function(hz_dpf_replace_dgl_source FILE)
  set(_copy "${CMAKE_BINARY_DIR}/dpf-patched/dgl/dgl/src/${FILE}")
  hz_dpf_apply_patches("${HZ_DPF_ROOT}/dgl/src/${FILE}" "${_copy}" ${ARGN})
  hz_dpf_drop_dgl_source(${FILE} "its patches need a new home")
  target_sources(dgl-opengl PRIVATE "${_copy}")
  set_source_files_properties("${_copy}" PROPERTIES INCLUDE_DIRECTORIES "${HZ_DPF_ROOT}/dgl/src")
endfunction()

# The file browser's code (distrho/extra/FileBrowserDialogImpl.cpp) reaches
# DGL only as an #include "../../distrho/extra/..." of dgl/src/pugl.cpp, and
# its built-in dialog (distrho/extra/sofd/libsofd.c) as an #include
# "sofd/libsofd.c" of the browser. They are copied into the build tree in the
# same relative places, with our patches applied in order, and the copy of
# pugl.cpp (with PUGL_PATCHES applied, if any) replaces the original in DGL;
# everything else pugl.cpp includes is found in DPF's own tree.
function(hz_dpf_patch_file_browser BROWSER_PATCHES BUILT_IN_PATCHES PUGL_PATCHES)
  set(_dir "${CMAKE_BINARY_DIR}/dpf-patched/dgl")
  set(_impl "${_dir}/distrho/extra/FileBrowserDialogImpl.cpp")
  set(_pugl "${_dir}/dgl/src/pugl.cpp")
  hz_dpf_apply_patches("${HZ_DPF_ROOT}/distrho/extra/FileBrowserDialogImpl.cpp" "${_impl}" ${BROWSER_PATCHES})
  if(PUGL_PATCHES)
    hz_dpf_apply_patches("${HZ_DPF_ROOT}/dgl/src/pugl.cpp" "${_pugl}" ${PUGL_PATCHES})
  else()
    configure_file("${HZ_DPF_ROOT}/dgl/src/pugl.cpp" "${_pugl}" COPYONLY)
  endif()
  set(_included "${_impl}")
  if(BUILT_IN_PATCHES)
    set(_sofd "${_dir}/distrho/extra/sofd/libsofd.c")
    hz_dpf_apply_patches("${HZ_DPF_ROOT}/distrho/extra/sofd/libsofd.c" "${_sofd}" ${BUILT_IN_PATCHES})
    configure_file("${HZ_DPF_ROOT}/distrho/extra/sofd/libsofd.h" "${_dir}/distrho/extra/sofd/libsofd.h" COPYONLY)
    list(APPEND _included "${_sofd}")
  endif()

  hz_dpf_drop_dgl_source(pugl.cpp "the file browser patch needs a new home")
  target_sources(dgl-opengl PRIVATE "${_pugl}" ${_included})
  set_source_files_properties(${_included} PROPERTIES HEADER_FILE_ONLY ON)
  set_source_files_properties("${_pugl}" PROPERTIES
    INCLUDE_DIRECTORIES "${HZ_DPF_ROOT}/dgl/src;${HZ_DPF_ROOT}/distrho/extra"
    OBJECT_DEPENDS "${_included}")
endfunction()
