# Regenerates the artwork into SCRATCH and compares it byte for byte with the
# committed files, in both directions.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generator failed: ${rc}")
endif()

file(GLOB generated RELATIVE ${SCRATCH} ${SCRATCH}/*.png)
file(GLOB committed RELATIVE ${COMMITTED} ${COMMITTED}/*.png)
if(NOT generated STREQUAL committed)
    message(FATAL_ERROR "file sets differ:\n generated ${generated}\n committed ${committed}")
endif()
foreach(name IN LISTS generated)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
        ${SCRATCH}/${name} ${COMMITTED}/${name} RESULT_VARIABLE differ)
    if(differ)
        message(FATAL_ERROR "${name} differs from the generator's output")
    endif()
endforeach()
