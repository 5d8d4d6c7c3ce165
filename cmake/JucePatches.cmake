# Mends faults in the framework's plug-in wrapper code that our plug-in compiles: the patches in
# cmake/juce-patches/ (each saying what it mends and why) are applied at configure time to a copy
# of the few files of juce_audio_plugin_client they touch; everything else still comes from the
# framework's folder. Only the plug-in's VST3 target compiles the copy; configuring fails if a
# patch no longer applies.
#
# The copy is staged and then moved in file by file only where it differs, so a re-configure
# leaves its files' times alone and recompiles nothing.

find_program(KORVIDAN_PATCH_PROGRAM patch)
if(NOT KORVIDAN_PATCH_PROGRAM)
    message(FATAL_ERROR "The framework patches need GNU patch: install Debian's patch")
endif()

set(KORVIDAN_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/juce-patched")
set(_juce_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_juce_patch_files juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp)
file(GLOB _juce_patches "${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_juce_patches})

set(_juce_stage "${CMAKE_BINARY_DIR}/juce-patched-stage")
file(REMOVE_RECURSE "${_juce_stage}")
foreach(_file IN LISTS _juce_patch_files)
    get_filename_component(_dir "${_juce_stage}/juce_audio_plugin_client/${_file}" DIRECTORY)
    file(COPY "${_juce_client}/${_file}" DESTINATION "${_dir}")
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

foreach(_file IN LISTS _juce_patch_files)
    get_filename_component(_dir "${KORVIDAN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/${_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${_dir}")
    file(COPY_FILE "${_juce_stage}/juce_audio_plugin_client/${_file}"
                   "${KORVIDAN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/${_file}" ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE "${_juce_stage}")
# The wrapper includes the module's shared headers by relative path ("../utility/..."): a link to
# the framework's folder, so that each is the very file the module's own headers include.
set(_utility "${KORVIDAN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/utility")
if(NOT IS_SYMLINK "${_utility}")
    file(REMOVE_RECURSE "${_utility}")
    file(CREATE_LINK "${_juce_client}/utility" "${_utility}" SYMBOLIC)
endif()

# The VST3 wrapper target takes its translation unit from the copy.
get_target_property(_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND _sources "${_juce_client}/juce_audio_plugin_client_VST3.cpp" _at)
if(_at EQUAL -1)
    message(FATAL_ERROR "juce_audio_plugin_client_VST3 no longer compiles ${_juce_client}/juce_audio_plugin_client_VST3.cpp: "
                        "review cmake/JucePatches.cmake")
endif()
list(REMOVE_AT _sources ${_at})
list(INSERT _sources ${_at} "${KORVIDAN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${_sources}")
