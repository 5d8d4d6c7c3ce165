# Builds the VST2 interface headers the framework includes ("pluginterfaces/vst2.x/...") from
# Debian's fst headers, plus the small bank header of our own that fst does not provide.
#
# fst declares the speaker arrangement's array without a size, while the framework's hosting
# code sizes that structure for eight speakers: the copy gets [8] so both sides agree.
# fst's pin properties end at the short label, but the framework's plug-in side writes the
# label's terminator one byte past it, and hosts reserve 48 bytes there: the copy reserves them
# too, so that a host built with these headers (our test host) isn't written past its structure.
# fst leaves the numbers of some host calls unknown and gives each a stand-in (100000 plus its
# line) that no host knows: the two the framework's plug-in side makes to report a change, the
# display update (a change of state: hosts mark the project modified) and the latency change,
# get the numbers hosts answer to (42 and 13, as in the headers of hosts such as Ardour).

set(KORVIDAN_FST_DIR "/usr/include/pluginterfaces/fst" CACHE PATH "Folder with Debian's fst headers")
set(KORVIDAN_VST2_SDK_DIR "${CMAKE_BINARY_DIR}/vst2-fst")
set(_vst2_out "${KORVIDAN_VST2_SDK_DIR}/pluginterfaces/vst2.x")

if(NOT EXISTS "${KORVIDAN_FST_DIR}/fst.h")
    message(FATAL_ERROR "fst.h not found in ${KORVIDAN_FST_DIR}: install Debian's fst-dev")
endif()

file(READ "${KORVIDAN_FST_DIR}/fst.h" _fst)
string(REPLACE "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];" _fst_patched "${_fst}")
if(_fst_patched STREQUAL _fst)
    message(FATAL_ERROR "fst.h no longer declares 'speakers[]': review the speaker-array patch")
endif()
set(_fst_before_pins "${_fst_patched}")
string(REPLACE "  char shortLabel[8];\n} FST_UNKNOWN(t_fstPinProperties);"
               "  char shortLabel[8];\n  char reserved[48];\n} FST_UNKNOWN(t_fstPinProperties);" _fst_patched "${_fst_patched}")
if(_fst_patched STREQUAL _fst_before_pins)
    message(FATAL_ERROR "fst.h's pin properties changed: review the reserved-room patch")
endif()

foreach(_call IN ITEMS "IOChanged:13" "UpdateDisplay:42")
    string(REPLACE ":" ";" _call "${_call}")
    list(GET _call 0 _name)
    list(GET _call 1 _number)
    set(_fst_before_call "${_fst_patched}")
    string(REPLACE "FST_HOST_OPCODE_UNKNOWN(${_name})," "FST_HOST_OPCODE(${_name}, ${_number})," _fst_patched "${_fst_patched}")
    if(_fst_patched STREQUAL _fst_before_call)
        message(FATAL_ERROR "fst.h no longer leaves audioMaster${_name} unknown: review the host-call numbers")
    endif()
endforeach()

file(MAKE_DIRECTORY "${_vst2_out}")
file(CONFIGURE OUTPUT "${_vst2_out}/fst.h" CONTENT "${_fst_patched}" @ONLY)
foreach(_h aeffect.h aeffectx.h)
    file(CONFIGURE OUTPUT "${_vst2_out}/${_h}" CONTENT "#pragma once\n#define FST2VST 1\n#include \"fst.h\"\n")
endforeach()
configure_file("${CMAKE_CURRENT_LIST_DIR}/vst2/vstfxstore.h" "${_vst2_out}/vstfxstore.h" COPYONLY)
