# The framework's VST3 wrapper (JUCE 7.0.5) copies a bus's channel mapping, a std::vector, on
# every audio block (juce_VST3Common.h: `const auto mapping = map[busIndex];`): one heap
# allocation per block on the host's audio thread. Later framework versions take a reference.
# The VST3 target compiles against a patched copy of that one header, placed ahead of the
# framework's own module folder; every other framework header is the system's. The configure
# step fails if the line is no longer there exactly once (another framework version): the
# patch must then be looked at again, or dropped if the framework has mended it.
function(tavelorn_patch_vst3_bus_mapping plugin_target)
    set(header_path "juce_audio_processors/format_types/juce_VST3Common.h")
    set(original "${JUCE_MODULES_DIR}/${header_path}")
    set(patched_root "${CMAKE_BINARY_DIR}/juce-vst3-patch")
    set(faulty_line "const auto mapping = map[busIndex];")
    set(mended_line "const auto& mapping = map[busIndex];")

    file(READ "${original}" text)
    # (The pattern leaves out the line's ';', which a CMake list would split at.)
    string(REGEX MATCHALL "const auto mapping = map\\[busIndex\\]" found "${text}")
    list(LENGTH found count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "The VST3 bus-mapping patch no longer applies to ${original} "
                            "(found the line ${count} times, expected once).")
    endif()
    string(REPLACE "${faulty_line}" "${mended_line}" text "${text}")
    file(WRITE "${patched_root}/${header_path}.new" "${text}")
    # Rewritten only when it changes, so a reconfigure does not rebuild the wrapper.
    file(COPY_FILE "${patched_root}/${header_path}.new" "${patched_root}/${header_path}"
         ONLY_IF_DIFFERENT)
    file(REMOVE "${patched_root}/${header_path}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    target_include_directories(${plugin_target}_VST3 BEFORE PRIVATE "${patched_root}")
    set(TAVELORN_VST3_PATCHED_HEADER "${patched_root}/${header_path}" PARENT_SCOPE)
endfunction()
