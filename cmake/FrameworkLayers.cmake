# The framework's modules are interface targets whose sources compile into whatever links
# them, together with every module they depend on. The core library compiles the non-GUI
# modules once; the plug-in's shared code then needs the GUI and plug-in modules *without*
# their dependencies on those, or the core modules would be compiled (and linked) twice.

# An interface target carrying the given modules' sources, include paths, definitions and
# system libraries, but not their links to other framework modules. Every module they
# depend on must be among them or among PROVIDED (compiled elsewhere); anything else is a
# configuration error, so a framework update that adds a dependency cannot slip past.
function(tavelorn_framework_layer name)
    cmake_parse_arguments(ARG "" "" "MODULES;PROVIDED" ${ARGN})
    get_property(all_modules GLOBAL PROPERTY _juce_module_names)
    add_library(${name} INTERFACE)
    foreach(module IN LISTS ARG_MODULES)
        foreach(property INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES
                INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_FEATURES
                INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_OPTIONS INTERFACE_LINK_DIRECTORIES)
            get_target_property(value ${module} ${property})
            if(value)
                set_property(TARGET ${name} APPEND PROPERTY ${property} ${value})
            endif()
        endforeach()
        get_target_property(links ${module} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^juce::" "" bare "${link}")
            if(NOT bare IN_LIST all_modules)
                target_link_libraries(${name} INTERFACE ${link})
            elseif(NOT bare IN_LIST ARG_MODULES AND NOT bare IN_LIST ARG_PROVIDED)
                message(FATAL_ERROR "${module} needs ${bare}, which ${name} neither holds nor is given")
            endif()
        endforeach()
    endforeach()
endfunction()

# Stand-ins for the GUI modules' headers that stop the compile with a clear message. Put
# first on a target's include path, they make "core code reached for the GUI" a build error
# at the include, not a link error somewhere later.
function(tavelorn_forbid_modules target)
    set(guard_dir "${CMAKE_BINARY_DIR}/module-guard")
    foreach(module IN LISTS ARGN)
        set(guard "${guard_dir}/${module}/${module}.h")
        if(NOT EXISTS "${guard}")
            file(WRITE "${guard}" "#error \"${module} is out of reach here: this code is built \\
without the GUI and plug-in modules\"\n")
        endif()
    endforeach()
    target_include_directories(${target} BEFORE PRIVATE "${guard_dir}")
endfunction()
