# DPF as Debian ships it (1.6), used read-only in place. Its CMake module has
# no CLAP target, leaves Layout.cpp out of DGL and builds DGL without D-Bus,
# so both modules are assembled here from DPF's own sources instead of through
# dpf_add_plugin. Wrapper sources that need one of our fixes are copied into the
# build tree and patched there (plugin/dpf-patches/).

set(HZ_DPF_ROOT "/usr/share/dpf" CACHE PATH "DPF source tree (read-only)")
if(NOT EXISTS "${HZ_DPF_ROOT}/distrho/DistrhoPlugin.hpp")
  message(FATAL_ERROR "DPF not found in ${HZ_DPF_ROOT} (Debian package dpf-source)")
endif()

# Brings in dpf__add_dgl_opengl and DPF_ROOT_DIR; builds nothing by itself.
add_subdirectory("${HZ_DPF_ROOT}" "${CMAKE_BINARY_DIR}/dpf" EXCLUDE_FROM_ALL)

find_program(HZ_PATCH_PROGRAM patch REQUIRED)

# hz_dpf_patched_copy(<out-var> <source relative to distrho/src> <patch file> [<further patch>...])
# Copies a DPF wrapper source into the build tree with our patches applied in
# order (no fuzz allowed, so a changed DPF fails loudly instead of mis-patching).
# The copy keeps its file name under <build>/dpf-patched/<name>/src/, next to
# a copy of DistrhoPluginMain.cpp, so that main includes the patched wrapper.
function(hz_dpf_patched_copy OUT_DIR SOURCE PATCH)
  get_filename_component(_name "${SOURCE}" NAME_WE)
  set(_dir "${CMAKE_BINARY_DIR}/dpf-patched/${_name}")
  set(_out "${_dir}/src/${SOURCE}")
  set(_further)
  foreach(_patch ${ARGN})
    list(APPEND _further COMMAND ${HZ_PATCH_PROGRAM} --batch --quiet --fuzz=0 --no-backup-if-mismatch
                         "${_out}" "${_patch}")
  endforeach()
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_dir}/src"
    COMMAND ${HZ_PATCH_PROGRAM} --batch --quiet --fuzz=0 --no-backup-if-mismatch
            -o "${_out}" "${HZ_DPF_ROOT}/distrho/src/${SOURCE}" "${PATCH}"
    ${_further}
    DEPENDS "${HZ_DPF_ROOT}/distrho/src/${SOURCE}" "${PATCH}" ${ARGN}
    COMMENT "Patching DPF ${SOURCE}"
    VERBATIM)
  configure_file("${HZ_DPF_ROOT}/distrho/DistrhoPluginMain.cpp" "${_dir}/DistrhoPluginMain.cpp" COPYONLY)
  set(${OUT_DIR} "${_dir}" PARENT_SCOPE)
endfunction()

# DGL (OpenGL + NanoVG) for the editor, completed with what DPF's module omits.
function(hz_dpf_add_dgl)
  if(TARGET dgl-opengl)
    return()
  endif()
  dpf__add_dgl_opengl()
  target_sources(dgl-opengl PRIVATE "${HZ_DPF_ROOT}/dgl/src/Layout.cpp")
  # The native file browser talks to the desktop portal over D-Bus.
  pkg_check_modules(HZ_DBUS REQUIRED IMPORTED_TARGET dbus-1)
  target_compile_definitions(dgl-opengl PUBLIC HAVE_DBUS)
  target_link_libraries(dgl-opengl PUBLIC PkgConfig::HZ_DBUS)
endfunction()
