# Mends faults in the framework's code that our plug-in compiles: the patches in
# cmake/juce-patches/ (each saying what it mends and why) are applied at configure time to a copy
# of the few files of juce_audio_plugin_client, juce_gui_basics and juce_core they touch;
# everything else still comes from the framework's folder. The plug-in's VST3 and VST2 targets
# compile the wrappers' copy (both include the patched message thread), and every target that
# links juce_gui_basics or juce_core compiles its copy; configuring fails if a patch no longer
# applies.
#
# The copy is staged and then moved in file by file only where it differs, so a re-configure
# leaves its files' times alone and recompiles nothing.

find_program(KORVIDAN_PATCH_PROGRAM patch)
if(NOT KORVIDAN_PATCH_PROGRAM)
    message(FATAL_ERROR "The framework patches need GNU patch: install Debian's patch")
endif()

set(KORVIDAN_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/juce-patched")
set(_juce_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_juce_patch_files juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp
                      juce_audio_plugin_client_VST2.cpp VST/juce_VST_Wrapper.cpp
                      utility/juce_LinuxMessageThread.h)
# The modules compiled as one unit that includes their files by relative path, and the files
# patched in each.
set(_juce_unit_modules juce_gui_basics juce_core)
set(_juce_gui_basics_patch_files native/juce_linux_Windowing.cpp windows/juce_VBlankAttachement.cpp
                                 windows/juce_ComponentPeer.cpp native/x11/juce_linux_XWindowSystem.cpp)
set(_juce_core_patch_files native/juce_linux_SystemStats.cpp misc/juce_ConsoleApplication.cpp)
file(GLOB _juce_patches "${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_juce_patches})

set(_juce_stage "${CMAKE_BINARY_DIR}/juce-patched-stage")
file(REMOVE_RECURSE "${_juce_stage}")
foreach(_file IN LISTS _juce_patch_files)
    get_filename_component(_dir "${_juce_stage}/juce_audio_plugin_client/${_file}" DIRECTORY)
    file(COPY "${_juce_client}/${_file}" DESTINATION "${_dir}")
endforeach()
foreach(_module IN LISTS _juce_unit_modules)
    foreach(_file IN LISTS _${_module}_patch_files)
        get_filename_component(_dir "${_juce_stage}/${_module}/${_file}" DIRECTORY)
        file(COPY "${JUCE_MODULES_DIR}/${_module}/${_file}" DESTINATION "${_dir}")
    endforeach()
endforeach()

foreach(_patch IN LISTS _juce_patches)
    execute_process(
        COMMAND "${KORVIDAN_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch -r - -i "${_patch}"
        WORKING_DIRECTORY "${_juce_stage}"
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _output
        ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "The framework patch ${_patch} no longer applies to ${_juce_client}:\n${_output}"
                            "Review the patch against the framework's current sources.")
    endif()
endforeach()

# Build folders configured before the message thread was patched hold the utility folder as one
# link to the framework's: it goes, or the copy below would write through it.
set(_utility "${KORVIDAN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/utility")
if(IS_SYMLINK "${_utility}")
    file(REMOVE "${_utility}")
endif()

foreach(_file IN LISTS _juce_patch_files)
    get_filename_component(_dir "${KORVIDAN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/${_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${_dir}")
    file(COPY_FILE "${_juce_stage}/juce_audio_plugin_client/${_file}"
                   "${KORVIDAN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/${_file}" ONLY_IF_DIFFERENT)
endforeach()
# Likewise a folder of a unit module that held no patched file before is one link to the
# framework's folder in older build folders.
foreach(_module IN LISTS _juce_unit_modules)
    foreach(_file IN LISTS _${_module}_patch_files)
        get_filename_component(_dir "${_file}" DIRECTORY)
        while(NOT _dir STREQUAL "")
            if(IS_SYMLINK "${KORVIDAN_PATCHED_JUCE_DIR}/${_module}/${_dir}")
                file(REMOVE "${KORVIDAN_PATCHED_JUCE_DIR}/${_module}/${_dir}")
            endif()
            get_filename_component(_dir "${_dir}" DIRECTORY)
        endwhile()
    endforeach()
    foreach(_file IN LISTS _${_module}_patch_files)
        get_filename_component(_dir "${KORVIDAN_PATCHED_JUCE_DIR}/${_module}/${_file}" DIRECTORY)
        file(MAKE_DIRECTORY "${_dir}")
        file(COPY_FILE "${_juce_stage}/${_module}/${_file}"
                       "${KORVIDAN_PATCHED_JUCE_DIR}/${_module}/${_file}" ONLY_IF_DIFFERENT)
    endforeach()
endforeach()
file(REMOVE_RECURSE "${_juce_stage}")
# The wrappers include the module's shared headers by relative path ("../utility/..."): the ones
# not patched are links to the framework's files, so that each is the very file the module's own
# headers include.
file(GLOB _utility_files RELATIVE "${_juce_client}/utility" "${_juce_client}/utility/*")
foreach(_file IN LISTS _utility_files)
    if(NOT "utility/${_file}" IN_LIST _juce_patch_files AND NOT IS_SYMLINK "${_utility}/${_file}")
        file(CREATE_LINK "${_juce_client}/utility/${_file}" "${_utility}/${_file}" SYMBOLIC)
    endif()
endforeach()

# A module target compiles the copy's unit in place of the module's own.
function(korvidan_compile_copied_unit target original copy)
    get_target_property(_sources ${target} INTERFACE_SOURCES)
    list(FIND _sources "${original}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "${target} no longer compiles ${original}: review cmake/JucePatches.cmake")
    endif()
    list(REMOVE_AT _sources ${_at})
    list(INSERT _sources ${_at} "${copy}")
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${_sources}")
endfunction()

# The VST3 and VST2 wrapper targets take their translation units from the copy.
foreach(_format VST3 VST)
    set(_unit juce_audio_plugin_client_${_format}.cpp)
    if(_format STREQUAL "VST")
        set(_unit juce_audio_plugin_client_VST2.cpp)
    endif()
    korvidan_compile_copied_unit(juce_audio_plugin_client_${_format} "${_juce_client}/${_unit}"
                                 "${KORVIDAN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/${_unit}")
endforeach()

# juce_gui_basics and juce_core each compile as one unit that includes the module's files by
# relative path: the copy is the patched files plus links to everything else of the module, folder
# by folder along each patched file's path, and the module's target compiles the copy's unit.
foreach(_module IN LISTS _juce_unit_modules)
    set(_real_dirs "")
    foreach(_file IN LISTS _${_module}_patch_files)
        get_filename_component(_dir "${_file}" DIRECTORY)
        while(NOT _dir STREQUAL "")
            list(APPEND _real_dirs "${_dir}")
            get_filename_component(_dir "${_dir}" DIRECTORY)
        endwhile()
    endforeach()
    foreach(_dir IN ITEMS "" ${_real_dirs})
        set(_from "${JUCE_MODULES_DIR}/${_module}")
        set(_to "${KORVIDAN_PATCHED_JUCE_DIR}/${_module}")
        if(NOT _dir STREQUAL "")
            set(_from "${_from}/${_dir}")
            set(_to "${_to}/${_dir}")
        endif()
        file(GLOB _entries RELATIVE "${_from}" "${_from}/*")
        foreach(_entry IN LISTS _entries)
            set(_path "${_entry}")
            if(NOT _dir STREQUAL "")
                set(_path "${_dir}/${_entry}")
            endif()
            if(NOT _path IN_LIST _${_module}_patch_files AND NOT _path IN_LIST _real_dirs AND NOT IS_SYMLINK "${_to}/${_entry}")
                file(CREATE_LINK "${_from}/${_entry}" "${_to}/${_entry}" SYMBOLIC)
            endif()
        endforeach()
    endforeach()
    korvidan_compile_copied_unit(${_module} "${JUCE_MODULES_DIR}/${_module}/${_module}.cpp"
                                 "${KORVIDAN_PATCHED_JUCE_DIR}/${_module}/${_module}.cpp")
endforeach()
